#pragma once

// The test bench built as the program builds it, with its message boxes and colour dialog seen by
// the test instead of a person.

#include "app/Application.h"
#include "app/ColorDialog.h"
#include "app/Test_Digbox.h"
#include "app/test_u.h"
#include "app/ufAbout.h"
#include "app/ufConf.h"

#include "runtime/numbertext.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>
#include <optional>
#include <vector>

struct ShownMessage {
    QString text;
    QString caption;
    int flags;
};

class TestBench {
public:
    TestBench()
    {
        SetDecimalSeparator(',');
        SetMessageBoxHook([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            return 1;
        });
        TColorDialog::SetHook([this](TColor preset) {
            presets.push_back(preset);
            return nextColour;
        });
        CreateForms();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    ~TestBench()
    {
        DestroyForms();
        SetMessageBoxHook({});
        TColorDialog::SetHook({});
        SetDecimalSeparator('.');
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const ShownMessage& m : messages)
            texts << m.text;
        return texts;
    }

    std::vector<ShownMessage> messages;
    std::vector<TColor> presets;
    std::optional<TColor> nextColour; // what the colour dialog answers; nothing is a cancel
};

// Acts on the modal window that the next step opens, once it is shown, as a person would. Whatever
// act does, a failed check included, every modal window still open afterwards is closed, so that
// the step returns and the test goes on instead of waiting for a person.
inline void whenModal(std::function<void()> act)
{
    QTimer::singleShot(0, [act] {
        act();
        for (int i = 0; i < 8; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            modal->close();
        }
    });
}

// Types into the field as a keyboard does.
inline void typeIntoField(const QString& keys)
{
    for (QChar c : keys) {
        const auto key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, Digbox1, key, QString(c), Qt::NoModifier);
    }
}
