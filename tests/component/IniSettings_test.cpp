// SPDX-License-Identifier: MIT
#include <Digbox/component/IniSettings.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QPoint>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

#include <set>

#ifdef Q_OS_LINUX
#include <atomic>
#include <csignal>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Digbox;

namespace {

// Reads the raw bytes, with no text mode, so that comparisons also cover line endings and the
// byte-order mark. A file that can't be opened gives an empty array, the same as an empty file.
QByteArray get(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Replaces the whole file. The checks inside return from this helper alone, so after a failed
// write the calling test still runs on. The file is flushed and closed when the helper ends,
// before a QSettings opens it.
void put(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

// QSettings keeps what it read of a file while its size and time stay the same, whatever the
// format; a file that the other format is to read gets a name of its own.
QString copyOf(const QString& file, const QString& name)
{
    const QString copy = file + QLatin1Char('.') + name;
    // QFile::copy() does not overwrite, and data rows reuse the same names, so without this a copy
    // from an earlier row would be read instead.
    QFile::remove(copy);
    QFile::copy(file, copy);
    return copy;
}

// A hand-edited file: comments, blank lines, unsorted sections and keys, "#" in values, a float
// written with ",", Cyrillic, and a UTF-8 byte-order mark.
const QByteArray handEdited = "\xEF\xBB\xBF; settings of the bench\r\n"
                              "version = 3\r\n"
                              "\r\n"
                              "[zeta]\r\n"
                              "; the last experiment\r\n"
                              "VGran = 1,5\r\n"
                              "colour=#FF8000 ; not a comment\r\n"
                              "\r\n"
                              "[Опыт]\r\n"
                              "REM = первая проба\r\n"
                              "  IntOnly=1\r\n"
                              "[alpha]\r\n"
                              "b=2\r\n"
                              "a=1\r\n";

} // namespace

// Tests of the format that iniSettingsFormat() gives to QSettings. The usual path is to put known
// bytes into a file of the test's own, change keys through QSettings, sync, and compare the file
// byte for byte, since comments, spacing and order must survive as well as the values. Other tests
// read back through a second QSettings, or through Qt's IniFormat.
class tst_IniSettings : public QObject {
    Q_OBJECT

private:
    // Holds the files of all tests here and deletes them with the test object. Tests share the
    // folder, so each picks its own file names.
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Two calls must name the same format. If each call registered a new one, settings opened
        // through different calls would not share a format or the path set for it.
        QCOMPARE(iniSettingsFormat(), iniSettingsFormat());
    }

    void readsAHandEditedFileAndChangesOneLine()
    {
        const QString file = path("hand.ini");
        put(file, handEdited);
        QSettings settings(file, iniSettingsFormat());
        QCOMPARE(settings.value("version").toString(), QString("3"));
        // The file says "1,5", yet the value converts to the number 1.5.
        QCOMPARE(settings.value("zeta/VGran").toDouble(), 1.5);
        // The value runs to the end of the line: neither "#" nor a later ";" starts a comment
        // there.
        QCOMPARE(settings.value("zeta/colour").toString(), QString("#FF8000 ; not a comment"));
        QCOMPARE(settings.value("Опыт/REM").toString(), QString("первая проба"));
        QCOMPARE(settings.value("Опыт/IntOnly").toInt(), 1);
        // Groups and keys come back sorted, although the file has zeta first and b before a.
        QCOMPARE(settings.childGroups(), (QStringList{"alpha", "zeta", "Опыт"}));
        settings.beginGroup("alpha");
        QCOMPARE(settings.childKeys(), (QStringList{"a", "b"}));
        settings.endGroup();

        settings.setValue("Опыт/REM", "вторая");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        // The expectation is the input with a single value replaced, so a lost byte-order mark, a
        // changed line ending or a respaced "=" elsewhere would fail the test.
        QByteArray expected = handEdited;
        expected.replace("REM = первая проба", "REM = вторая");
        QCOMPARE(get(file), expected);
    }

    void removeTakesTheLinesOfWhatGoes()
    {
        const QString file = path("remove.ini");
        put(file, handEdited);
        QSettings settings(file, iniSettingsFormat());
        settings.remove("alpha/b");
        settings.sync();
        QByteArray expected = handEdited;
        expected.replace("b=2\r\n", "");
        QCOMPARE(get(file), expected);

        // The header goes with the last key; the comment keeps [zeta] and its own line.
        settings.remove("alpha");
        settings.remove("zeta");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        // With b already gone, removing a empties [alpha], and its header goes too. [zeta] loses
        // VGran and colour but still has its comment, so header, comment and the blank line after
        // them stay.
        QCOMPARE(get(file), QByteArray("\xEF\xBB\xBF; settings of the bench\r\nversion = 3\r\n\r\n[zeta]\r\n"
                                       "; the last experiment\r\n\r\n[Опыт]\r\nREM = первая проба\r\n  IntOnly=1\r\n"));
    }

    void arraysRoundTrip()
    {
        const QString file = path("array.ini");
        // The last item has a comma, which must come back as part of one text and not split it.
        const QStringList items{"first", "второй", "third, with a comma"};
        {
            QSettings settings(file, iniSettingsFormat());
            // No size is given, so endArray() stores the highest index used plus one: index 2
            // gives 3, which beginReadArray() returns below.
            settings.beginWriteArray("list");
            for (int i = 0; i < items.size(); ++i) {
                settings.setArrayIndex(i);
                settings.setValue("name", items[i]);
            }
            settings.endArray();
        }
        QSettings settings(file, iniSettingsFormat());
        QCOMPARE(settings.beginReadArray("list"), items.size());
        for (int i = 0; i < items.size(); ++i) {
            settings.setArrayIndex(i);
            QCOMPARE(settings.value("name").toString(), items[i]);
        }
        settings.endArray();
    }

    // Each row gives a value, what it must read back as, and whether each format can read the file
    // that the other wrote.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");          // as the value reads back, in its type
        QTest::addColumn<bool>("iniFormatReadsOurs");
        QTest::addColumn<bool>("weReadIniFormats");
        const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15, 16), QTimeZone::utc());
        // The length is explicit because the array starts with a zero byte, which would otherwise
        // end it at once. The nine bytes also include a separator, a line break and a quote.
        const QByteArray binary("\0\x01\xFF,a;b\n\"", 9);
        // An item with a comma inside must stay one item, and the empty item at the end must not
        // be dropped.
        const QVariant list = QStringList{"a", "b c", "d, e", ""};
        QTest::newRow("text") << QVariant("plain text") << QVariant("plain text") << true << true;
        QTest::newRow("Cyrillic with a comma") << QVariant("Привет, мир") << QVariant("Привет, мир") << true << true;
        QTest::newRow("semicolon") << QVariant("a;b") << QVariant("a;b") << true << true;
        QTest::newRow("blanks at the ends") << QVariant("  x ") << QVariant("  x ") << true << true;
        QTest::newRow("starts with @") << QVariant("@x, y\\z") << QVariant("@x, y\\z") << true << true;
        // Our layer's notation for line breaks, and a backslash that is itself: IniFormat escapes.
        QTest::newRow("line breaks") << QVariant("a\r\nb") << QVariant("a\r\nb") << false << false;
        QTest::newRow("backslash") << QVariant("C:\\new") << QVariant("C:\\new") << false << false;
        QTest::newRow("int") << QVariant(-42) << QVariant(-42) << true << true;
        // The greatest unsigned 64-bit number, which would be lost if it passed through a signed
        // integer or a double.
        QTest::newRow("qulonglong") << QVariant(18446744073709551615ull) << QVariant(18446744073709551615ull) << true
                                    << true;
        QTest::newRow("double") << QVariant(0.1) << QVariant(0.1) << true << true;
        QTest::newRow("double, large") << QVariant(1.7976931348623157e308) << QVariant(1.7976931348623157e308) << true
                                       << true;
        QTest::newRow("float") << QVariant(0.1f) << QVariant(0.1f) << true << true;
        QTest::newRow("bool") << QVariant(true) << QVariant(true) << true << true;
        QTest::newRow("string list") << list << list << true << true;
        QTest::newRow("byte array") << QVariant(binary) << QVariant(binary) << true << true;
        QTest::newRow("rect") << QVariant(QRect(1, -2, 30, 40)) << QVariant(QRect(1, -2, 30, 40)) << true << true;
        QTest::newRow("size") << QVariant(QSize(3, 4)) << QVariant(QSize(3, 4)) << true << true;
        QTest::newRow("point") << QVariant(QPoint(-5, 6)) << QVariant(QPoint(-5, 6)) << true << true;
        QTest::newRow("date and time") << QVariant(when) << QVariant(when) << true << true;
        // A list of variants reads back, in either format, as the texts of its items.
        QTest::newRow("variant list") << QVariant(QVariantList{1, "x", 2.5}) << QVariant(QStringList{"1", "x", "2.5"})
                                      << true << true;
    }

    // Writes the value once in each format, then reads our file with our format and, where the row
    // allows it, each file with the other format.
    void valuesRoundTrip()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        QFETCH(bool, iniFormatReadsOurs);
        QFETCH(bool, weReadIniFormats);
        const auto check = [&](const QString& file, QSettings::Format format) {
            QVariant read = QSettings(file, format).value("group/key");
            // A file holds text, so the value is first converted to the expected type. QCOMPARE
            // then compares type and content, and a text that can't be converted fails here with
            // the text shown.
            QVERIFY2(read.convert(expected.metaType()), qPrintable(read.toString()));
            QCOMPARE(read, expected);
        };
        const QString ours = path("ours.ini");
        const QString theirs = path("theirs.ini");
        // Each row starts without files, so that nothing of the previous row's value or layout can
        // affect it.
        QFile::remove(ours);
        QFile::remove(theirs);
        for (const auto& [file, format] : {std::pair{ours, iniSettingsFormat()}, std::pair{theirs, QSettings::IniFormat}}) {
            QSettings settings(file, format);
            settings.setValue("group/key", written);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        check(ours, iniSettingsFormat());
        if (iniFormatReadsOurs)
            check(copyOf(ours, "for IniFormat"), QSettings::IniFormat);
        if (weReadIniFormats)
            check(copyOf(theirs, "for us"), iniSettingsFormat());
    }

    void commaNumber_data()
    {
        // The C locale writes decimals with a point, the other two with a comma. The same
        // expectations hold for all three, so reading and writing must not depend on the default
        // locale.
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("Russian") << "ru_RU";
        QTest::newRow("German") << "de_DE";
    }

    void commaNumber()
    {
        QFETCH(QString, locale);
        // A default-constructed QLocale takes the current default, which is put back at the end
        // for the tests that follow.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString file = path("comma.ini");
        put(file, "[S]\nf=1,5\ng = -2,75E3\nh=1.5\ntext=a, b\n");
        {
            QSettings settings(file, iniSettingsFormat());
            // One stored text serves several conversions: as a number it is 1.5, as text "1,5",
            // and as a list the two items "1" and "5". The conversion the caller asks for decides.
            const QVariant f = settings.value("S/f");
            QCOMPARE(f.toDouble(), 1.5);
            QCOMPARE(f.toString(), QString("1,5"));
            QCOMPARE(f.toStringList(), (QStringList{"1", "5"})); // as IniFormat splits it
            // Compared with Qt's own conversion of 1.5, so that a comma number rounds just as a
            // double does.
            QCOMPARE(f.toInt(), QVariant(1.5).toInt());
            // The comma also works with a sign and an exponent: -2,75E3 is -2.75 times 1000.
            QCOMPARE(settings.value("S/g").toDouble(), -2750.0);
            QCOMPARE(settings.value("S/h").toDouble(), 1.5);
            const QVariant text = settings.value("S/text");
            QCOMPARE(text.toString(), QString("a, b"));
            QCOMPARE(text.toStringList(), (QStringList{"a", "b"}));
            QCOMPARE(text.toList(), (QVariantList{"a", "b"}));
            bool ok = true;
            text.toDouble(&ok);
            QVERIFY(!ok);

            settings.setValue("S/new", 1);
            settings.sync();
            QCOMPARE(get(file), QByteArray("[S]\nf=1,5\ng = -2,75E3\nh=1.5\ntext=a, b\nnew=1\n")); // untouched

            // Each key keeps its own separator: f held "1,5" and becomes "0,25", while h held
            // "1.5" and becomes "0.25".
            settings.setValue("S/f", 0.25);
            settings.setValue("S/h", 0.25);
            settings.sync();
        }
        QCOMPARE(get(file), QByteArray("[S]\nf=0,25\ng = -2,75E3\nh=0.25\ntext=a, b\nnew=1\n"));
        QCOMPARE(QSettings(file, iniSettingsFormat()).value("S/f").toDouble(), 0.25);
        {
            // A whole number, or one in powers of ten, keeps the key's ",", so that it stays a
            // comma number for the next write too.
            QSettings settings(file, iniSettingsFormat());
            settings.setValue("S/f", 3.0);
            // 1e21 has no fraction to carry the comma, so it is written as "1,0E21", just as 3.0
            // becomes "3,0".
            settings.setValue("S/g", 1e21);
            settings.sync();
        }
        QCOMPARE(get(file), QByteArray("[S]\nf=3,0\ng = 1,0E21\nh=0.25\ntext=a, b\nnew=1\n"));
        {
            QSettings settings(file, iniSettingsFormat());
            // Shows what that ",0" is for: f still counts as a comma number, so 2.5 is written as
            // "2,5".
            settings.setValue("S/f", 2.5);
            settings.sync();
        }
        QCOMPARE(get(file), QByteArray("[S]\nf=2,5\ng = 1,0E21\nh=0.25\ntext=a, b\nnew=1\n"));
        QLocale::setDefault(before);
    }

    void namesAsQSettingsAndIniFormatSpellThem()
    {
        const QString file = path("names.ini");
        // Names that need translating: keys before any header and those in [General] both belong
        // to the root, [%General] is the group General, "\" stands for "/", and %20 and %U0439 are
        // a space and "й". Of the two top keys, the first one counts.
        put(file, "top=1\n[General]\ngen=2\ntop=hidden by the first\n[%General]\nk=3\n[a]\nb\\c=4\n"
                  "[my%20group]\nkey%U0439=5\n[Case]\nKey=6\n");
        QSettings settings(file, iniSettingsFormat());
        QCOMPARE(settings.value("top").toString(), QString("1"));
        QCOMPARE(settings.value("gen").toString(), QString("2"));
        QCOMPARE(settings.value("General/k").toString(), QString("3"));
        QCOMPARE(settings.value("a/b/c").toString(), QString("4"));
        QCOMPARE(settings.value("my group/keyй").toString(), QString("5"));
        QCOMPARE(settings.value("Case/Key").toString(), QString("6"));
        // top occurs twice in the file but is listed once, beside gen from [General].
        QCOMPARE(settings.childKeys(), (QStringList{"gen", "top"}));

        settings.setValue("gen", 20);       // where it stands, in [General]
        settings.setValue("new", 7);        // before the first header
        settings.setValue("case/KEY", 60);  // the line found under any case, the file's spelling kept
        settings.setValue("a/x/y", 8);      // the group's section, "/" as "\"
        settings.setValue("General/m", 9);  // the group General as IniFormat names it
        settings.setValue("new group/ключ", 10);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        const QByteArray written = get(file);
        QCOMPARE(written, QByteArray("top=1\nnew=7\n[General]\ngen=20\ntop=hidden by the first\n[%General]\nk=3\nm=9\n"
                                     "[a]\nb\\c=4\nx\\y=8\n[my%20group]\nkey%U0439=5\n[Case]\nKey=60\n"
                                     "[new%20group]\nключ=10\n"));
        // Keys written in our spelling must mean the same to Qt's own format, including the
        // unescaped Cyrillic key name.
        QSettings iniFormat(copyOf(file, "for IniFormat"), QSettings::IniFormat);
        for (const char* key : {"new", "a/x/y", "General/m", "new group/ключ", "my group/keyй"})
            QCOMPARE(iniFormat.value(key), QSettings(file, iniSettingsFormat()).value(key));
    }

    // QSettings keeps the key it read and the program's spelling of it in another case as two
    // keys; the file has one line, and it holds what the program wrote, write after write.
    void aKeyInAnotherCaseIsTheSameLine()
    {
        const QString file = path("case.ini");
        put(file, "[s]\nkey=1\n");
        QSettings settings(file, iniSettingsFormat());
        // The second round runs on the same object, after its first sync, when both spellings may
        // be in its memory. The line must take the new value and keep the file's spelling "key".
        for (const int value : {5, 7}) {
            settings.setValue("s/Key", value);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
            QCOMPARE(get(file), "[s]\nkey=" + QByteArray::number(value) + "\n");
        }
    }

    // A later key that QSettings names as an earlier one goes with it: removed, it does not come
    // back at the next read.
    void removingAKeyTakesWhatItHid_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("left");
        // Both lines are the key "a" to QSettings. Removing only a=1 would uncover a=2; b keeps
        // the [General] header alive.
        QTest::newRow("[General] behind the top") << QByteArray("a=1\n[General]\na=2\nb=3\n") << "a"
                                                  << QByteArray("[General]\nb=3\n");
        // x\y in [s] and y in [s\x] both spell s/x/y. Both sections end up empty, so their headers
        // go and nothing is left.
        QTest::newRow("a section named with \\") << QByteArray("[s]\nx\\y=1\n[s\\x]\ny=2\n") << "s/x/y"
                                                  << QByteArray("");
        // %41 is the escape for "A", so the second line is the same key under another spelling.
        QTest::newRow("an escaped name") << QByteArray("[s]\nA=1\n%41=2\nB=3\n") << "s/A"
                                         << QByteArray("[s]\nB=3\n");
    }
    void removingAKeyTakesWhatItHid()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QByteArray, left);
        const QString name = path("hidden.ini");
        put(name, file);
        {
            QSettings settings(name, iniSettingsFormat());
            // Makes sure the key is there first; otherwise its absence at the end would prove
            // nothing.
            QVERIFY(settings.contains(key));
            settings.remove(key);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        QCOMPARE(get(name), left);
        QVERIFY(!QSettings(name, iniSettingsFormat()).contains(key));
    }

    void userScopeAndPermissions()
    {
        // Sends the user scope into the temporary folder, so that the test does not touch the real
        // settings of whoever runs it. It has to come before the settings objects are made.
        QSettings::setPath(iniSettingsFormat(), QSettings::UserScope, path("user"));
        {
            QSettings settings(iniSettingsFormat(), QSettings::UserScope, "Example", "Bench");
            settings.setValue("k", "v");
        }
        const QString file = path("user/Example/Bench.ini");
        // A file that did not exist is created with "\r\n" line endings, while the tests above
        // show that an existing file keeps its own.
        QCOMPARE(get(file), QByteArray("k=v\r\n"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // Read back from the file system instead of assuming the requested bits, since not every
        // platform can store them exactly.
        const QFile::Permissions mode = QFile::permissions(file);
        // The temporary object writes when it is destroyed at the end of this statement, so the
        // file can be checked on the next line.
        QSettings(iniSettingsFormat(), QSettings::UserScope, "Example", "Bench").setValue("k", "w");
        QCOMPARE(get(file), QByteArray("k=w\r\n"));
        QCOMPARE(QFile::permissions(file), mode); // the new file took the old one's bits
    }

    void whatTheFileCannotHoldIsRefusedWhole()
    {
        const QString file = path("cp1251.ini");
        // These bytes are not valid UTF-8, yet the names and values below must still read as
        // Cyrillic.
        const QByteArray legacy("[\xCE\xEF\xFB\xF2]\r\nREM=\xE4\xE0\r\n");
        put(file, legacy);
        QSettings settings(file, iniSettingsFormat());
        QCOMPARE(settings.value("Опыт/REM").toString(), QString("да"));
        settings.setValue("Опыт/REM", "нет");
        // The first change would fit the file's encoding, but this character does not. The sync
        // must then write neither: it reports AccessError and leaves the old bytes as they were.
        settings.setValue("Опыт/other", "中");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::AccessError);
        QCOMPARE(get(file), legacy);
    }

    void badInputReadsAsFarAsItReads()
    {
        QByteArray garbage;
        // 7919 is odd, so each run of 256 steps yields every byte value once; 4096 steps repeat
        // that 16 times, with zero bytes, line breaks, brackets and "=" among them.
        for (int i = 0; i < 4096; ++i)
            garbage += static_cast<char>((i * 7919) % 256);
        // The leading line break ends the last garbage line, so that [S] starts a line of its own
        // and is seen as a header.
        garbage += "\n[S]\nk=v\n";
        const QString file = path("garbage.ini");
        put(file, garbage);
        QSettings settings(file, iniSettingsFormat());
        QCOMPARE(settings.value("S/k").toString(), QString("v"));
        // The result is not used: the call just has to get through whatever keys the garbage
        // produced.
        settings.allKeys();
        settings.setValue("S/k", "w");
        settings.setValue("T/new", "x");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        const QByteArray written = get(file);
        QByteArray expected = garbage;
        expected.replace("k=v", "k=w");
        // The garbage must survive byte for byte with only k changed. The new section comes after
        // it, hence a comparison of the beginning alone.
        QVERIFY(written.startsWith(expected));
        QCOMPARE(QSettings(file, iniSettingsFormat()).value("T/new").toString(), QString("x"));
    }

    void aKilledWriterNeverTearsTheFile();
};

#ifdef Q_OS_LINUX
namespace {

// What the writing process and the test share: how many writes it began and ended.
struct WriterState {
    // Raised before setValue(), while finished is raised after sync(). The two differ by one
    // during a write and are equal between writes, which tells the test where a kill fell.
    std::atomic<long> started{0};
    std::atomic<long> finished{0};
};

} // namespace

// A writer loops setValue and sync on a file of several KB with comments, with values of three
// lengths, so that a write moves everything after the key. It is killed at random moments until
// enough kills came during a write; after each, the file must be one of the whole contents.
void tst_IniSettings::aKilledWriterNeverTearsTheFile()
{
    QByteArray base = "; kept by the kill test\n[S]\nk=a\n";
    for (int i = 0; i < 60; ++i)
        base += "\n; configuration " + QByteArray::number(i) + "\n[c" + QByteArray::number(i) +
                "]\nIntOnly=0\nVGran=1000,5\nREM=remark\n";
    const QStringList values{"a", QString(5000, u'b'), QString(20000, u'c')};
    // The complete file for each value, made by undisturbed writes from the same base. After a
    // kill, the file must equal one of these exactly.
    std::set<QByteArray> whole;
    for (const QString& value : values) {
        const QString sample = path("sample.ini");
        put(sample, base);
        QSettings settings(sample, iniSettingsFormat());
        settings.setValue("S/k", value);
        settings.sync();
        whole.insert(get(sample));
    }
    // Three different contents show that every value really reached the file.
    QCOMPARE(whole.size(), std::size_t(3));

    const QString file = path("killed.ini");
    put(file, base);
    // The mapping has to be shared: after fork() an ordinary variable would be a separate copy,
    // and the test would never see the writer's counts.
    void* memory = ::mmap(nullptr, sizeof(WriterState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    QVERIFY(memory != MAP_FAILED);
    auto* state = new (memory) WriterState;
    QRandomGenerator random(12345);
    constexpr int wanted = 100;
    int kills = 0;
    int landed = 0;
    int torn = 0;
    long writes = 0;
    // Ends after 100 kills during a write, or after 2000 kills in all, so that a machine on which
    // few kills land can't keep the test running forever.
    for (; landed < wanted && kills < 20 * wanted; ++kills) {
        // Resets both counters before each fork. Counts left by the last killed writer would end
        // the wait for the first write at once and could count a kill as landed when it was not.
        new (state) WriterState;
        const pid_t writer = ::fork();
        if (writer == 0) {
            QSettings settings(file, iniSettingsFormat());
            // Seeded with the process id, because each child starts as a copy of the same parent
            // and would otherwise tend to repeat one sequence of values.
            QRandomGenerator pick(static_cast<quint32>(::getpid()));
            // The child never leaves this loop, so it does not run the rest of the test; only the
            // kill ends it.
            for (;;) {
                ++state->started;
                settings.setValue("S/k", values[static_cast<qsizetype>(pick.bounded(3u))]);
                settings.sync();
                ++state->finished;
            }
        }
        // The kill waits for the first write to end (five seconds at most: a writer after a kill
        // first clears the lock file it left) so that it falls among the writes that follow,
        // however long the machine takes to start a process.
        for (int wait = 0; wait < 50000 && state->finished == 0; ++wait)
            ::usleep(100);
        ::usleep(random.bounded(20000u));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        // Read after waitpid(), when the writer is gone and the counters can no longer change.
        landed += state->started != state->finished ? 1 : 0;
        writes += state->finished;
        // A missing or empty file counts as torn too, since get() then returns an empty array,
        // which is not among the whole contents.
        torn += whole.contains(get(file)) ? 0 : 1;
    }
    ::munmap(memory, sizeof(WriterState));
    // Printed before the checks, so the counts are there to explain a failure.
    qInfo("%d of %d kills landed during a write, %ld writes, %d torn files", landed, kills, writes, torn);
    QCOMPARE(landed, wanted); // kills that all came between writes would prove nothing
    QCOMPARE(torn, 0);
    // The last killed writer may have left its lock file; the settings must still open and give
    // one of the three values.
    QVERIFY(values.contains(QSettings(file, iniSettingsFormat()).value("S/k").toString()));
}
#else
void tst_IniSettings::aKilledWriterNeverTearsTheFile()
{
    // Reports the test as skipped on other platforms, so that it does not look as if it had
    // passed.
    QSKIP("fork and kill are Linux's here");
}
#endif

// No application object is needed: the tests name their files or scope themselves and rely on
// sync() or the destructor to write, not on an event loop.
QTEST_APPLESS_MAIN(tst_IniSettings)
#include "IniSettings_test.moc"
