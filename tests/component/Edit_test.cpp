// SPDX-License-Identifier: MIT
#include <Digbox/component/Edit.h>
#include <Digbox/component/ExceptionHandler.h>

#include <Digbox/runtime/errors.h>

#include "fixtures.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <stdexcept>

using namespace Digbox;

// An edit that records what reaches its two hooks.
class RecordingEdit : public TEdit {
public:
    using TEdit::runHeld;

    // The byte is kept as an unsigned value, so a Cyrillic letter shows as 192 and not as -64
    // where char is signed.
    std::vector<int> keys;           // each key as the hook received it (0..255)
    std::vector<std::string> changes; // the text at each change
    // Stands in for an owner's key handler. Left empty, the key passes on unchanged; setting the
    // reference to 0 drops the key.
    std::function<void(char&)> replace;

protected:
    void KeyPress(char& key) override
    {
        // Recorded before replace runs, so keys holds what was typed even when the key is then
        // changed or dropped.
        keys.push_back(static_cast<unsigned char>(key));
        if (replace)
            replace(key);
        // The base class gets the key as replace left it.
        TEdit::KeyPress(key);
    }
    void Change() override
    {
        // Recorded ahead of the base call, so the text is noted even if that call throws.
        changes.push_back(Text());
        TEdit::Change();
    }
};

// Qt Test runs the private slots as tests, with init() before and cleanup() after each test or
// data row. The one object serves them all, so m_handled outlives a single test.
class tst_TEdit : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Tests that compare the whole of m_handled count on starting with an empty list.
        collectHandledErrors(m_handled);
    }
    void cleanup() { SetExceptionHandler({}); }

    void startsEmptyWithTheDefaultSizeAndColour()
    {
        RecordingEdit edit;
        QCOMPARE(edit.Text(), "");
        QCOMPARE(edit.width(), 121);
        QCOMPARE(edit.FontColor(), clWindowText);
        // Building the edit must not count as a change.
        QVERIFY(edit.changes.empty());
    }

    void setTextRunsTheChangeBeforeReturningAndOnlyForANewText()
    {
        RecordingEdit edit;
        QSignalSpy notices(&edit, &TEdit::Changed);
        int ownerCalls = 0;
        edit.OnChange = [&](QObject* sender) {
            QCOMPARE(sender, &edit);
            // On the first call ownerCalls is 0 and the spy must already hold 1. A failing
            // QCOMPARE leaves only the lambda, skipping the increment, so the count checks below
            // fail too.
            QCOMPARE(notices.count(), ownerCalls + 1); // the edit's own notice comes first
            ++ownerCalls;
        };
        edit.SetText("12");
        QCOMPARE(edit.changes, std::vector<std::string>{"12"});
        QCOMPARE(ownerCalls, 1);
        // The same text again: no second change, so the count stays at 1.
        edit.SetText("12");
        QCOMPARE(ownerCalls, 1);
        edit.SetText("Тест");
        QCOMPARE(edit.Text(), "Тест");
        QCOMPARE(ownerCalls, 2);
    }

    void anErrorOfAWriteReachesTheWriter()
    {
        RecordingEdit edit;
        edit.OnChange = [](QObject*) { ThrowRangeError(); };
        QVERIFY_THROWS_EXCEPTION(ERangeError, edit.SetText("1"));
        // The error does not roll the write back: the new text stays.
        QCOMPARE(edit.Text(), "1");
        // The caller of SetText caught the error, so the handler must not get it as well.
        QVERIFY(m_handled.empty());
    }

    void anErrorOfATypedChangeReachesTheHandlerAfterQt()
    {
        RecordingEdit edit;
        bool insideQt = false;
        edit.OnChange = [&](QObject*) {
            insideQt = true;
            throw std::runtime_error("typed");
        };
        typeKeys(&edit, "7");
        // Shows that the change really ran during the key event; the next check shows that its
        // error came out through the handler, once.
        QVERIFY(insideQt);
        QCOMPARE(m_handled, QStringList{"typed"});
        QCOMPARE(edit.Text(), "7");
    }

    // Started by a slot of the program's (a timer, a button), outside any event of the edit: the
    // error reaches the handler before runHeld returns, not at the edit's next event.
    void anErrorHeldOutsideTheEditsEventsGoesOnAtOnce()
    {
        RecordingEdit edit;
        // runHeld returns false when the callable threw and true when it finished.
        QVERIFY(!edit.runHeld([] { throw std::runtime_error("from a slot"); }));
        QCOMPARE(m_handled, QStringList{"from a slot"});
        // A clean run afterwards must not report the earlier error again, so the list stays at one
        // entry.
        QVERIFY(edit.runHeld([] {}));
        QCOMPARE(m_handled.size(), 1);
    }

    void withoutAHandlerATypedErrorIsLogged()
    {
        // Takes away the handler that init() set.
        SetExceptionHandler({});
        RecordingEdit edit;
        edit.OnChange = [](QObject*) { ThrowInvalidOp(); };
        // Must come before the key is typed. The test also fails if this exact warning never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, "Unhandled error: Invalid floating point operation");
        typeKeys(&edit, "7");
        QCOMPARE(edit.Text(), "7");
    }

    void typedCharactersReachTheHookAsSingleBytes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: the hook is not called

        QTest::newRow("digit") << int(Qt::Key_5) << Qt::KeyboardModifiers() << "5" << int('5');
        QTest::newRow("Latin letter") << int(Qt::Key_X) << Qt::KeyboardModifiers() << "x" << int('x');
        // The expected bytes here are Windows-1251 codes: А to я fill 192 to 255, while Ё lies
        // apart at 0xA8. With Key_unknown, only the event's text can supply the character.
        QTest::newRow("Cyrillic А") << int(Qt::Key_unknown) << Qt::KeyboardModifiers() << "А" << 192;
        QTest::newRow("Cyrillic я") << int(Qt::Key_unknown) << Qt::KeyboardModifiers() << "я" << 255;
        QTest::newRow("Ё") << int(Qt::Key_unknown) << Qt::KeyboardModifiers() << "Ё" << 0xA8;
        // A character with no code in that page still reaches the hook, as a question mark.
        QTest::newRow("outside the code page") << int(Qt::Key_unknown) << Qt::KeyboardModifiers() << "中" << int('?');
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << "\b" << 8;
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "\r" << 13;
        // The event's text may be the plain letter or the control character. Both must give the
        // control code: 'b' is 98, and its low five bits are 2.
        QTest::newRow("Ctrl+B as a letter") << int(Qt::Key_B) << Qt::KeyboardModifiers(Qt::ControlModifier) << "b" << 2;
        QTest::newRow("Ctrl+W as a control character")
            << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x17" << 23;
        // The standard editing keys are the edit's own, whatever they arrive as.
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << "c" << -1;
        QTest::newRow("Ctrl+V as a control character")
            << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x16" << -1;
        QTest::newRow("Alt+x") << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::AltModifier) << "x" << -1;
        QTest::newRow("Left arrow") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << "" << -1;
        // Delete carries a text of its own, yet it must not be taken for a typed character.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << "\x7f" << -1;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << "\t" << -1;
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << "" << -1;
    }

    void typedCharactersReachTheHookAsSingleBytes()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(int, expected);
        RecordingEdit edit;
        edit.replace = [](char& k) { k = 0; }; // swallow: only what the hook saw matters here
        // Press alone, without a release. Comparing the whole list then also catches a hook called
        // twice for one key.
        QTest::sendKeyEvent(QTest::Press, &edit, Qt::Key(key), text, modifiers);
        if (expected < 0)
            QVERIFY(edit.keys.empty());
        else
            QCOMPARE(edit.keys, std::vector<int>{expected});
    }

    void whatTheHookLeavesIsWhatHappens()
    {
        RecordingEdit edit;
        edit.replace = [](char& k) {
            if (k == 'a')
                k = static_cast<char>(0xE4); // "д"
            else if (k == 'b')
                k = 0;
        };
        // '1' and '2' pass, 'a' becomes "д" and 'b' is dropped, which gives "1д2".
        typeKeys(&edit, "1ab2");
        QCOMPARE(edit.Text(), "1д2");

        // A control code left as typed gets the edit's own action: Backspace deletes.
        typeKeys(&edit, "\b");
        QCOMPARE(edit.Text(), "1д");
        edit.selectAll();
        // Leaves "1д" on the clipboard, which the paste below relies on.
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier); // the edit's own copy
        QCOMPARE(QGuiApplication::clipboard()->text(), "1д");

        // A control code put in by the hook is performed too: a letter made into Ctrl+V pastes.
        edit.replace = [](char& k) {
            // 22 is the control code of Ctrl+V, V being the 22nd letter.
            if (k == 'p')
                k = 22;
        };
        // Also drops the selection left by selectAll(). With it still there, the paste would
        // replace the text and give "1д" again.
        edit.setCursorPosition(0);
        typeKeys(&edit, "p");
        QCOMPARE(edit.Text(), "1д1д");
    }

    void inputMethodCommitsGoThroughTheHook()
    {
        RecordingEdit edit;
        edit.replace = [](char& k) {
            if (k == 'x')
                k = 0;
        };
        QInputMethodEvent commit;
        // Three characters come in one event, but the hook must get them one by one, so that 'x'
        // alone can be dropped.
        commit.setCommitString("4x2");
        QCoreApplication::sendEvent(&edit, &commit);
        QCOMPARE(edit.keys, (std::vector<int>{'4', 'x', '2'}));
        QCOMPARE(edit.Text(), "42");
    }

    void caretStandsBeforeTheSelection()
    {
        RecordingEdit edit;
        edit.SetText("12345");
        edit.setCursorPosition(2);
        QCOMPARE(edit.CaretPosition(), 2);
        // 4 - 3 = 1, so "234" is selected and the caret position is the left end, not the 4 where
        // the selection began.
        edit.setSelection(4, -3); // from 4 back to 1
        QCOMPARE(edit.CaretPosition(), 1);
    }

    void fontColour()
    {
        RecordingEdit edit;
        // Read before any colour is set, since the default depends on the system's palette and
        // can't be written as a constant.
        const QColor normal = edit.palette().color(QPalette::Text);
        edit.SetFontColor(clRed);
        QCOMPARE(edit.FontColor(), clRed);
        QCOMPARE(edit.palette().color(QPalette::Text), QColor(Qt::red));
        edit.SetFontColor(clBlue);
        QCOMPARE(edit.palette().color(QPalette::Text), QColor(Qt::blue));
        // clWindowText puts the palette's own colour back.
        edit.SetFontColor(clWindowText);
        QCOMPARE(edit.palette().color(QPalette::Text), normal);
    }

private:
    QStringList m_handled;
};

QTEST_MAIN(tst_TEdit)
#include "Edit_test.moc"
