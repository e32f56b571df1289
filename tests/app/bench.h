// SPDX-License-Identifier: MIT
#pragma once

// The test bench built as the program builds it, with its message boxes and colour dialog seen by
// the test instead of a person.

#include "app/Application.h"
#include "app/ColorDialog.h"
#include "app/Test_Digbox.h"
#include "app/test_u.h"
#include "app/ufAbout.h"
#include "app/ufConf.h"

#include <Digbox/runtime/numbertext.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The program's start-up as the tests make it: the bench then speaks Russian, the language whose
// captions they check, whatever the language of the desktop they run on.
inline void initializeInRussian()
{
    Application.Initialize();
    InstallTranslations(QStringLiteral("ru"));
}

// The acts that whenModal armed in the running test: they belong to its context object, so that
// none can come due in a later test.
struct ModalActs {
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    int pending = 0;

    static ModalActs& current()
    {
        static ModalActs acts;
        return acts;
    }
};

// Acts on the modal window that the next step opens, once it is shown, as a person would. Whatever
// act does, a failed check included, every modal window still open afterwards is closed, so that
// the step returns and the test goes on instead of waiting for a person. When the act comes due
// with no modal window open, the test fails and act is not run.
inline void whenModal(std::function<void()> act)
{
    ModalActs& acts = ModalActs::current();
    ++acts.pending;
    QTimer::singleShot(0, acts.context.get(), [act] {
        --ModalActs::current().pending;
        if (!QApplication::activeModalWidget()) {
            QTest::qFail("the step opened no modal window to act on", __FILE__, __LINE__);
            return;
        }
        act();
        for (int i = 0; i < 8; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            modal->close();
        }
    });
}

// Ends the test's modal acts: one still pending is dropped with the test's context object, and
// fails the test, whose step opened nothing.
inline void endModalActs()
{
    ModalActs& acts = ModalActs::current();
    const int pending = std::exchange(acts.pending, 0);
    acts.context = std::make_unique<QObject>();
    if (pending > 0 && !QTest::currentTestFailed())
        QTest::qFail("a step opened no modal window: its act never ran", __FILE__, __LINE__);
}

struct ShownMessage {
    QString text;
    QString caption;
    int flags;
};

class TestBench {
public:
    TestBench()
    {
        Digbox::SetDecimalSeparator(',');
        SetMessageBoxHook([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            return 1;
        });
        TColorDialog::SetHook([this](Digbox::TColor preset) {
            presets.push_back(preset);
            return nextColour;
        });
        CreateForms();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    ~TestBench()
    {
        endModalActs();
        DestroyForms();
        SetMessageBoxHook({});
        TColorDialog::SetHook({});
        Digbox::SetDecimalSeparator('.');
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const ShownMessage& m : messages)
            texts << m.text;
        return texts;
    }

    std::vector<ShownMessage> messages;
    std::vector<Digbox::TColor> presets;
    std::optional<Digbox::TColor> nextColour; // what the colour dialog answers; nothing is a cancel
};

// Types into the field as a keyboard does.
inline void typeIntoField(const QString& keys)
{
    for (QChar c : keys) {
        const auto key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, Digbox1, key, QString(c), Qt::NoModifier);
    }
}
