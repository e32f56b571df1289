// SPDX-License-Identifier: MIT
// The safe writes' Windows mechanics: the read-only attribute, attributes and access list kept
// across a write, writers in two processes, and a reader that holds the file open meanwhile.
#include <Digbox/inifile/IniFiles.h>

#include <Digbox/runtime/errors.h>

#include "inifile/SafeFile_record.h"

#include "fixture.h"

#include "../runtime/expect_error.h"

#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

using namespace Digbox;

namespace {

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end()); // the test's paths are ASCII
}

// The file's access list in the security descriptor language ("D:P(A;;FA;;;WD)").
std::wstring accessListOf(const std::string& file)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL acl = nullptr;
    if (::GetNamedSecurityInfoW(wide(file).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"(unreadable)";
    wchar_t* text = nullptr;
    std::wstring result;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                               &text, nullptr)) {
        result = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return result;
}

bool setAccessList(const std::string& file, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const bool set = ::SetFileSecurityW(wide(file).c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    ::LocalFree(descriptor);
    return set;
}

// This test program, started again as a writer of count keys named prefix0, prefix1, ...
HANDLE startWriter(const std::string& file, const std::string& prefix, int count)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --writer \"" + wide(file) + L"\" " + wide(prefix) +
                           L" " + std::to_wstring(count);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

class WindowsFile : public TempFolder {};

TEST_F(WindowsFile, TheReadOnlyAttributeRefusesEveryWriteButTheValueItHolds)
{
    const std::string file = path("t.ini");
    put(file, "[S]\r\nk=1\r\n");
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        TIniFile(file).WriteString("S", "k", "2");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const EIniFileException& error) {
        // The system's own English words: "access is denied" on Windows, "access denied" in Wine.
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Unable to write to " + file + ": access", 0), 0u) << message;
    }
    TIniFile(file).WriteString("S", "k", "1"); // the value it holds: nothing to write
    EXPECT_EQ(get(file), "[S]\r\nk=1\r\n");
    EXPECT_TRUE(::GetFileAttributesW(wide(file).c_str()) & FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFile, AttributesAndAccessListStayAcrossAWrite)
{
    const std::string file = path("t.ini");
    put(file, "[S]\r\nk=1\r\n");
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Everyone may do anything, the machine's users may read; nothing inherited.
    ASSERT_TRUE(setAccessList(file, L"D:P(A;;FA;;;WD)(A;;FR;;;BU)"));
    const std::wstring accessList = accessListOf(file);
    TIniFile(file).WriteString("S", "k", "2");
    EXPECT_EQ(get(file), "[S]\r\nk=2\r\n");
    EXPECT_EQ(::GetFileAttributesW(wide(file).c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(accessListOf(file), accessList);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(WindowsFile, TwoWritingProcessesKeepEveryValue)
{
    constexpr int count = 500;
    const std::string file = path("t.ini");
    const HANDLE writers[] = {startWriter(file, "a", count), startWriter(file, "b", count)};
    ASSERT_NE(writers[0], nullptr);
    ASSERT_NE(writers[1], nullptr);
    ASSERT_EQ(::WaitForMultipleObjects(2, writers, TRUE, 600000), WAIT_OBJECT_0);
    for (const HANDLE writer : writers) {
        DWORD exitCode = 1;
        ::GetExitCodeProcess(writer, &exitCode);
        EXPECT_EQ(exitCode, 0u);
        ::CloseHandle(writer);
    }
    int kept = 0;
    const TIniFile ini(file);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < count; ++i)
            kept += ini.ReadString("S", prefix + std::to_string(i), "") == std::to_string(i) ? 1 : 0;
    }
    std::cout << kept << " of " << 2 * count << " values kept\n";
    EXPECT_EQ(kept, 2 * count);
}

TEST_F(WindowsFile, AReaderHoldingTheFileOpenNeitherStopsAWriteNorSeesItHalfDone)
{
    const std::string file = path("t.ini");
    const std::string old = "[S]\r\nk=1\r\n";
    put(file, old);
    // Opened as readers that let others replace the file open it (our own among them).
    const HANDLE reader = ::CreateFileW(wide(file).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    TIniFile(file).WriteString("S", "k", "2");
    std::string seen(64, '\0');
    DWORD got = 0;
    ASSERT_TRUE(::ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr));
    seen.resize(got);
    ::CloseHandle(reader);
    EXPECT_EQ(seen, old); // the file it opened, whole
    EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "2");
}

// Where the system offers no POSIX rename (Wine, FAT, Windows before 10), a replace must still keep
// the name in place throughout: a reader must never take the file for missing, and a writer killed
// at any moment must leave the file under its name, for other programs too.
TEST_F(WindowsFile, AReplaceThatIsNotAtomicNeitherHidesTheFileNorLosesIt)
{
    const std::string file = path("t.ini");
    put(file, "[S]\r\nk=1\r\n");
    const HANDLE writer = startWriter(file, "a", 100000);
    ASSERT_NE(writer, nullptr);
    int defaults = 0;
    for (int i = 0; i < 2000; ++i)
        defaults += TIniFile(file).ReadString("S", "k", "default") == "1" ? 0 : 1;
    ::TerminateProcess(writer, 9);
    ::WaitForSingleObject(writer, INFINITE);
    ::CloseHandle(writer);
    EXPECT_EQ(defaults, 0) << defaults << " of 2000 reads found no file";

    std::mt19937 random(2024);
    int lost = 0;
    int missing = 0; // as another program, which does not put a backup back, finds the file
    constexpr int kills = 30;
    for (int i = 0; i < kills; ++i) {
        const HANDLE killed = startWriter(file, "b" + std::to_string(i) + "_", 100000);
        ASSERT_NE(killed, nullptr);
        ::Sleep(std::uniform_int_distribution<DWORD>(50, 400)(random));
        ::TerminateProcess(killed, 9);
        ::WaitForSingleObject(killed, INFINITE);
        ::CloseHandle(killed);
        missing += ::GetFileAttributesW(wide(file).c_str()) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
        lost += TIniFile(file).ReadString("S", "k", "lost") == "1" ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "of " << kills << " writers killed, " << lost << " left no file";
    EXPECT_EQ(missing, 0) << "of " << kills << " writers killed, " << missing << " left the name missing";
    TIniFile(file).WriteString("S", "k", "2"); // and the next write goes on from what is there
    EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "2");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// The keys name0, name1, ... that the file holds: how many, and whether they run without a gap
// (a torn file would lose some or hold others twice).
int keysInOrder(const std::string& file, const std::string& prefix, bool& gap)
{
    const TIniFile ini(file);
    int count = 0;
    while (ini.ReadString("S", prefix + std::to_string(count), "") == std::to_string(count))
        ++count;
    gap = false;
    for (int after = count + 1; after < count + 20; ++after)
        gap = gap || !ini.ReadString("S", prefix + std::to_string(after), "").empty();
    return count;
}

class InPlace : public WindowsFile {
protected:
    void SetUp() override
    {
        WindowsFile::SetUp();
        // The crash records in a folder of the test's own, also for the writers it starts.
        std::filesystem::create_directory(folder / "appdata");
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", wide((folder / "appdata").string()).c_str());
    }
    std::size_t records() const
    {
        const auto records = folder / "appdata" / "digbox";
        return std::filesystem::exists(records)
                   ? static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(records),
                                                            std::filesystem::directory_iterator()))
                   : 0;
    }
};

TEST_F(InPlace, AHardLinkedFileStaysOneFileThroughWritesAndKills)
{
    const std::string file = path("t.ini");
    const std::string second = path("second.ini");
    // A section of half a megabyte after the one written, which each write moves.
    std::string padding = "[Padding]\r\n";
    for (int i = 0; i < 20000; ++i)
        padding += "p" + std::to_string(i) + "=padding padding\r\n";
    put(file, "[S]\r\nk=1\r\n" + padding);
    ASSERT_TRUE(::CreateHardLinkW(wide(second).c_str(), wide(file).c_str(), nullptr));
    TIniFile(file).WriteString("S", "k", "2");
    EXPECT_EQ(get(second), "[S]\r\nk=2\r\n" + padding);
    EXPECT_EQ(records(), 0u);

    std::mt19937 random(7);
    int torn = 0;
    constexpr int kills = 20;
    for (int i = 0; i < kills; ++i) {
        const std::string prefix = "w" + std::to_string(i) + "_";
        const HANDLE killed = startWriter(file, prefix, 100000);
        ASSERT_NE(killed, nullptr);
        ::Sleep(std::uniform_int_distribution<DWORD>(100, 500)(random));
        ::TerminateProcess(killed, 9);
        ::WaitForSingleObject(killed, INFINITE);
        ::CloseHandle(killed);
        bool gap = false;
        keysInOrder(second, prefix, gap);
        const TIniFile ini(second);
        torn += gap || ini.ReadString("S", "k", "") != "2" || ini.ReadString("Padding", "p19999", "") != "padding padding"
                    ? 1
                    : 0;
    }
    EXPECT_EQ(torn, 0) << "of " << kills << " writers killed, " << torn << " left the file torn";
    TIniFile(file).WriteString("S", "k", "3"); // finishes any rewrite left undone
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(TIniFile(second).ReadString("S", "k", ""), "3");
    BY_HANDLE_FILE_INFORMATION info {};
    const HANDLE handle = ::CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_TRUE(::GetFileInformationByHandle(handle, &info));
    ::CloseHandle(handle);
    EXPECT_EQ(info.nNumberOfLinks, 2u);
}

bool underWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The identity that the crash record of a file carries: its volume and number, as the system
// gives them, and its creation time.
safefile::record::Identity identityOf(const std::string& file)
{
    safefile::record::Identity identity {};
    {
        const HANDLE handle = ::CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        FILE_ID_INFO id {};
        if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
            std::memcpy(identity.data(), &id.VolumeSerialNumber, 8);
            std::memcpy(identity.data() + 8, id.FileId.Identifier, 16);
        } else {
            BY_HANDLE_FILE_INFORMATION info {};
            EXPECT_TRUE(::GetFileInformationByHandle(handle, &info));
            const std::uint64_t volume = info.dwVolumeSerialNumber;
            std::memcpy(identity.data(), &volume, 8);
            std::memcpy(identity.data() + 8, &info.nFileIndexLow, 4);
            std::memcpy(identity.data() + 12, &info.nFileIndexHigh, 4);
        }
        // Wine gives the time of the last write as the creation time, which the records leave out.
        FILE_BASIC_INFO basic {};
        EXPECT_TRUE(::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic));
        if (!underWine())
            std::memcpy(identity.data() + 24, &basic.CreationTime.QuadPart, 8);
        ::CloseHandle(handle);
    }
    return identity;
}

// What a writer killed in the middle of a rewrite in place leaves: the file torn, and its crash
// record in the user's folder, whole, or itself cut short when the kill came before the record was
// on the disk (the file then untouched). The record's name comes from the file's volume and its
// number, as the system gives them.
TEST_F(InPlace, ARewriteCutShortIsFinishedByTheNextReaderOrWriter)
{
    const std::string old = "[S]\r\nk=1\r\nz=last\r\n";
    const std::string changed = "[S]\r\nk=22\r\nz=last\r\n";
    struct Case {
        std::string name;
        bool recordWhole;
    };
    for (const Case& c : {Case{"a whole record", true}, Case{"a record cut short", false}}) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.recordWhole ? "whole.ini" : "cut.ini");
        const std::string onDisk = c.recordWhole ? changed.substr(0, 11) + old.substr(11) : old;
        // The record as a writer makes it: with the identity the file had before the rewrite
        // began, which the rewrite's own writes must not change. The pause outlasts a file time
        // kept in whole seconds, so that a time that moves with every write shows it.
        const auto putRecord = [&] {
            put(file, old);
            const safefile::record::Identity identity = identityOf(file);
            ::Sleep(1100);
            put(file, onDisk);
            std::string record = safefile::record::encode(identity, file,
                                                          safefile::record::Rewrite::between(old, {changed, {}, {}}));
            if (!c.recordWhole)
                record.resize(record.size() / 2);
            std::filesystem::create_directories(folder / "appdata" / "digbox");
            put((folder / "appdata" / "digbox" / safefile::record::name(identity)).string(), record);
        };
        putRecord();

        const std::string expected = c.recordWhole ? changed : old;
        // A reader that may write the file finishes the rewrite; one that may not (the read-only
        // attribute) reads through the record; a writer finishes it before its own change.
        ::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), c.recordWhole ? "22" : "1");
        EXPECT_EQ(get(file), onDisk);
        ::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(TIniFile(file).ReadString("S", "z", ""), "last");
        EXPECT_EQ(get(file), expected);
        EXPECT_EQ(records(), 0u);
        putRecord();
        TIniFile(file).WriteString("S", "j", "x");
        EXPECT_EQ(get(file), expected + "j=x\r\n");
        EXPECT_EQ(records(), 0u);
    }
}

// A record left by a writer that died, whose file was then deleted or made afresh, can never
// apply: the next access, of any file, removes it; a record of a file still there stays. Where the
// system gives the file made afresh the number of the one before it and keeps no creation time
// (Wine), only its bytes tell it apart: its own access drops the record, which does not fit them.
TEST_F(InPlace, ARecordOfAFileThatIsGoneGoesAtTheNextAccess)
{
    const std::string old = "[S]\r\nk=1\r\n";
    const auto rewrite = safefile::record::Rewrite::between(old, {"[S]\r\nk=2\r\n", {}, {}});
    const std::filesystem::path recordFolder = folder / "appdata" / "digbox";
    std::filesystem::create_directories(recordFolder);
    put(path("other.ini"), old); // before any file goes, so that it takes no number of theirs
    safefile::record::Identity afresh {};
    for (const std::string name : {"gone.ini", "afresh.ini", "kept.ini"}) {
        put(path(name), old);
        const safefile::record::Identity identity = identityOf(path(name));
        put((recordFolder / safefile::record::name(identity)).string(), safefile::record::encode(identity, path(name), rewrite));
        if (name == "afresh.ini")
            afresh = identity;
    }
    std::filesystem::remove(path("gone.ini"));
    std::filesystem::remove(path("afresh.ini"));
    put(path("afresh.ini"), "[fresh]\r\n");
    const bool toldByIdentity = identityOf(path("afresh.ini")) != afresh;
    EXPECT_EQ(TIniFile(path("other.ini")).ReadString("S", "k", ""), "1");
    EXPECT_EQ(records(), toldByIdentity ? 1u : 2u);
    EXPECT_EQ(TIniFile(path("afresh.ini")).ReadString("fresh", "k", "none"), "none");
    EXPECT_EQ(get(path("afresh.ini")), "[fresh]\r\n");
    EXPECT_EQ(TIniFile(path("kept.ini")).ReadString("S", "k", ""), "2"); // its own access finishes it
    EXPECT_EQ(records(), 0u);
}

TEST_F(InPlace, TheRecordFolderMustBeThisUsersAlone)
{
    const std::string file = path("t.ini");
    put(file, "[S]\r\nk=1\r\n");
    ASSERT_TRUE(::CreateHardLinkW(wide(path("second.ini")).c_str(), wide(file).c_str(), nullptr));
    const std::string records = (folder / "appdata" / "digbox").string();
    std::filesystem::create_directory(records);
    ASSERT_TRUE(setAccessList(records, L"D:P(A;OICI;FA;;;WD)")); // everyone may do anything
    EXPECT_THROW_MSG(TIniFile(file).WriteString("S", "k", "2"), EIniFileException,
                     "Unable to write to " + file + ": the file can be rewritten only in place, and there is no "
                     "folder for the record that makes that safe: " + records + ": the folder is not this user's alone");
    EXPECT_EQ(get(file), "[S]\r\nk=1\r\n");
    // One that the library makes is.
    std::filesystem::remove(records);
    TIniFile(file).WriteString("S", "k", "2");
    EXPECT_EQ(get(file), "[S]\r\nk=2\r\n");
}

// A rewrite in place closes a gate beyond the file's content while it writes: a reader waits there,
// and, once it gives up waiting, still reads the file, through the rewrite's record.
TEST_F(InPlace, AReaderThatGivesUpWaitingReadsThroughTheRecord)
{
    const std::string old = "[S]\r\nk=1\r\nz=last\r\n";
    const std::string changed = "[S]\r\nk=22\r\nz=last\r\n";
    const std::string file = path("t.ini");
    put(file, changed.substr(0, 11) + old.substr(11)); // half-way through the rewrite
    const safefile::record::Identity identity = identityOf(file);
    std::filesystem::create_directories(folder / "appdata" / "digbox");
    put((folder / "appdata" / "digbox" / safefile::record::name(identity)).string(),
        safefile::record::encode(identity, file, safefile::record::Rewrite::between(old, {changed, {}, {}})));
    const HANDLE writer = ::CreateFileW(wide(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED gate {};
    gate.Offset = 0xFFFFFFFD;
    gate.OffsetHigh = 0x7FFFFFFF;
    ASSERT_TRUE(::LockFileEx(writer, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &gate));
    EXPECT_EQ(TIniFile(file).ReadString("S", "k", "default"), "22");
    ::CloseHandle(writer);
}

TEST_F(InPlace, AFileInAFolderThatTakesNoNewFileIsWrittenWhereItStands)
{
    const std::string locked = path("locked");
    ASSERT_TRUE(::CreateDirectoryW(wide(locked).c_str(), nullptr));
    const std::string file = locked + "\\t.ini";
    put(file, "[S]\r\nk=1\r\n");
    // Everyone may do anything but add a file to the folder.
    ASSERT_TRUE(setAccessList(locked, L"D:P(D;;0x2;;;WD)(A;OICI;FA;;;WD)"));
    const HANDLE probe = ::CreateFileW(wide(locked + "\\probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        ::DeleteFileW(wide(locked + "\\probe").c_str());
        setAccessList(locked, L"D:(A;OICI;FA;;;WD)");
        GTEST_SKIP() << "this system does not enforce access lists (Wine keeps them but lets everyone in), so no "
                        "folder here refuses a new file";
    }
    TIniFile(file).WriteString("S", "k", "2");
    EXPECT_EQ(get(file), "[S]\r\nk=2\r\n");
    EXPECT_EQ(records(), 0u);
    setAccessList(locked, L"D:(A;OICI;FA;;;WD)");
}

TEST_F(WindowsFile, AReadIsNeverRefusedForItsName)
{
    // Bytes that are not UTF-8 name no file: the read gives the default, as for any missing file.
    EXPECT_EQ(TIniFile(folder.string() + "\\\xff\xfe.ini").ReadString("S", "k", "default"), "default");
    EXPECT_TRUE(TIniFile(folder.string() + "\\\xff.ini").ReadSections().empty());
}

// A name in UTF-8 is the same name in UTF-16 to Windows, and a path past the old limit of 260
// characters is written and read like any other.
TEST_F(WindowsFile, NamesAreUnicodeAndPathsMayBeLong)
{
    // "Настройки.ini" in UTF-8, joined by hand: std::filesystem would take its bytes for the
    // ANSI code page's.
    const std::string russian =
        folder.string() + "\\\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8.ini";
    TIniFile(russian).WriteString("S", "k", "1");
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW((wide(folder.string()) + L"\\*.ini").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    EXPECT_EQ(std::wstring(found.cFileName), L"\u041D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438.ini");
    EXPECT_EQ(TIniFile(russian).ReadString("S", "k", ""), "1");

    std::vector<std::wstring> levels{L"\\\\?\\" + wide(folder.string())};
    std::string longPath = folder.string();
    for (int level = 0; level < 6; ++level) {
        const std::string part(60, static_cast<char>('a' + level));
        levels.push_back(levels.back() + L"\\" + wide(part));
        longPath += "\\" + part;
        ASSERT_TRUE(::CreateDirectoryW(levels.back().c_str(), nullptr));
    }
    longPath += "\\deep.ini";
    ASSERT_GT(longPath.size(), 300u);
    TIniFile(longPath).WriteString("S", "k", "2");
    TIniFile(longPath).WriteString("S", "k", "3"); // replaced, not only created
    EXPECT_EQ(TIniFile(longPath).ReadString("S", "k", ""), "3");
    EXPECT_EQ(TIniFile(longPath).ReadSections(), std::vector<std::string>{"S"});
    // Cleared here: the fixture's clean-up goes through std::filesystem, which stops at 260.
    EXPECT_TRUE(::DeleteFileW((levels.back() + L"\\deep.ini").c_str()));
    for (std::size_t level = levels.size() - 1; level > 0; --level)
        EXPECT_TRUE(::RemoveDirectoryW(levels[level].c_str()));
}

} // namespace

// Started with "--writer <file> <prefix> <count>", the program is one of the writers above.
int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--writer") {
        try {
            TIniFile ini(argv[2]);
            for (int i = 0; i < std::stoi(argv[4]); ++i)
                ini.WriteString("S", argv[3] + std::to_string(i), std::to_string(i));
            return 0;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
