#include "inifile/IniFiles.h"

#include "runtime/errors.h"

#include "fixture.h"

#include "../runtime/expect_error.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class IniFileOnDisk : public TempFolder {};

TEST_F(IniFileOnDisk, MissingFileReadsAsDefaultsAndIsCreatedByAWrite)
{
    TIniFile ini(path("test.ini"));
    EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(fs::exists(path("test.ini"))); // reading touches nothing
    ini.WriteString("S", "K", "V");
    EXPECT_EQ(get(path("test.ini")), "[S]\r\nK=V\r\n");
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "V");
}

TEST_F(IniFileOnDisk, TypedReadsAndWrites)
{
    put(path("t.ini"), "[S]\nbig=2147483648\nhex=$FF\nzx=0x1F\nZX=0X1F\ntwo=2\nminus=-1\nyes=yes\nempty=\nzero=0\n");
    TIniFile ini(path("t.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "hex", 7), 255);
    EXPECT_EQ(ini.ReadInteger("S", "zx", 7), 31);
    EXPECT_EQ(ini.ReadInteger("S", "big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_TRUE(ini.ReadBool("S", "minus", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "yes", true));
    EXPECT_FALSE(ini.ReadBool("S", "yes", false));
    EXPECT_FALSE(ini.ReadBool("S", "empty", false));

    ini.WriteInteger("S", "n", -42);
    ini.WriteBool("S", "b", true);
    ini.WriteBool("S", "c", false);
    EXPECT_EQ(ini.ReadString("S", "n", ""), "-42");
    EXPECT_EQ(ini.ReadString("S", "b", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "c", ""), "0");
}

TEST_F(IniFileOnDisk, SectionListInFileOrderWithDuplicates)
{
    put(path("t.ini"), "[b]\n[a]\n[b]\n");
    EXPECT_EQ(TIniFile(path("t.ini")).ReadSections(), (std::vector<std::string>{"b", "a", "b"}));
}

TEST_F(IniFileOnDisk, WritingTheSameValueLeavesTheFileAlone)
{
    put(path("t.ini"), "[S]\nk = v\n");
    const auto before = fs::last_write_time(path("t.ini"));
    fs::permissions(path("t.ini"), fs::perms::owner_read); // would fail if it were written
    TIniFile(path("t.ini")).WriteString("S", "k", "v");
    EXPECT_EQ(fs::last_write_time(path("t.ini")), before);
}

TEST_F(IniFileOnDisk, ReplacesTheFileAndKeepsItsPermissions)
{
    put(path("t.ini"), "[S]\nk=1\n");
    fs::permissions(path("t.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TIniFile(path("t.ini")).WriteString("S", "k", "2");
    EXPECT_EQ(get(path("t.ini")), "[S]\nk=2\n");
    EXPECT_EQ(fs::status(path("t.ini")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1); // no leftovers
}

TEST_F(IniFileOnDisk, WritesThroughASymbolicLink)
{
    fs::create_directory(folder / "real");
    put(path("real/t.ini"), "[S]\nk=1\n");
    fs::create_symlink(folder / "real" / "t.ini", folder / "link.ini");
    TIniFile(path("link.ini")).WriteString("S", "k", "2");
    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    EXPECT_EQ(get(path("real/t.ini")), "[S]\nk=2\n");
}

TEST_F(IniFileOnDisk, FailuresRaiseAndLeaveTheFileWhole)
{
    const std::string readOnly = path("readonly.ini");
    put(readOnly, "[S]\nk=1\n");
    fs::permissions(readOnly, fs::perms::owner_read);
    EXPECT_THROW_MSG(TIniFile(readOnly).WriteString("S", "k", "2"), EIniFileException, "Unable to write to " + readOnly + ": permission denied");
    EXPECT_EQ(get(readOnly), "[S]\nk=1\n");

    const std::string noFolder = path("missing/test.ini");
    EXPECT_THROW_MSG(TIniFile(noFolder).WriteString("S", "k", "2"), EIniFileException, "Unable to write to " + noFolder + ": no such file or directory");

    fs::create_directory(folder / "locked");
    put(path("locked/old.ini"), "[S]\nk=1\n");
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // A new file in a read-only folder fails; an existing writable one is rewritten in place.
    EXPECT_THROW(TIniFile(path("locked/new.ini")).WriteString("S", "k", "2"), EIniFileException);
    EXPECT_FALSE(fs::exists(path("locked/new.ini")));
    TIniFile(path("locked/old.ini")).WriteString("S", "k", "2");
    EXPECT_EQ(get(path("locked/old.ini")), "[S]\nk=2\n");

    fs::create_directory(folder / "dir.ini");
    EXPECT_THROW(TIniFile(path("dir.ini")).WriteString("S", "k", "2"), EIniFileException);
}

TEST_F(IniFileOnDisk, AFullDiskLeavesTheOldFileWhole)
{
    const std::string file = path("t.ini");
    const std::string old = "[S]\nk=1\n" + std::string(2000, ';') + "\n";
    put(file, old);
    // The file-size limit stands in for a full disk: the new file cannot be written out.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "k", "2"), EIniFileException,
                     "Unable to write to " + file + ": file too large");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(get(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(IniFileOnDisk, RefusedNamesWriteNothing)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=1\n");
    EXPECT_THROW_MSG(TIniFile(file).WriteString("a\r\n[inject]", "z", "1"), EIniFileException,
                     "Unable to write to " + file + ": a section name cannot hold a line break or a NUL character");
    EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "a=b", "1"), EIniFileException,
                     "Unable to write to " + file + ": a key name cannot hold \"=\"");
    EXPECT_EQ(get(file), "[S]\nk=1\n");

    // A value is never refused: line breaks are stored so that they create nothing.
    TIniFile(file).WriteString("S", "REM", "line1\r[inject]\rz=1");
    EXPECT_EQ(TIniFile(file).ReadSections(), std::vector<std::string>{"S"});
    EXPECT_EQ(TIniFile(file).ReadString("S", "REM", ""), "line1\r[inject]\rz=1");
    EXPECT_EQ(TIniFile(file).ReadString("inject", "z", "none"), "none");
}

TEST_F(IniFileOnDisk, LegacyFileRefusesTextItsCodePageLacks)
{
    const std::string file = path("legacy.ini");
    const std::string legacy = data("cp1251_legacy.ini");
    put(file, legacy);
    EXPECT_THROW(TIniFile(file).WriteString("Опыт", "REM", "中"), EIniFileException);
    EXPECT_EQ(get(file), legacy);
}

} // namespace
