// SPDX-License-Identifier: MIT
#include "bench.h"

#include <Digbox/component/QtColor.h>
#include <Digbox/runtime/errors.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QMessageBox>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace Digbox;

namespace {

// A stand-in for the desktop's opener: records its arguments and its working folder, one per line.
class RecordingOpener {
public:
    // Writes the script, makes it executable and installs it as the document opener, keeping the
    // previous opener for the destructor. Tests then start documents as the program does and read
    // back what the opener received.
    RecordingOpener()
    {
        m_script = m_folder.filePath("opener").toStdString();
        m_record = m_folder.filePath("record").toStdString();
        // The script writes a ".part" file and renames it when complete, so lines(), which waits
        // for the record to exist, cannot read half of it. The stream is a temporary that closes
        // at the end of the statement, so the script is whole before it can be run.
        std::ofstream(m_script) << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > '"
                                << m_record << ".part' && mv '" << m_record << ".part' '" << m_record << "'\n";
        std::filesystem::permissions(m_script, std::filesystem::perms::owner_all);
        m_previous = SetDocumentOpener(m_script);
    }
    // The body runs before the members are destroyed, so the opener is switched back before the
    // temporary folder with the script is deleted.
    ~RecordingOpener() { SetDocumentOpener(m_previous); }

    // The lines the opener wrote, once it has run; empty if it never ran.
    QStringList lines(int waitMs = 5000) const
    {
        // Polls every 20 ms because the opener runs as a separate process; qWait keeps the event
        // loop going meanwhile. A test that expects no start passes a short wait, since it always
        // has to sit through all of it: 200 gives eleven rounds, about 220 ms.
        for (int waited = 0; waited <= waitMs && !std::filesystem::exists(m_record); waited += 20)
            QTest::qWait(20);
        // If the record never appeared, the stream fails to open, the text stays empty and so does
        // the list.
        std::ifstream in(m_record);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Each line ends with a newline, so a plain split would add an empty entry at the end.
        return QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    }

    QString folder() const { return m_folder.path(); }

private:
    // Deletes itself with its contents, the script, the record and whatever a test put there.
    QTemporaryDir m_folder;
    std::string m_script;
    std::string m_record;
    std::string m_previous;
};

// Creates the file or overwrites it. Its folder must exist, for the stream makes none and reports
// nothing here.
void touch(const QString& file)
{
    std::ofstream(file.toStdString()) << "help";
}

} // namespace

// Drives the main window as a user would and checks the field, the labels and the messages that
// result. Each test that needs the window builds a fresh TestBench, so options, bounds and colours
// start from their defaults, with a comma as the decimal separator. Settings on the left reach the
// field only through Button2, while Button3 compares the field with its own pair of bounds. Errors
// arrive in bench.messages through the hook; tests of the real dialogs remove the hook and arm
// whenModal before the click.
class tst_TForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initializeInRussian(); }

    // Pins what the window shows before anyone touches it; the other tests rely on these defaults,
    // such as the unticked options and the red of ButColor.
    void startState()
    {
        TestBench bench;
        QCOMPARE(Form1->windowTitle(), "Тест компонента Digbox");
        QCOMPARE(Form1->ButColor->text(), "clRed");
        QCOMPARE(Form1->ButColor->FontColor(), clRed);
        QCOMPARE(Form1->ButColor->palette().color(QPalette::ButtonText), QColor(Qt::red));
        for (QCheckBox* box : {Form1->CBox_IntOnly, Form1->CBox_PositiveOnly, Form1->CBox_NotExp, Form1->CBox_Gran,
                               Form1->CBox_RangeOut})
            QVERIFY2(!box->isChecked(), qPrintable(box->text()));
        QVERIFY(Form1->CBox_Enebled->isChecked());
        QCOMPARE(Form1->LabelGran->text(), "FALSE");
        QVERIFY(Form1->LabelGran->font().bold());
        QCOMPARE(Form1->LabelGran->palette().color(QPalette::WindowText), QColor(Qt::red));
        // Nothing follows the equals sign until the field's text first changes.
        QCOMPARE(Form1->Label_GranOK->text(), "GranOK=");
        QCOMPARE(Form1->Label1->text(), "");
        QCOMPARE(Form1->Edit_VGran->text(), "1000");
        QCOMPARE(Form1->Edit2_HGran->text(), "-500");
        QCOMPARE(Digbox1->Text(), "");
        QCOMPARE(Digbox1->pos(), QPoint(340, 10));
        QCOMPARE(Digbox1->width(), 121);
        QCOMPARE(Digbox1->parentWidget(), Form1->centralWidget());
        QVERIFY(Digbox1->isEnabled());
        QCOMPARE(Digbox1->VGran(), 0.0); // the bound edits are not read at start

        QCOMPARE(Form1->mmConf->title(), "Конфигурация");
        QCOMPARE(Form1->mmConfLoad->text(), "Загрузить...");
        QCOMPARE(Form1->mmConfSave->text(), "Сохранить...");
        QCOMPARE(Form1->mmHelp->text(), "Помощь");
        QCOMPARE(Form1->mmAbout->text(), "О программе");
        QCOMPARE(Form1->MainMenu1->actions().size(), 3);
        QCOMPARE(Form1->Button2->geometry(), QRect(23, 199, 121, 34));
        QCOMPARE(Form1->Bevel2->geometry(), QRect(0, 144, 473, 105));
        // QFontInfo tells the font the system really matched, where font() would only repeat the
        // one asked for; the font therefore has to be installed.
        QCOMPARE(QFontInfo(Form1->Label3->font()).family(), "Liberation Sans");
        QCOMPARE(Form1->Label3->font().pixelSize(), 11);
    }

    void tabOrderEndsWithTheField()
    {
        TestBench bench;
        QList<QWidget*> expected{Form1->Button1,     Form1->Button2,     Form1->Edit_VGran,   Form1->Edit_HGran,
                                 Form1->CBox_IntOnly, Form1->CBox_PositiveOnly, Form1->ButColor, Form1->CBox_NotExp,
                                 Form1->Edit2_VGran, Form1->Edit2_HGran, Form1->Button3,      Form1->Button4,
                                 Form1->CBox_Gran,    Form1->CBox_Enebled, Form1->CBox_RangeOut, Digbox1};
        QList<QWidget*> chain;
        QWidget* w = Form1->Button1;
        // The focus chain is a ring that also runs through widgets Tab skips and through inner
        // parts of controls. The walk goes once round from Button1 and keeps only visible Tab
        // stops named in the expected list, so it is their order that is compared.
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(Form1) && expected.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != Form1->Button1);
        QCOMPARE(chain, expected);
    }

    // The rows carry button names instead of pointers, because the data is made before any bench,
    // and so before the buttons exist. Five buttons with two keys each give ten rows.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (const QString button : {"Button1", "Button2", "Button3", "Button4", "ButColor"}) {
            QTest::addRow("%s, Enter", qPrintable(button)) << button << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", qPrintable(button)) << button << int(Qt::Key_Enter);
        }
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        TestBench bench;
        // Turns the row's name into the button of this bench; at() throws for a name that is not
        // listed.
        const std::map<QString, QPushButton*> buttons{{"Button1", Form1->Button1}, {"Button2", Form1->Button2},
                                                      {"Button3", Form1->Button3}, {"Button4", Form1->Button4},
                                                      {"ButColor", Form1->ButColor}};
        QPushButton* target = buttons.at(button);
        QSignalSpy clicks(target, &QPushButton::clicked);
        target->setFocus();
        // A real keypad sends Key_Enter together with the keypad modifier, so the test does the
        // same.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // Exactly one click: the key must neither be ignored nor press the button twice.
        QCOMPARE(clicks.count(), 1);
        // The focus alone makes no button the default: Enter in an edit box presses nothing.
        QSignalSpy applies(Form1->Button2, &QPushButton::clicked);
        QTest::keyClick(Form1->Edit_VGran, Qt::Key_Return);
        QCOMPARE(applies.count(), 0);
    }

    void captionsAreExactlyTheWindowsOwn()
    {
        TestBench bench;
        // A display name would be added to every caption by the window system's Qt plugin.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(Form1->windowTitle(), "Тест компонента Digbox");
    }

    // A buddy gives its edit box the label's text as a name for screen readers. The numeric field
    // is checked for a name of its own instead.
    void labelsNameTheirEditBoxes()
    {
        TestBench bench;
        QCOMPARE(Form1->Label5->buddy(), Form1->Edit_VGran);
        QCOMPARE(Form1->Label6->buddy(), Form1->Edit_HGran);
        QCOMPARE(Form1->Label8->buddy(), Form1->Edit2_VGran);
        QCOMPARE(Form1->Label9->buddy(), Form1->Edit2_HGran);
        QVERIFY(!Digbox1->accessibleName().isEmpty());
    }

    // "shown" is the label after the click and "fieldAfter" the field. They differ for "1E5": the
    // label gets the number written plainly, the field keeps what was entered. An empty field and
    // a number with the wrong separator both become 0, without a message.
    void testButton_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fieldAfter");
        QTest::newRow("empty") << QChar(',') << "" << "0" << "0";
        QTest::newRow("integer") << QChar(',') << "12" << "12" << "12";
        QTest::newRow("fraction, comma") << QChar(',') << "-0,25" << "-0,25" << "-0,25";
        QTest::newRow("fraction, dot") << QChar('.') << "1.5" << "1.5" << "1.5";
        QTest::newRow("exponent") << QChar(',') << "1E5" << "100000" << "1E5";
        QTest::newRow("other separator") << QChar('.') << "1,5" << "0" << "0";
    }

    void testButton()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, fieldAfter);
        TestBench bench;
        // Has to follow the bench, whose constructor sets the comma.
        SetDecimalSeparator(static_cast<char>(separator.unicode()));
        {
            // With its signals blocked, the field takes the text without telling the window, so
            // the click is the first thing to act on it. The braces end the blocking before the
            // click.
            const QSignalBlocker quiet(Digbox1);
            Digbox1->setText(field);
        }
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(Form1->Label1->text(), shown);
        QCOMPARE(QString::fromStdString(Digbox1->Text()), fieldAfter);
        QVERIFY(bench.messages.empty());
    }

    void testButtonErrorLeavesTheLabel()
    {
        TestBench bench;
        Form1->CBox_IntOnly->setChecked(true);
        // Ticking the box alone does not change the field; this click hands it the integer option.
        Form1->Button2->click();
        {
            const QSignalBlocker quiet(Digbox1);
            // 3E9 is a well-formed number, but 3000000000 is above 2147483647, so reading it as an
            // integer fails.
            Digbox1->setText("3E9");
        }
        Form1->Button1->click();
        // The failure comes before the label is written, so it still has its empty starting text.
        QCOMPARE(Form1->Label1->text(), "");
        QCOMPARE(bench.messages.size(), 1u);
        QCOMPARE(bench.messages[0].text, "Range check error.");
        QCOMPARE(bench.messages[0].caption, QString::fromStdString(Application.Title()));
        QCOMPARE(bench.messages[0].flags, MB_ICONERROR | MB_OK);
    }

    // apply() first gives the field the bounds 7 and -7, so a 7 or -7 in a row means that this
    // bound was left alone. The upper bound is read first, then the lower one, and the colour
    // comes last: a bad lower bound leaves 500 stored but the colour unchanged. An empty bound is
    // passed over without an error.
    void apply_data()
    {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<double>("vgran");
        QTest::addColumn<double>("hgran");
        QTest::addColumn<bool>("colourApplied");
        QTest::addColumn<QString>("message");
        QTest::newRow("good bounds") << "500" << "-5,5" << 500.0 << -5.5 << true << "";
        QTest::newRow("empty upper bound") << "" << "-5" << 7.0 << -5.0 << true << "";
        QTest::newRow("empty lower bound") << "500" << "" << 500.0 << -7.0 << true << "";
        QTest::newRow("bad upper bound") << "abc" << "-5" << 7.0 << -7.0 << false
                                         << "'abc' is not a valid floating point value.";
        // "1.5" is bad here because the bench's separator is the comma.
        QTest::newRow("bad lower bound") << "500" << "1.5" << 500.0 << -7.0 << false
                                         << "'1.5' is not a valid floating point value.";
        // 1E400 is well formed and within the extended range, only too large for a double, so it
        // gives the overflow message and not the one about an invalid value.
        QTest::newRow("too large") << "1E400" << "0" << 7.0 << -7.0 << false << "Floating point overflow.";
    }

    void apply()
    {
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(double, vgran);
        QFETCH(double, hgran);
        QFETCH(bool, colourApplied);
        QFETCH(QString, message);
        TestBench bench;
        Digbox1->SetVGran(7);
        Digbox1->SetHGran(-7);
        // Differs from the field's starting red, so the colour comparison below shows whether the
        // click got as far as the colour.
        Form1->ButColor->SetFontColor(clBlue);
        Form1->CBox_IntOnly->setChecked(true);
        Form1->CBox_NotExp->setChecked(true);
        Form1->Edit_VGran->setText(upper);
        Form1->Edit_HGran->setText(lower);
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        // The options come first and are applied whatever follows.
        QVERIFY(Digbox1->IntOnly());
        QVERIFY(Digbox1->NotExp());
        QVERIFY(!Digbox1->PositiveOnly());
        QCOMPARE(Digbox1->VGran(), vgran);
        QCOMPARE(Digbox1->HGran(), hgran);
        QCOMPARE(Digbox1->GranColor(), colourApplied ? clBlue : clRed);
        QCOMPARE(bench.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void applyActsFromTheNextChange()
    {
        TestBench bench;
        // Entered while range control is off, so the text is already out of bounds when the option
        // is applied.
        Digbox1->SetText("5000");
        Form1->CBox_Gran->setChecked(true);
        Form1->Button2->click();
        QCOMPARE(Form1->Label_GranOK->text(), "GranOK=False"); // nothing moves until the text changes
        QCOMPARE(Digbox1->FontColor(), clWindowText);
        // The text becomes 50000, which is still outside the bounds but is now a change, and so
        // the first one to be judged by the new option.
        typeIntoField("0");
        QCOMPARE(Form1->Label_GranOK->text(), "GranOK=True");
        QCOMPARE(Digbox1->FontColor(), clRed);

        Form1->CBox_NotExp->setChecked(true);
        Form1->Button2->click();
        // With exponents ruled out the letter is refused, and the text stays as it was.
        typeIntoField("e");
        QCOMPARE(Digbox1->Text(), "50000");
    }

    // Three colours are involved: the button's font colour, the field's colour and the dialog's
    // preset. The caption names the field's colour and is renewed by a click on the colour button,
    // not by Button2, so it runs behind the choice.
    void colourButtonCaptionLags()
    {
        TestBench bench;
        bench.nextColour = clBlue;
        Form1->ButColor->click();
        // The first preset is black although the button is red, because the preset follows
        // confirmed choices and there has been none yet.
        QCOMPARE(bench.presets, std::vector<TColor>{clBlack});
        QCOMPARE(Form1->ButColor->FontColor(), clBlue);
        QCOMPARE(Form1->ButColor->palette().color(QPalette::ButtonText), QColor(Qt::blue));
        QCOMPARE(Form1->ButColor->text(), "clRed"); // the field still has red
        Form1->Button2->click();
        QCOMPARE(Digbox1->GranColor(), clBlue);
        QCOMPARE(Form1->ButColor->text(), "clRed");
        // Neither red nor blue, so the caption "clBlue" after the next click can only come from
        // the field.
        bench.nextColour = TColor(0x00FF8000);
        Form1->ButColor->click();
        // The outer parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(bench.presets, (std::vector<TColor>{clBlack, clBlue})); // preset: the last confirmed
        QCOMPARE(Form1->ButColor->text(), "clBlue");
        bench.nextColour.reset(); // cancel
        Form1->ButColor->click();
        QCOMPARE(Form1->ButColor->FontColor(), TColor(0x00FF8000));
        QCOMPARE(Form1->ButColor->text(), "clBlue");
    }

    void realColourDialog()
    {
        TestBench bench;
        // Without the hook the click opens the real dialog, which the act below answers from
        // within the dialog's own event loop.
        TColorDialog::SetHook({});
        whenModal([] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The same black preset that the hook sees on a first click.
            QCOMPARE(dialog->currentColor(), QColor(Qt::black));
            dialog->setCurrentColor(Qt::blue);
            dialog->accept();
        });
        Form1->ButColor->click();
        QCOMPARE(Form1->ButColor->FontColor(), clBlue);
    }

    // Both bounds belong to the range: 3000 passes with an upper bound of 3000, while 3000,5 does
    // not. An empty bound leaves its side open, so even 1E300 passes. With crossed bounds no
    // number can pass, as 0 would have to be at most -5 and at least 5.
    void check_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("result");
        QTest::newRow("upper bound itself") << "3000" << "3000" << "-500" << "TRUE";
        QTest::newRow("lower bound itself") << "-500" << "3000" << "-500" << "TRUE";
        QTest::newRow("just above") << "3000,5" << "3000" << "-500" << "FALSE";
        QTest::newRow("no upper bound") << "1E300" << "" << "-500" << "TRUE";
        QTest::newRow("no lower bound") << "-1E300" << "3000" << "" << "TRUE";
        QTest::newRow("below, no upper bound") << "-501" << "" << "-500" << "FALSE";
        QTest::newRow("bounds crossed") << "0" << "-5" << "5" << "FALSE";
    }

    void check()
    {
        QFETCH(QString, field);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, result);
        TestBench bench;
        Digbox1->SetText(field.toStdString());
        // These two boxes are read by Button3 itself, so Button2 is not needed first.
        Form1->Edit2_VGran->setText(upper);
        Form1->Edit2_HGran->setText(lower);
        Form1->Button3->click();
        QCOMPARE(Form1->LabelGran->text(), result);
        QVERIFY(bench.messages.empty());
    }

    void checkWithABadBoundLeavesTheLabel()
    {
        TestBench bench;
        // Empties the label, so that a result written in spite of the bad bound would show.
        Form1->Button4->click();
        QCOMPARE(Form1->LabelGran->text(), "");
        Form1->Edit2_HGran->setText("x");
        Form1->Button3->click();
        QCOMPARE(Form1->LabelGran->text(), "");
        QCOMPARE(bench.messageTexts(), QStringList{"'x' is not a valid floating point value."});
        Form1->Edit2_HGran->setText("-500");
        Form1->Button3->click();
        QCOMPARE(Form1->LabelGran->text(), "TRUE");
    }

    void rangeOutMessage()
    {
        TestBench bench;
        // This option works from the next change on, without Button2.
        Form1->CBox_RangeOut->setChecked(true);
        typeIntoField("5"); // bounds still 0..0
        QCOMPARE(bench.messageTexts(), QStringList{"Введеное число 5 выходит за заданный диапазон от 0 до 0"});
        QCOMPARE(bench.messages[0].caption, "Выход за диапазон");
        QCOMPARE(bench.messages[0].flags, 16);

        bench.messages.clear();
        Form1->Button2->click(); // -1000..1000, range control still off
        // Selects the 5, so that the first key typed replaces it.
        Digbox1->selectAll();
        // On the way the text is 1, 15 and 150, all within the bounds, so only the last key brings
        // a message.
        typeIntoField("1500");
        QCOMPARE(bench.messageTexts(),
                 QStringList{"Введеное число 1500 выходит за заданный диапазон от -1000 до 1000"});
        // The text is now 15000, again out of range.
        typeIntoField("0");
        QCOMPARE(bench.messages.size(), 2u); // every change out of range has its own message
        // This label follows the range control option, which is off, and not the message option.
        QCOMPARE(Form1->Label_GranOK->text(), "GranOK=False");

        bench.messages.clear();
        // Text set by the program is checked like typed text, and the message quotes it as
        // written, 1E5 and not 100000.
        Digbox1->SetText("1E5");
        QCOMPARE(bench.messageTexts(),
                 QStringList{"Введеное число 1E5 выходит за заданный диапазон от -1000 до 1000"});
    }

    // A lone minus is not a number, so the field replaces it with 0, which is a second change
    // inside the first. The bounds 1 to 10 leave 0 outside, which makes each of the two
    // notifications visible as a message; both already quote the repaired text.
    void repairedChangeReachesTheWindowTwice()
    {
        TestBench bench;
        Form1->Edit_VGran->setText("10");
        Form1->Edit_HGran->setText("1");
        Form1->CBox_RangeOut->setChecked(true);
        Form1->Button2->click();
        typeIntoField("-");
        QCOMPARE(Digbox1->Text(), "0");
        QCOMPARE(bench.messageTexts(), (QStringList{"Введеное число 0 выходит за заданный диапазон от 1 до 10",
                                                    "Введеное число 0 выходит за заданный диапазон от 1 до 10"}));
    }

    void enabling()
    {
        TestBench bench;
        // The box starts ticked, so this click clears it; the field follows at once, without
        // Button2.
        QTest::mouseClick(Form1->CBox_Enebled, Qt::LeftButton);
        QVERIFY(!Digbox1->isEnabled());
        Form1->CBox_Enebled->setChecked(true);
        QVERIFY(Digbox1->isEnabled());
    }

    // A full stop is added after a letter or a digit, Cyrillic letters included. Text that ends in
    // a full stop or a closing parenthesis stays as it is, and an empty message stays empty.
    void errorBoxWords_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("conversion error") << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
        QTest::newRow("range error") << "Range check error" << "Range check error.";
        QTest::newRow("closing parenthesis") << "(Integer)" << "(Integer)";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("digit") << "Unable to write to x1" << "Unable to write to x1.";
        QTest::newRow("Cyrillic") << "Ошибка" << "Ошибка.";
        QTest::newRow("empty") << "" << "";
    }

    void errorBoxWords()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(MessageWithFullStop(message.toStdString())), shown);
    }

    // The title is the file name without its folder, with either kind of slash, cut at the first
    // full stop. The first letter keeps its case and the rest become small: "TEST_DIGBOX.EXE"
    // gives "Test_digbox", "mY.App.v2" gives "my".
    void applicationTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << "/opt/bench/Test_Digbox" << "Test_digbox";
        QTest::newRow("windows name") << "C:\\Bench\\TEST_DIGBOX.EXE" << "Test_digbox";
        QTest::newRow("first full stop") << "/x/mY.App.v2" << "my";
        QTest::newRow("bare") << "tool" << "tool";
    }

    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(ApplicationTitleFor(path.toStdString())), title);
    }

    void execFilePassesNamesWholeAndRunsNoShell()
    {
        RecordingOpener opener;
        // Blanks, quotes, a semicolon and two command substitutions, all legal in a folder name. A
        // shell that read this name would run the touch command and leave a file called pwned.
        const QString hostile = opener.folder() + "/we ird \"q\" ;$(touch pwned) `id` " + QString(120, 'x');
        QVERIFY(QDir().mkpath(hostile));
        const QString document = hostile + "/Digbox.hlp";
        touch(document);
        // Makes sure that the case really covers a long name.
        QVERIFY(document.size() > 100);
        const int result = ExecFile(document.toStdString(), "", hostile.toStdString(), SW_SHOWNORMAL);
        // Results above 32 mean that the document was started; the failures in the next test are
        // all below.
        QVERIFY(result > 32);
        // One line for the single argument and one for the working folder: the name arrived in one
        // piece, and the opener ran in the folder it was given.
        QCOMPARE(opener.lines(), (QStringList{document, hostile}));
        // Checked after lines() has waited for the opener, when a stray command would have had its
        // chance to run. The file could be in the given folder or in the test's own, so both are
        // looked at.
        QVERIFY(!QFileInfo::exists(hostile + "/pwned"));
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/pwned"));
    }

    void execFileFailures()
    {
        RecordingOpener opener;
        // The document is looked for before anything is started, and 2 reports that it is missing.
        QCOMPARE(ExecFile((opener.folder() + "/missing.hlp").toStdString(), "", "", SW_SHOWNORMAL), 2);
        touch(opener.folder() + "/Digbox.hlp");
        // Here the document exists and only the working folder is missing, which has its own
        // result, 3.
        QCOMPARE(ExecFile((opener.folder() + "/Digbox.hlp").toStdString(), "", "/no/such/folder", SW_SHOWNORMAL), 3);
        QVERIFY(opener.lines(200).isEmpty()); // nothing was started
        const std::string previous = SetDocumentOpener("/no/such/opener");
        // Document and folder are in order, but the opener itself cannot be started.
        QCOMPARE(ExecFile((opener.folder() + "/Digbox.hlp").toStdString(), "", "", SW_SHOWNORMAL), 31);
        // Puts the recording script back, so that the destructor of RecordingOpener finds the
        // state it left.
        SetDocumentOpener(previous);
    }

    void helpOpensTheFileBesideTheProgramFromTheWorkingFolder()
    {
        TestBench bench;
        Application.HelpFile = "Digbox.hlp";
        RecordingOpener opener;
        // The help file's name is relative and is looked up beside the program, whatever the
        // current folder is.
        const QString help = QCoreApplication::applicationDirPath() + "/Digbox.hlp";
        const QString previousFolder = QDir::currentPath();
        // The current folder now differs from the program's, so the record can tell the two apart:
        // the document comes from one, the working folder is the other.
        QDir::setCurrent(opener.folder()); // started from elsewhere

        Form1->mmHelp->trigger(); // no help file yet: nothing visible happens
        QVERIFY(opener.lines(200).isEmpty());
        QVERIFY(bench.messages.empty());

        touch(help);
        Form1->mmHelp->trigger();
        QCOMPARE(opener.lines(), (QStringList{help, opener.folder()}));
        // The next test needs this file to be absent, as its presence would send the help to the
        // opener again.
        QFile::remove(help);
        // Leaves the temporary folder before the opener's destructor deletes it.
        QDir::setCurrent(previousFolder);
    }

    void withoutTheHelpFileHelpShowsTheGuideInTheBenchsLanguageInItsOwnWindow()
    {
        TestBench bench;
        Application.HelpFile = "Digbox.hlp";
        // The guides where an installed program has them: share/digbox/help beside its bin folder.
        const QString folder = QFileInfo(UserGuideFile("ru")).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        for (const QString language : {"ru", "en"}) {
            // Title and page text differ by language, so the window shows which guide was loaded.
            std::ofstream(UserGuideFile(language).toStdString())
                << "<html><head><title>guide " << language.toStdString() << "</title></head><body><p>page "
                << language.toStdString() << "</p></body></html>";
        }
        RecordingOpener opener;
        for (const QString language : {"ru", "en"}) {
            // The language changes while the bench stands, so the guide has to be chosen at each
            // click and not when the window is built.
            InstallTranslations(language);
            Form1->mmHelp->trigger();
            const QList<QTextBrowser*> windows = Form1->findChildren<QTextBrowser*>();
            QCOMPARE(windows.size(), 1); // one help window, whatever the number of clicks
            QTextBrowser* help = windows.front();
            QVERIFY(help->isWindow() && help->isVisible());
            // cleanPath resolves any "." and ".." in the path, to match the form in which the
            // browser holds its source.
            QCOMPARE(help->source(), QUrl::fromLocalFile(QDir::cleanPath(UserGuideFile(language))));
            QCOMPARE(help->toPlainText(), "page " + language);
            QCOMPARE(help->windowTitle(), "guide " + language);
        }
        QVERIFY(opener.lines(200).isEmpty()); // the desktop's opener was never asked
        // This class has no cleanup() to do it, and the later tests expect Russian.
        InstallTranslations("ru");
        QDir(QFileInfo(folder).absolutePath()).removeRecursively(); // share/digbox
    }

    void closingTheMainWindowEndsTheProgram()
    {
        TestBench bench;
        // Qt ends the message loop when the last visible window closes, so these two forms must be
        // hidden for the main window to be that one.
        QVERIFY(!fConf->isVisible() && !fAbout->isVisible());
        // Queued so that the window closes once the loop below runs; closed before it, there would
        // be no loop to end.
        QTimer::singleShot(0, Form1, [] { Form1->close(); });
        QTimer safety; // gone with this test, so it cannot fire in a later one
        safety.setSingleShot(true);
        bool timedOut = false;
        // If closing the window does not end the loop, this does after five seconds, and the flag
        // tells the two endings apart.
        connect(&safety, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        safety.start(5000);
        QApplication::exec(); // the program's message loop
        QVERIFY(!timedOut);
    }

    void separatorFollowsALocaleChange()
    {
        TestBench bench; // the main window follows it; no filter watches every event of the program
        // A character that no regional setting is likely to use, so that a separator left
        // unchanged would be noticed.
        SetDecimalSeparator('|');
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers before it returns, so the result can be checked on the next line. The
        // system's setting has not changed, so the expected separator is worked out from it in the
        // usual way.
        QCoreApplication::sendEvent(qApp, &change);
        QCOMPARE(DecimalSeparator(), DecimalSeparatorFromSetting(QLocale::system().decimalPoint().toStdString()));
        SetDecimalSeparator('.');
    }

    void realErrorBox()
    {
        TestBench bench;
        // With the hook gone the error opens a real message box.
        SetMessageBoxHook({});
        QString seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        int seenButtons = 0;
        // The act only notes what it sees and presses OK, which lets the click on Button2 return.
        // The comparisons wait until then, because the box is open only while the act runs.
        whenModal([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = int(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        Form1->Edit_VGran->setText("abc");
        Form1->Button2->click();
        QCOMPARE(seenText, "'abc' is not a valid floating point value.");
        QCOMPARE(seenIcon, QMessageBox::Critical);
        QCOMPARE(seenButtons, 1);
        QVERIFY(Form1->isVisible()); // the window goes on
    }
};

// Supplies main() for the test program; the moc output follows because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(tst_TForm1)
#include "test_u_test.moc"
