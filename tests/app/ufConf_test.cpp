// SPDX-License-Identifier: MIT
#include "bench.h"

#include <Digbox/component/QtColor.h>
#include <Digbox/inifile/INIFiles_2.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace Digbox;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps carriage returns, so comparisons made with this cover line endings too. A file
// that cannot be opened gives an empty string, not an error.
std::string readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening for output truncates, so the file ends up with exactly these bytes. The temporary stream
// is closed at the end of the statement, before a caller goes on to read the file or change its
// permissions.
void writeBytes(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Acts in the dialog once its own showing is done, as a person would.
void whenShown(std::function<void(TfConf&)> act)
{
    // The handler runs after whenShown has returned, so it keeps its own copy of act. A failed
    // QVERIFY returns from this lambda alone, and act is then not run.
    whenModal([act] {
        QVERIFY(fConf->isVisible());
        act(*fConf);
    });
}

void pressOk(TfConf& dialog)
{
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
}

void saveAs(const QString& name, const QString& remark)
{
    // Captured by value, as the handler outlives this statement. It is registered before the
    // trigger because pressing OK inside it is what ends the dialog; callers look at the file and
    // the messages right after saveAs returns.
    whenShown([=](TfConf& dialog) {
        dialog.ComboBox_ConfName->setEditText(name);
        dialog.MemoREM->setPlainText(remark);
        pressOk(dialog);
    });
    Form1->mmConfSave->trigger();
}

void loadName(const QString& name)
{
    // Sets the name only. The remark is left as the dialog shows it, since loading does not write
    // it back.
    whenShown([=](TfConf& dialog) {
        dialog.ComboBox_ConfName->setEditText(name);
        pressOk(dialog);
    });
    Form1->mmConfLoad->trigger();
}

// The exact bytes expected after saving as "demo" with CBox_PositiveOnly, CBox_Gran and
// CBox_RangeOut ticked. Ticks are stored as 1 or 0, and the colour as a decimal number, here 255
// for clRed. Key order and CRLF line ends count, because the whole file is compared.
const std::string demoSection = "[demo]\r\nIntOnly=0\r\nPositiveOnly=1\r\nNotExp=0\r\nGranControl=1\r\nVGran=1000\r\n"
                                "HGran=-1000\r\nGranColor=255\r\nCBox_RangeOut=1\r\nEdit2_VGran=3000\r\nEdit2_HGran=-500\r\n"
                                "REM=first try\r\n";

} // namespace

// Drives the configuration dialog by saving and loading, and compares the file's raw bytes, the
// fields of Form1 and the values applied to Digbox1. The tests share one configuration file,
// removed before and after each of them, so a test that needs content writes it first. Tests of
// the file's location use temporary folders of their own.
class tst_TfConf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The language comes first because tests compare Russian texts. If the temporary folder is
        // invalid, QVERIFY returns before SetConfFolder, and Qt Test skips the test functions
        // after a failed initTestCase.
        initializeInRussian();
        QVERIFY(m_folder.isValid());
        SetConfFolder(m_folder.path().toStdString());
    }
    // Takes the temporary folder out of use while it still exists; m_folder deletes it later, when
    // the test object is destroyed.
    void cleanupTestCase() { SetConfFolder({}); }
    // Removing a file that does not exist is no error, so this also works before the first test.
    void init() { fs::remove(ConfFileName()); }
    void cleanup()
    {
        // Runs after failed tests too, so it cannot count on them to restore permissions. The
        // folder comes first: without write permission on it the file could not be removed. The
        // file's own step is guarded because fs::permissions throws when the file is missing.
        fs::permissions(fs::path(ConfFileName()).parent_path(), fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(ConfFileName()))
            fs::permissions(ConfFileName(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        fs::remove(ConfFileName());
    }

    void dialogLayout()
    {
        TestBench bench;
        QCOMPARE(fConf->ComboBox_ConfName->geometry().topLeft(), QPoint(104, 0));
        QCOMPARE(fConf->ComboBox_ConfName->width(), 145);
        QVERIFY(fConf->ComboBox_ConfName->isEditable());
        // The memo covers y from 24 to 208, so it starts at the lower edge of the name row and
        // ends above the button at 216.
        QCOMPARE(fConf->MemoREM->geometry(), QRect(0, 24, 353, 185));
        QCOMPARE(fConf->Button1->geometry(), QRect(120, 216, 121, 25));
        QCOMPARE(fConf->Button1->text(), "OK");
        // With either property set, Return pressed in another field could press OK; onlyOkCloses
        // relies on this.
        QVERIFY(!fConf->Button1->isDefault() && !fConf->Button1->autoDefault());
        QVERIFY(!fConf->isVisible());
        // Named for screen readers, in the bench's language.
        QCOMPARE(fConf->ComboBox_ConfName->accessibleName(), "Имя конфигурации");
        QCOMPARE(fConf->MemoREM->accessibleName(), "Примечание");
    }

    // A program file that can be written is used even in a read-only folder. When there is no
    // file, the folder must accept a new one. The other two rows expect the file in the user's
    // folder.
    void theFileLivesWhereTheUserMayWrite_data()
    {
        QTest::addColumn<QString>("programFolder"); // "writable" or "read-only"
        QTest::addColumn<QString>("fileThere");     // "none", "writable" or "read-only"
        QTest::addColumn<bool>("beside");           // whether test.ini stays beside the program
        QTest::newRow("a folder the user may write") << "writable" << "none" << true;
        QTest::newRow("a file the user may write in a read-only folder") << "read-only" << "writable" << true;
        QTest::newRow("a read-only folder") << "read-only" << "none" << false;
        QTest::newRow("a read-only file in a read-only folder") << "read-only" << "read-only" << false;
    }

    void theFileLivesWhereTheUserMayWrite()
    {
        QFETCH(QString, programFolder);
        QFETCH(QString, fileThere);
        QFETCH(bool, beside);
        const QTemporaryDir root;
        QVERIFY(root.isValid());
        const fs::path program = fs::path(root.path().toStdString()) / "bin";
        const fs::path user = fs::path(root.path().toStdString()) / "home" / ".config" / "Digbox";
        fs::create_directories(program);
        const std::string starting = "[demo]\r\nIntOnly=1\r\n";
        // The file has to be written, and its own mode set, before the folder is made read-only
        // below, as a new file cannot be created there afterwards.
        if (fileThere != "none")
            writeBytes((program / "test.ini").string(), starting);
        if (fileThere == "read-only")
            fs::permissions(program / "test.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Execute permission stays, since without it the file inside could not be reached at all.
        // These bits do not hold back a superuser, so the read-only rows need an ordinary user
        // account.
        if (programFolder == "read-only")
            fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);

        // Nothing has created the user folder yet. In the rows that expect the file there, the
        // write below succeeds only if the lookup or the write creates the missing folders.
        const std::string file = ConfFileIn(QString::fromStdString(program.string()), QString::fromStdString(user.string()));
        QCOMPARE(QString::fromStdString(file),
                 QString::fromStdString(((beside ? program : user) / "test.ini").string()));
        // The same file for loading and saving, and a save lands there.
        QCOMPARE(ConfFileIn(QString::fromStdString(program.string()), QString::fromStdString(user.string())), file);
        TINIFile_2(file).WriteString("saved", "REM", "here");
        QCOMPARE(TINIFile_2(file).ReadString("saved", "REM", ""), "here");
        if (!beside) // the user's own settings: theirs alone to read, whatever the umask
            QCOMPARE(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        if (fileThere == "read-only") {
            // Its content is where the user's own file started, and it is never written.
            QCOMPARE(TINIFile_2(file).ReadString("demo", "IntOnly", ""), "1");
            QCOMPARE(readBytes((program / "test.ini").string()), starting);
        }
        // Write permission is needed again for QTemporaryDir to delete what the folder holds.
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }

    void aUsersFileThatExistsKeepsItsMode()
    {
        const QTemporaryDir root;
        const fs::path program = fs::path(root.path().toStdString()) / "bin";
        const fs::path user = fs::path(root.path().toStdString()) / "config";
        fs::create_directories(program);
        fs::create_directories(user);
        writeBytes((user / "test.ini").string(), "[demo]\r\nIntOnly=1\r\n");
        // Mode 640 differs from the 600 expected of a newly created user file, so a write that
        // reset the mode would be noticed.
        const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
        fs::permissions(user / "test.ini", shared);
        // The program folder has no test.ini and now takes none, which sends the lookup to the
        // user's file.
        fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
        const std::string file = ConfFileIn(QString::fromStdString(program.string()), QString::fromStdString(user.string()));
        TINIFile_2(file).WriteString("saved", "REM", "here");
        QCOMPARE(fs::status(file).permissions() & fs::perms::all, shared);
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }

    void theDialogTellsWhereTheFileIs()
    {
        TestBench bench;
        // Filled by the handler and compared after the trigger, so it stays empty and fails the
        // last check if the handler did not run.
        QString tip;
        whenShown([&](TfConf& dialog) {
            tip = dialog.ComboBox_ConfName->toolTip();
            QCOMPARE(dialog.MemoREM->toolTip(), tip);
            QCOMPARE(dialog.accessibleDescription(), tip);
            dialog.reject();
        });
        Form1->mmConfLoad->trigger();
        QCOMPARE(tip, "Файл конфигураций: " + QString::fromStdString(ConfFileName()));
    }

    void saveUnderANewNameWritesTheElevenKeys()
    {
        TestBench bench;
        // These three ticks are the only changes to the form; the other values in demoSection are
        // those of a fresh bench.
        Form1->CBox_PositiveOnly->setChecked(true);
        Form1->CBox_Gran->setChecked(true);
        Form1->CBox_RangeOut->setChecked(true);
        saveAs("demo", "first try");
        QCOMPARE(fConf->windowTitle(), "Запись конфигурации");
        QCOMPARE(readBytes(ConfFileName()), demoSection);
        QVERIFY(bench.messages.empty());

        // The next showing lists it, selects it and shows its remark.
        whenShown([](TfConf& dialog) {
            QCOMPARE(dialog.ComboBox_ConfName->count(), 1);
            QCOMPARE(dialog.ComboBox_ConfName->currentText(), "demo");
            QCOMPARE(dialog.MemoREM->toPlainText(), "first try");
            dialog.close();
        });
        ConfLoad();
    }

    void saveUnderAnExistingNameReplacesOnlyItsKeys()
    {
        TestBench bench;
        // The bare LF line ends, the comment, the spaces around "=" and the key Extra must all
        // survive. VGran and REM are replaced where they stand, and the nine keys the section
        // lacks follow its last key, ahead of the blank line before "[last]".
        writeBytes(ConfFileName(), "; hand-made\n[first]\nVGran = 5\n\n[demo]\nExtra=keep me\nVGran=1\nREM=old\n\n"
                                   "[last]\nx=1\n");
        Form1->Edit_VGran->setText("250");
        saveAs("demo", "new");
        QCOMPARE(readBytes(ConfFileName()),
                 "; hand-made\n[first]\nVGran = 5\n\n[demo]\nExtra=keep me\nVGran=250\nREM=new\nIntOnly=0\n"
                 "PositiveOnly=0\nNotExp=0\nGranControl=0\nHGran=-1000\nGranColor=255\nCBox_RangeOut=0\n"
                 "Edit2_VGran=3000\nEdit2_HGran=-500\n\n[last]\nx=1\n");
    }

    void okAtOnceOverwritesTheFirstConfiguration()
    {
        TestBench bench;
        writeBytes(ConfFileName(), "[one]\r\nREM=kept remark\r\nIntOnly=1\r\n[two]\r\nREM=other\r\n");
        // Nothing is typed: the dialog opens on the first section with its remark, so OK writes to
        // "one" and stores the same remark again. IntOnly goes from 1 to 0 because a fresh form
        // has that box unticked.
        whenShown([](TfConf& dialog) {
            QCOMPARE(dialog.MemoREM->toPlainText(), "kept remark");
            pressOk(dialog);
        });
        ConfSave();
        TINIFile_2 ini(ConfFileName());
        QCOMPARE(QString::fromStdString(ini.ReadString("one", "IntOnly", "")), "0");
        QCOMPARE(QString::fromStdString(ini.ReadString("one", "REM", "")), "kept remark");
        // The default "none" comes back only if the key is absent, which shows that the second
        // section gained no keys.
        QCOMPARE(QString::fromStdString(ini.ReadString("two", "IntOnly", "none")), "none");
    }

    void pickingFromTheListShowsThatRemarkTypingDoesNot()
    {
        TestBench bench;
        writeBytes(ConfFileName(), "[one]\r\nREM=first\r\n[two]\r\nREM=second\r\n");
        whenShown([](TfConf& dialog) {
            dialog.MemoREM->setPlainText("typed by the user");
            dialog.ComboBox_ConfName->setEditText("two");
            QCOMPARE(dialog.MemoREM->toPlainText(), "typed by the user");
            // Returns to the first entry, so that Down moves from index 0 to 1 and the remark
            // changes through a real pick from the list.
            dialog.ComboBox_ConfName->setCurrentIndex(0);
            QTest::keyClick(dialog.ComboBox_ConfName, Qt::Key_Down);
            QCOMPARE(dialog.ComboBox_ConfName->currentText(), "two");
            QCOMPARE(dialog.MemoREM->toPlainText(), "second");
            dialog.close();
        });
        ConfSave();
        // Zero is QDialog::Rejected, the result of closing without OK.
        QCOMPARE(fConf->result(), 0);
        QCOMPARE(readBytes(ConfFileName()), "[one]\r\nREM=first\r\n[two]\r\nREM=second\r\n");
    }

    void onlyOkCloses()
    {
        TestBench bench;
        whenShown([](TfConf& dialog) {
            dialog.ComboBox_ConfName->setEditText("x");
            // A QDialog normally closes on Escape, and Return normally presses a default button.
            // Both keys are sent here, and the dialog must still be open afterwards.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::keyClick(dialog.ComboBox_ConfName, Qt::Key_Return);
            QVERIFY(dialog.isVisible());
            dialog.close(); // the close box: not OK, nothing written
        });
        ConfSave();
        // A name had been entered, so a Return taken as OK would have left a file behind.
        QVERIFY(!fs::exists(ConfFileName()));
    }

    void load_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("intOnly");
        QTest::addColumn<bool>("positiveOnly");
        QTest::addColumn<QString>("vgran");
        QTest::addColumn<int>("colour");
        QTest::addColumn<double>("appliedVGran");
        // Before the load: IntOnly ticked, PositiveOnly not, VGran "77", colour blue (not applied).
        QTest::newRow("Boolean 2 ticks, 0 unticks")
            << "IntOnly=0\r\nPositiveOnly=2\r\n" << false << true << "77" << clBlue.value() << 77.0;
        // Neither value reads as a number, so both boxes keep their earlier state: IntOnly ticked,
        // PositiveOnly not.
        QTest::newRow("yes and empty leave the boxes")
            << "IntOnly=yes\r\nPositiveOnly=\r\n" << true << false << "77" << clBlue.value() << 77.0;
        QTest::newRow("hexadecimal colour") << "GranColor=0xFF\r\n" << true << false << "77" << clRed.value() << 77.0;
        QTest::newRow("bad colour") << "GranColor=red\r\n" << true << false << "77" << clBlue.value() << 77.0;
        QTest::newRow("only a remark") << "REM=nothing else\r\n" << true << false << "77" << clBlue.value() << 77.0;
        // The field is emptied but no bound is applied, so Digbox1 keeps the 5 it was given before
        // the load, not the 77 that stood in the field.
        QTest::newRow("empty bound") << "VGran=\r\n" << true << false << "" << clBlue.value() << 5.0;
        // The field keeps the comma as written, while the applied value is the number 1.5.
        QTest::newRow("bound kept as text") << "VGran=1,5\r\n" << true << false << "1,5" << clBlue.value() << 1.5;
    }

    void load()
    {
        QFETCH(QString, section);
        QFETCH(bool, intOnly);
        QFETCH(bool, positiveOnly);
        QFETCH(QString, vgran);
        QFETCH(int, colour);
        QFETCH(double, appliedVGran);
        TestBench bench;
        writeBytes(ConfFileName(), "[c]\r\n" + section.toStdString());
        Form1->CBox_IntOnly->setChecked(true);
        Form1->Edit_VGran->setText("77");
        Form1->ButColor->SetFontColor(clBlue);
        // Differs from the 77 in the field, so the result tells a bound that was applied from one
        // that was left alone.
        Digbox1->SetVGran(5);
        loadName("c");
        QCOMPARE(fConf->windowTitle(), "Чтение конфигурации");
        QCOMPARE(Form1->CBox_IntOnly->isChecked(), intOnly);
        QCOMPARE(Form1->CBox_PositiveOnly->isChecked(), positiveOnly);
        QCOMPARE(Form1->Edit_VGran->text(), vgran);
        QCOMPARE(Form1->ButColor->FontColor(), TColor(colour));
        QCOMPARE(Form1->ButColor->text(), "clRed"); // the caption stays as it was
        // Then the panel is applied, as "Применить" does.
        QCOMPARE(Digbox1->IntOnly(), intOnly);
        QCOMPARE(Digbox1->VGran(), appliedVGran);
        QCOMPARE(Digbox1->GranColor(), TColor(colour));
        QVERIFY(bench.messages.empty());
    }

    void editingTheRemarkWhileLoadingWritesNothing()
    {
        TestBench bench;
        const std::string file = "[c]\r\nREM=as saved\r\nIntOnly=1\r\n";
        writeBytes(ConfFileName(), file);
        whenShown([](TfConf& dialog) {
            dialog.MemoREM->setPlainText("changed while loading");
            pressOk(dialog);
        });
        Form1->mmConfLoad->trigger();
        QCOMPARE(readBytes(ConfFileName()), file);
        // Shows that OK did load the section, so the unchanged file is not just the result of a
        // dialog that did nothing.
        QVERIFY(Form1->CBox_IntOnly->isChecked());
    }

    void loadOfABadBoundShowsTheError()
    {
        TestBench bench;
        // IntOnly stands after the bad bound in the file and is still applied, so the order of
        // lines in the section does not decide what takes effect before the error.
        writeBytes(ConfFileName(), "[c]\r\nVGran=abc\r\nIntOnly=1\r\n");
        loadName("c");
        QCOMPARE(Form1->Edit_VGran->text(), "abc");
        QVERIFY(Digbox1->IntOnly()); // applied up to the bad bound
        QCOMPARE(bench.messageTexts(), QStringList{"'abc' is not a valid floating point value."});
    }

    void loadWithoutAFileStillApplies()
    {
        TestBench bench;
        whenShown([](TfConf& dialog) {
            QCOMPARE(dialog.ComboBox_ConfName->count(), 0);
            QCOMPARE(dialog.ComboBox_ConfName->currentText(), "");
            QCOMPARE(dialog.MemoREM->toPlainText(), "");
            pressOk(dialog);
        });
        ConfLoad();
        // With no section to read, the form keeps its values, and 1000 is the VGran of a fresh
        // form, as in demoSection.
        QCOMPARE(Digbox1->VGran(), 1000.0);
        QVERIFY(!fs::exists(ConfFileName()));
    }

    void savedConfigurationLoadsIntoANewRun()
    {
        {
            // This bench is destroyed at the end of the block, before the next one is built, so
            // the values checked later have to come from the file.
            TestBench bench;
            Form1->CBox_IntOnly->setChecked(true);
            Form1->CBox_NotExp->setChecked(true);
            Form1->Edit_VGran->setText(" 12,5");
            Form1->Edit_HGran->setText("-3");
            // An empty bound must come back empty instead of falling back to the 3000 of a fresh
            // form.
            Form1->Edit2_VGran->setText("");
            // Colours are saved in decimal, so this one is written as 16744448.
            Form1->ButColor->SetFontColor(TColor(0x00FF8000));
            Form1->CBox_RangeOut->setChecked(true);
            saveAs("  spaced name ", "line one\nline two");
        }
        TestBench bench;
        // The file holds the trimmed name, so the lookup has to find the section even when the
        // outer spaces are typed again.
        loadName("  spaced name ");
        QVERIFY(Form1->CBox_IntOnly->isChecked());
        QVERIFY(Form1->CBox_NotExp->isChecked());
        QVERIFY(!Form1->CBox_PositiveOnly->isChecked());
        QVERIFY(Form1->CBox_RangeOut->isChecked());
        QCOMPARE(Form1->Edit_VGran->text(), " 12,5");
        QCOMPARE(Form1->Edit_HGran->text(), "-3");
        QCOMPARE(Form1->Edit2_VGran->text(), "");
        QCOMPARE(Form1->ButColor->FontColor(), TColor(0x00FF8000));
        QCOMPARE(Digbox1->VGran(), 12.5);
        QCOMPARE(Digbox1->GranColor(), TColor(0x00FF8000));
        whenShown([](TfConf& dialog) {
            QCOMPARE(dialog.ComboBox_ConfName->currentText(), "spaced name"); // the file trims names
            QCOMPARE(dialog.MemoREM->toPlainText(), "line one\nline two");
            dialog.close();
        });
        ConfLoad();
    }

    void hostileRemarkCreatesNothing()
    {
        TestBench bench;
        // IntOnly=0 is the value to watch: the remark saved next contains a "[demo]" line followed
        // by IntOnly=1, which would change it if the text were written unescaped.
        writeBytes(ConfFileName(), "[demo]\r\nIntOnly=0\r\n");
        saveAs("other", "[demo]\nIntOnly=1\n\n[x]\ny=2");
        TINIFile_2 ini(ConfFileName());
        QVERIFY(ini.ReadSections() == (std::vector<std::string>{"demo", "other"}));
        QCOMPARE(QString::fromStdString(ini.ReadString("demo", "IntOnly", "")), "0");
        // The whole text comes back as the remark of "other". The LF breaks entered in the memo
        // are CRLF when read from the file.
        QCOMPARE(QString::fromStdString(ini.ReadString("other", "REM", "")), "[demo]\r\nIntOnly=1\r\n\r\n[x]\r\ny=2");
        QCOMPARE(QString::fromStdString(ini.ReadString("x", "y", "none")), "none");
    }

    void refusedNameWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        // A section header takes up a single line, so a name with a break in it cannot be stored.
        QTest::newRow("line break") << "a\nb";
    }

    void refusedNameWritesNothing()
    {
        QFETCH(QString, name);
        TestBench bench;
        writeBytes(ConfFileName(), "[demo]\r\nIntOnly=0\r\n");
        saveAs(name, "remark");
        QCOMPARE(readBytes(ConfFileName()), "[demo]\r\nIntOnly=0\r\n");
        QCOMPARE(bench.messages.size(), 1u);
        // Only the start of the message is compared; the reason after the colon is left open.
        QVERIFY(bench.messages[0].text.startsWith("Unable to write to " + QString::fromStdString(ConfFileName()) + ": "));
    }

    void tabInTheRemarkMovesOnToOk()
    {
        TestBench bench;
        bool movedOn = false;
        QString remark;
        whenShown([&](TfConf& dialog) {
            dialog.MemoREM->setFocus();
            QTest::keyClick(dialog.MemoREM, Qt::Key_Tab);
            // focusWidget() gives the child that holds the focus within the dialog, whether or not
            // its window is active.
            movedOn = dialog.focusWidget() == dialog.Button1;
            // There is no file, so the memo starts empty, and an empty text here means that Tab
            // was not inserted as a character.
            remark = dialog.MemoREM->toPlainText();
            pressOk(dialog);
        });
        Form1->mmConfSave->trigger();
        QVERIFY(movedOn);
        QCOMPARE(remark, "");
    }

    void nameWithBracketsSavesAndLoads()
    {
        TestBench bench;
        Form1->Edit_VGran->setText("77");
        saveAs("Test [2]", "");
        // The name itself ends in a bracket, so a header read only up to its first closing bracket
        // would give "Test [2".
        QVERIFY(TINIFile_2(ConfFileName()).ReadSections() == std::vector<std::string>{"Test [2]"});
        // Changed after the save, so that the 77 checked below can only come from the load.
        Form1->Edit_VGran->setText("1");
        loadName("Test [2]");
        QCOMPARE(Form1->Edit_VGran->text(), "77");
        QVERIFY(bench.messages.empty());
    }

    void saveIsWholeOrNothing()
    {
        TestBench bench;
        // A code page 1251 file has no character for the remark's last word: the ten keys before
        // it are not written either.
        const std::string legacy = "[\xCE\xEF\xFB\xF2]\r\nIntOnly=1\r\n";
        writeBytes(ConfFileName(), legacy);
        // REM is the last of the eleven keys, so a save that wrote key by key would fail only
        // after the others had reached the file.
        saveAs("demo", "проба 中");
        QCOMPARE(readBytes(ConfFileName()), legacy);
        // One message for the whole save, not one for each key.
        QCOMPARE(bench.messages.size(), 1u);
    }

    void failedWriteShowsTheMessageAndKeepsTheFile()
    {
        TestBench bench;
        const std::string old = "[demo]\r\nIntOnly=0\r\n";
        writeBytes(ConfFileName(), old);
        // Replaces the whole mode, leaving the file readable, so the dialog can still list its
        // section, but not writable.
        fs::permissions(ConfFileName(), fs::perms::owner_read);
        saveAs("demo", "");
        QCOMPARE(readBytes(ConfFileName()), old);
        QCOMPARE(bench.messageTexts(),
                 QStringList{"Unable to write to " + QString::fromStdString(ConfFileName()) + ": permission denied."});

        // A folder that takes no new file: no file appears.
        fs::permissions(ConfFileName(), fs::perms::owner_write, fs::perm_options::add);
        fs::remove(ConfFileName());
        // Has to follow the removal, which needs a writable folder itself. cleanup() gives the
        // owner write permission back.
        fs::permissions(fs::path(ConfFileName()).parent_path(), fs::perms::owner_write | fs::perms::group_write |
                                                                    fs::perms::others_write,
                        fs::perm_options::remove);
        // Drops the message of the first save, so the count below belongs to the second one alone.
        bench.messages.clear();
        saveAs("demo", "");
        QVERIFY(!fs::exists(ConfFileName()));
        QCOMPARE(bench.messages.size(), 1u);
    }

private:
    // As a member it outlives every test function, and its destructor deletes the folder with
    // whatever is left in it.
    QTemporaryDir m_folder;
};

QTEST_MAIN(tst_TfConf)
#include "ufConf_test.moc"
