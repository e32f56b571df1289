// SPDX-License-Identifier: MIT
#include <Digbox/inifile/IniFiles.h>

#include <Digbox/runtime/errors.h>

#include "fixture.h"

#include "../runtime/expect_error.h"

using namespace Digbox;


namespace {

namespace fs = std::filesystem;

// Runs TIniFile against real files in a temporary folder. The cases put bytes on disk, call the
// class, and then compare what it reports or the bytes it left behind. Many of them make a new
// object for each call, so a result has to come through the file and not from something an object
// remembers. The later cases cover what a write must preserve: permissions, symbolic links, and
// the whole file when a name or a value is refused.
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
    // To a lookup zx and ZX are the same key, and the first of them is read: 0x1F, which is 31.
    put(path("t.ini"), "[S]\nbig=2147483648\nhex=$FF\nzx=0x1F\nZX=0X1F\ntwo=2\nminus=-1\nyes=yes\nempty=\nzero=0\n");
    TIniFile ini(path("t.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "hex", 7), 255);
    EXPECT_EQ(ini.ReadInteger("S", "zx", 7), 31);
    // 2147483648 is one more than a signed 32-bit integer can hold, so the default comes back,
    // just as for an empty or a missing value.
    EXPECT_EQ(ini.ReadInteger("S", "big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "missing", 7), 7);
    // A boolean is read as a number: 2 and -1 are true and 0 is false whatever the default. Text
    // that is no number, such as "yes", gives the default, hence the two opposite results for it
    // below.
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
    // The line is spelled "k = v" with blanks, but its value is already v, so there is nothing to
    // write.
    TIniFile(path("t.ini")).WriteString("S", "k", "v");
    EXPECT_EQ(fs::last_write_time(path("t.ini")), before);
}

TEST_F(IniFileOnDisk, ReplacesTheFileAndKeepsItsPermissions)
{
    put(path("t.ini"), "[S]\nk=1\n");
#ifndef _WIN32 // POSIX's mode; Windows' attributes and access list: SafeFile_windows_test.cpp
    fs::permissions(path("t.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    TIniFile(path("t.ini")).WriteString("S", "k", "2");
    EXPECT_EQ(get(path("t.ini")), "[S]\nk=2\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(path("t.ini")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // A temporary file left over from the replacement would be counted here as a second entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1); // no leftovers
}

TEST_F(IniFileOnDisk, WritesThroughASymbolicLink)
{
#ifdef _WIN32
    GTEST_SKIP() << "MinGW's C++ library makes no symbolic links, which Windows grants only with a privilege";
#endif
    // The target lies in a folder of its own. Had the write replaced the link itself, link.ini
    // would be a regular file and real/t.ini would still hold k=1.
    fs::create_directory(folder / "real");
    put(path("real/t.ini"), "[S]\nk=1\n");
    fs::create_symlink(folder / "real" / "t.ini", folder / "link.ini");
    TIniFile(path("link.ini")).WriteString("S", "k", "2");
    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    EXPECT_EQ(get(path("real/t.ini")), "[S]\nk=2\n");
}

TEST_F(IniFileOnDisk, RefusedNamesWriteNothing)
{
    const std::string file = path("t.ini");
    put(file, "[S]\nk=1\n");
    // Written as it is, this name would end its own line and open a section [inject] that the
    // caller did not ask for.
    EXPECT_THROW_MSG(TIniFile(file).WriteString("a\r\n[inject]", "z", "1"), EIniFileException,
                     "Unable to write to " + file + ": a section name cannot hold a line break or a NUL character");
    EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "a=b", "1"), EIniFileException,
                     "Unable to write to " + file + ": a key name cannot hold \"=\"");
    // Several keys go in one write: one that cannot be stored keeps the others out too.
    EXPECT_THROW(TIniFile(file).WriteStrings("S", {{"a", "1"}, {"b=c", "2"}}), EIniFileException);
    EXPECT_EQ(get(file), "[S]\nk=1\n");
    // k is replaced where it stands and a is added after it, so the file's order differs from the
    // order of the arguments.
    TIniFile(file).WriteStrings("S", {{"a", "1"}, {"k", "2"}});
    EXPECT_EQ(get(file), "[S]\nk=2\na=1\n");

    // A value is never refused: line breaks are stored so that they create nothing.
    TIniFile(file).WriteString("S", "REM", "line1\r[inject]\rz=1");
    // A lone CR ends a line for the reader, so the value written raw would have opened [inject].
    EXPECT_EQ(TIniFile(file).ReadSections(), std::vector<std::string>{"S"});
    EXPECT_EQ(TIniFile(file).ReadString("S", "REM", ""), "line1\r[inject]\rz=1");
    EXPECT_EQ(TIniFile(file).ReadString("inject", "z", "none"), "none");
}

TEST_F(IniFileOnDisk, LegacyFileRefusesTextItsCodePageLacks)
{
    const std::string file = path("legacy.ini");
    const std::string legacy = data("cp1251_legacy.ini");
    put(file, legacy);
    // Code page 1251 has no such character. The write is refused rather than the file being
    // converted to another encoding.
    EXPECT_THROW(TIniFile(file).WriteString("Опыт", "REM", "中"), EIniFileException);
    EXPECT_EQ(get(file), legacy);
}

} // namespace
