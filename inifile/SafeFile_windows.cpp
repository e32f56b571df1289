// SPDX-License-Identifier: MIT
// Safe reads and writes on Windows: the new content in a temporary file beside the old one,
// swapped in by ReplaceFileW, writers serialised by LockFileEx, readers that never stand in the
// way of a replacement.
#include "inifile/SafeFile.h"
#include "inifile/SafeFile_record.h"

#include <Digbox/runtime/errors.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <optional>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>

namespace Digbox {

namespace safefile {

namespace {

// A handle, closed on every way out.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : m_handle(handle)
    {
    }
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            const DWORD saved = ::GetLastError(); // a failure being reported keeps its reason
            ::CloseHandle(m_handle);
            ::SetLastError(saved);
        }
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// The system's description of an error, in English whatever the user's language, with a
// lower-case first letter and no full stop ("access is denied").
std::string reasonOf(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = ::FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                    reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string reason;
    if (length != 0) {
        reason = toUtf8(std::wstring(buffer, length));
        ::LocalFree(buffer);
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    if (reason.empty()) // a system without its English texts
        return "error " + std::to_string(error);
    if (reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

[[noreturn]] void fail(const std::string& path, DWORD error)
{
    ThrowIniWriteError(path, reasonOf(error));
}

// The path as Windows takes it for every call: UTF-16, backslashes, and absolute with the "\\?\"
// prefix, so that no length limit and no reinterpretation of its characters applies. Throws for
// a path that is not UTF-8.
std::wstring widen(const std::string& path)
{
    if (path.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
    if (size == 0)
        ThrowIniWriteError(path, "the file name is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), size);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    const DWORD full = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full == 0)
        return wide;
    std::wstring absolute(full, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), full, absolute.data(), nullptr);
    absolute.resize(written);
    if (absolute.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + absolute.substr(2); // a share: \\server\share
    return L"\\\\?\\" + absolute;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names, with symbolic links followed; the path itself where there is no file.
std::string resolveLinks(const std::string& path)
{
    const Handle file(::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return path;
    const DWORD size = ::GetFinalPathNameByHandleW(file.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0)
        return path;
    std::wstring final(size, L'\0');
    const DWORD written = ::GetFinalPathNameByHandleW(file.get(), final.data(), size, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= size)
        return path;
    final.resize(written);
    return toUtf8(final);
}

// Readers and writers alike let others read, write and delete: a replacement of the file never
// fails because someone has it open, and a reader keeps the file it opened, whole.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool readAll(HANDLE file, std::string& bytes)
{
    bytes.clear();
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file, &size))
        return false;
    bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1); // one more, to see the end even when the file grew
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(filled);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(filled) >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        if (!::ReadFile(file, bytes.data() + filled, want, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            bytes.clear();
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return true;
}

bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The volume and file number of an open file: the same for every name of it, another for a file
// that replaced it. The 128-bit number where the system gives it (ReFS numbers files beyond 64
// bits); the older 64-bit index elsewhere.
struct Identity {
    std::uint64_t volume = 0;
    unsigned char number[16] = {};
    bool operator==(const Identity& other) const
    {
        return volume == other.volume && std::memcmp(number, other.number, sizeof number) == 0;
    }
};

bool identityOf(HANDLE file, Identity& identity)
{
    identity = {};
    FILE_ID_INFO id {};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        static_assert(sizeof id.FileId.Identifier == sizeof identity.number);
        std::memcpy(identity.number, id.FileId.Identifier, sizeof identity.number);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    std::memcpy(identity.number, &info.nFileIndexLow, sizeof info.nFileIndexLow);
    std::memcpy(identity.number + 4, &info.nFileIndexHigh, sizeof info.nFileIndexHigh);
    return true;
}

using Clock = std::chrono::steady_clock;

DWORD millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

// The writers of one file, in every process of this session, wait for each other on a named
// mutex: unlike a lock on the file, it outlives every replacement of the file, so that no writer
// ever looks at the file while another one is swapping it; and it is released should its holder
// die. Its name is a hash of the file's full path, as the file system compares names (case
// aside).
class WritersLock {
public:
    explicit WritersLock(const std::wstring& target)
    {
        std::wstring folded = target;
        ::CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
        wchar_t name[64];
        std::swprintf(name, 64, L"Local\\digbox-%016llx",
                      static_cast<unsigned long long>(NameHash(std::wstring_view(folded))));
        m_mutex.reset(::CreateMutexW(nullptr, FALSE, name));
    }
    ~WritersLock()
    {
        if (m_held)
            ::ReleaseMutex(m_mutex.get());
    }
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

    // Waits for the lock until the deadline: 0, WAIT_TIMEOUT, or the system's error.
    DWORD acquire(Clock::time_point deadline)
    {
        if (!m_mutex)
            return ::GetLastError();
        const DWORD result = ::WaitForSingleObject(m_mutex.get(), millisecondsUntil(deadline));
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) { // abandoned: its holder died
            m_held = true;
            return 0;
        }
        return result == WAIT_TIMEOUT ? WAIT_TIMEOUT : ::GetLastError();
    }

private:
    class MutexHandle {
    public:
        void reset(HANDLE handle) { m_handle = handle; }
        HANDLE get() const { return m_handle; }
        explicit operator bool() const { return m_handle != nullptr; }
        ~MutexHandle()
        {
            if (m_handle != nullptr)
                ::CloseHandle(m_handle);
        }

    private:
        HANDLE m_handle = nullptr;
    };
    MutexHandle m_mutex;
    bool m_held = false;
};

// Removes what a writer that died left of its temporary files. Called with the file locked.
void removeLeftovers(const std::string& target)
{
    const std::wstring pattern = widen(folderOf(target) + "\\" + TemporaryPrefix(nameOf(target)) + "*" +
                                       std::string(TemporarySuffix));
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        ::DeleteFileW(widen(folderOf(target) + "\\" + toUtf8(found.cFileName)).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// The name the old file has for a moment during a replace where the system cannot swap the two at
// once. Not a temporary name: the removal of a dead writer's leftovers never takes it.
std::string backupName(const std::string& target)
{
    return folderOf(target) + "\\" + TemporaryPrefix(nameOf(target)) + "replaced";
}

// A security descriptor whose access list, protected from the folder's, lets this user alone in:
// a new file is made with it, so that no one else can open it while it is written.
class PrivateDescriptor {
public:
    PrivateDescriptor()
    {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user.resize(size);
        const bool known = size != 0 && ::GetTokenInformation(token, TokenUser, m_user.data(), size, &size);
        ::CloseHandle(token);
        if (!known)
            return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid;
        m_acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid));
        PACL acl = reinterpret_cast<PACL>(m_acl.data());
        if (!::InitializeAcl(acl, static_cast<DWORD>(m_acl.size()), ACL_REVISION) ||
            !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
            !::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return;
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_ready = true;
    }

    // What CreateFileW takes; nothing (the folder's inherited list) where the user is unknown.
    SECURITY_ATTRIBUTES* attributes() { return m_ready ? &m_attributes : nullptr; }

private:
    std::vector<char> m_user;
    std::vector<char> m_acl;
    SECURITY_DESCRIPTOR m_descriptor {};
    SECURITY_ATTRIBUTES m_attributes {};
    bool m_ready = false;
};

// The new content in a temporary file beside the target: made private to this user, shared with
// no writer while it is written, on the disk (FlushFileBuffers), and given the old file's access
// list, attributes and creation time before it takes the target's place by one rename, which
// never leaves the name missing.
class NewFile {
public:
    NewFile(const std::string& path, const std::string& target, const Content& content)
    {
        PrivateDescriptor descriptor;
        DWORD error = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            m_name = TemporaryName(target);
            m_wide = widen(m_name);
            // Readers may open it once it has the target's name, before this handle is closed.
            m_file.reset(::CreateFileW(m_wide.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC | READ_CONTROL,
                                       FILE_SHARE_READ, descriptor.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
            error = ::GetLastError();
            if (m_file || error != ERROR_FILE_EXISTS)
                break;
        }
        if (!m_file) {
            m_name.clear();
            m_error = error;
            return;
        }
        if (!writeAll(m_file.get(), content.before) || !writeAll(m_file.get(), content.inserted) ||
            !writeAll(m_file.get(), content.after) || !::FlushFileBuffers(m_file.get()))
            fail(path, ::GetLastError());
    }
    ~NewFile()
    {
        m_file.reset();
        if (!m_name.empty()) {
            const DWORD saved = ::GetLastError();
            ::DeleteFileW(m_wide.c_str());
            ::SetLastError(saved);
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Why no temporary file could be made (ERROR_ACCESS_DENIED: a folder that takes no new file),
    // or 0.
    DWORD error() const { return m_error; }

    // Puts the file in the place of the target (open as old), with the old file's access list,
    // attributes and creation time; false with the system's error.
    bool replace(const std::string& target, Handle& old)
    {
        copyAccessList(old.get());
        FILE_BASIC_INFO basic {};
        if (::GetFileInformationByHandleEx(old.get(), FileBasicInfo, &basic, sizeof basic)) {
            basic.LastAccessTime.QuadPart = 0; // 0: left as they are
            basic.LastWriteTime.QuadPart = 0;
            basic.ChangeTime.QuadPart = 0;
            ::SetFileInformationByHandle(m_file.get(), FileBasicInfo, &basic, sizeof basic);
        }
        old.reset(); // a file open here, even shared, cannot be renamed over but with POSIX semantics
        return rename(target, true);
    }

    // Puts the file where none is; false with ERROR_ALREADY_EXISTS or ERROR_FILE_EXISTS when
    // another writer was first.
    bool create(const std::string& target) { return rename(target, false); }

private:
    // Renames the file to the target: where Windows offers it (Windows 10 1709 on, NTFS), through
    // the open file with POSIX semantics, which replaces the target at once even while others
    // have it open. Elsewhere (Wine among them) a missing target is made with MoveFileExW,
    // write-through, and an existing one replaced by the classic rename through the open file,
    // also at once; where that is refused (the target held open by a program that does not share
    // its deletion), with ReplaceFileW, which moves the old file to the backup name first: for a
    // moment the name is missing, and a writer killed then leaves the old file under the backup
    // name, which the next reader or writer puts back (see restoreCutReplace). Where ReplaceFileW moved the old file away but not the new one in
    // (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), the new one is moved in here, or else the old one back.
    bool rename(const std::string& target, bool replaceExisting)
    {
        // Windows 10's values, which the headers offer only to programs that require Windows 10.
        constexpr auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22); // FileRenameInfoEx
        constexpr DWORD replaceIfExists = 0x1;                                    // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
        constexpr DWORD posixSemantics = 0x2;                                     // FILE_RENAME_FLAG_POSIX_SEMANTICS
        const std::wstring to = widen(target);
        const std::size_t nameBytes = to.size() * sizeof(wchar_t);
        std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        const DWORD flags = (replaceExisting ? replaceIfExists : 0) | posixSemantics;
        std::memcpy(buffer.data(), &flags, sizeof flags); // the first member: Flags, over ReplaceIfExists
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(info->FileName, to.c_str(), nameBytes + sizeof(wchar_t));
        if (::SetFileInformationByHandle(m_file.get(), renameInfoEx, info, static_cast<DWORD>(buffer.size()))) {
            m_file.reset();
            m_name.clear();
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
            error != ERROR_CALL_NOT_IMPLEMENTED)
            return false;
        // The classic rename through the open file replaces the target in one step too (on NTFS,
        // and under Wine, where it is POSIX's rename), while no one holds the target open without
        // sharing its deletion; else ReplaceFileW, below.
        if (replaceExisting) {
            const DWORD replace = 1; // ReplaceIfExists, a BOOLEAN where the classic call reads it
            std::memcpy(buffer.data(), &replace, sizeof replace);
            if (::SetFileInformationByHandle(m_file.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
                m_file.reset();
                m_name.clear();
                return true;
            }
        }
        m_file.reset(); // the calls below open it themselves
        if (!replaceExisting) {
            if (!::MoveFileExW(m_wide.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
                return false;
            m_name.clear();
            return true;
        }
        const std::wstring backup = widen(backupName(target));
        if (::ReplaceFileW(to.c_str(), m_wide.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                           nullptr)) {
            m_name.clear();
            ::DeleteFileW(backup.c_str());
            return true;
        }
        if (::GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            return false;
        const DWORD moveError = ::MoveFileExW(m_wide.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ::GetLastError();
        if (moveError == 0) {
            m_name.clear();
            ::DeleteFileW(backup.c_str());
            return true;
        }
        ::MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        ::SetLastError(moveError);
        return false;
    }

    // The old file's access list, inherited or protected as it was, on the new file; where this
    // user may not read or set it, the new file keeps its private one.
    void copyAccessList(HANDLE old) const
    {
        PACL acl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
            return;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(descriptor, &control, &revision);
        const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                           ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
        ::SetSecurityInfo(m_file.get(), SE_FILE_OBJECT, what, nullptr, nullptr, acl, nullptr);
        ::LocalFree(descriptor);
    }

    std::string m_name;
    std::wstring m_wide;
    Handle m_file;
    DWORD m_error = 0;
};

// Why the folder is not this user's alone, or empty where it is: it must be a folder, not a link
// or another reparse point, owned by this user, and its access list must let no one else add or
// change anything in it (the system and the administrators aside, who may anyway).
std::string whyNotOwnAlone(HANDLE folder)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (!::GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag))
        return reasonOf(::GetLastError());
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "not a folder of its own (a link or another reparse point)";
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return reasonOf(::GetLastError());
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    const bool known = size != 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
    ::CloseHandle(token);
    if (!known)
        return reasonOf(::GetLastError());
    const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (const DWORD error = ::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION |
                                              DACL_SECURITY_INFORMATION, &owner, nullptr, &acl, nullptr, &descriptor))
        return reasonOf(error);
    const auto trusted = [me](PSID sid) {
        return ::EqualSid(sid, me) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
               ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
    };
    constexpr ACCESS_MASK changes = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES |
                                    FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    std::string why;
    if (owner == nullptr || !::EqualSid(owner, me))
        why = "the folder is not this user's alone";
    for (DWORD index = 0; why.empty() && (acl == nullptr || index < acl->AceCount); ++index) {
        void* entry = nullptr;
        if (acl == nullptr || !::GetAce(acl, index, &entry)) {
            why = "the folder is not this user's alone"; // no access list: everyone may do anything
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & changes) && !trusted(const_cast<DWORD*>(&allowed->SidStart)))
            why = "the folder is not this user's alone";
    }
    ::LocalFree(descriptor);
    return why;
}

// This user's folder of crash records, %LOCALAPPDATA%\digbox, made private to this user when
// create is true and it is missing. Empty, with why set, where there is none, or where it is not
// this user's alone (see whyNotOwnAlone): a record there rewrites a file of this user's.
std::wstring recordFolder(bool create, std::string& why)
{
    wchar_t base[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        why = "this user has no local application data folder (LOCALAPPDATA)";
        return {};
    }
    const std::string name = toUtf8(std::wstring(base, length)) + "\\digbox";
    const std::wstring folder = widen(name);
    PrivateDescriptor descriptor;
    if (create && !::CreateDirectoryW(folder.c_str(), descriptor.attributes()) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        why = name + ": " + reasonOf(::GetLastError());
        return {};
    }
    const Handle opened(::CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
    if (!opened) {
        why = name + ": " + reasonOf(::GetLastError());
        return {};
    }
    if (std::string refusal = whyNotOwnAlone(opened.get()); !refusal.empty()) {
        why = name + ": " + refusal;
        return {};
    }
    return folder;
}

// Whether the creation time that the system gives a file stays the same for the file's life.
// Wine's does not: where it reads no birth time from the Unix file system, it gives the time of
// the file's last write, which every write moves; a record of a rewrite cut short would then no
// longer be the file's own. Wine says what it is through its documented ntdll export.
bool creationTimeLasts()
{
    static const bool lasts = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
    return lasts;
}

// A file's identity for its record: its volume and number, and its creation time, which tells a
// file made afresh under a number used before, where that time lasts (see creationTimeLasts).
record::Identity recordIdentity(HANDLE handle, const Identity& file)
{
    record::Identity identity {};
    std::memcpy(identity.data(), &file.volume, sizeof file.volume);
    std::memcpy(identity.data() + sizeof file.volume, file.number, sizeof file.number);
    FILE_BASIC_INFO basic {};
    if (creationTimeLasts() && ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        std::memcpy(identity.data() + 24, &basic.CreationTime.QuadPart, sizeof basic.CreationTime.QuadPart);
    return identity;
}

std::wstring recordPath(const std::wstring& folder, const record::Identity& file)
{
    const std::string name = record::name(file);
    return folder + L"\\" + std::wstring(name.begin(), name.end());
}

// The bytes of the file's record; nothing when there is none.
std::optional<std::string> readRecord(const std::wstring& folder, const record::Identity& file)
{
    if (folder.empty())
        return std::nullopt;
    const Handle handle(::CreateFileW(recordPath(folder, file).c_str(), GENERIC_READ, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    std::string bytes;
    if (!handle || !readAll(handle.get(), bytes))
        return std::nullopt;
    return bytes;
}

// The absolute name of a file, so that a later access from anywhere can look for it.
std::string absolute(const std::string& target)
{
    const std::wstring wide = widen(target);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) >= length)
        return target;
    full.resize(full.size() - 1);
    return toUtf8(full);
}

// Removes the records, of other files than except, that can never be applied again: their file is
// gone, or another file has its name now. One that someone has open, or that did not reach the
// disk whole, is left: the next access of its own file handles it. The record is removed through
// the handle it was judged by, so a record made afresh under its name meanwhile stays.
void sweepRecords(const std::wstring& folder, const record::Identity& except)
{
    if (folder.empty())
        return;
    const std::string skipped = record::name(except);
    WIN32_FIND_DATAW entry {};
    const HANDLE find = ::FindFirstFileW((folder + L"\\rewrite-*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (toUtf8(name) == skipped)
            continue;
        const Handle handle(::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        std::string bytes;
        if (!handle || !readAll(handle.get(), bytes))
            continue;
        const auto found = record::decode(bytes);
        if (!found || found->path.empty()) // a record of the earlier format does not say where its file is
            continue;
        bool gone = true;
        try {
            const Handle file(::CreateFileW(widen(found->path).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            Identity number;
            gone = file ? identityOf(file.get(), number) && recordIdentity(file.get(), number) != found->file
                        : isMissing(::GetLastError());
        } catch (const EIniFileException&) {
            gone = false; // a name that cannot be told
        }
        if (gone) {
            FILE_DISPOSITION_INFO remove {};
            remove.DeleteFile = TRUE;
            ::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &remove, sizeof remove);
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

// The gate that a rewrite in place closes while it writes: a byte far beyond any content, next to
// the writers' own, so that readers wait at it and, once they give up waiting, may still read the
// file (a lock on the content itself would refuse their reads).
constexpr DWORD gateLow = 0xFFFFFFFD;
constexpr DWORD gateHigh = 0x7FFFFFFF;

// Takes the gate, shared for a reader, exclusive for a rewrite in place, waiting until the
// deadline: false when another holds it still.
bool lockGate(HANDLE file, bool exclusive, Clock::time_point deadline)
{
    const DWORD how = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 20)) {
        OVERLAPPED at {};
        at.Offset = gateLow;
        at.OffsetHigh = gateHigh;
        if (::LockFileEx(file, how, 0, 1, 0, &at))
            return true;
        if (::GetLastError() != ERROR_LOCK_VIOLATION || Clock::now() >= deadline)
            return false;
        ::Sleep(pause);
    }
}

void unlockGate(HANDLE file)
{
    OVERLAPPED at {};
    at.Offset = gateLow;
    at.OffsetHigh = gateHigh;
    ::UnlockFileEx(file, 0, 1, 0, &at);
}

bool writeAt(HANDLE file, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), chunk, &written, &at))
            return false;
        bytes.remove_prefix(written);
        offset += written;
    }
    return true;
}

// Writes the rewrite into the file, gives it its new size and brings it to the disk.
bool apply(HANDLE file, const record::Rewrite& rewrite)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(rewrite.newSize);
    std::uint64_t at = rewrite.offset;
    for (const std::string_view piece : rewrite.will) {
        if (!writeAt(file, piece, at))
            return false;
        at += piece.size();
    }
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) && ::FlushFileBuffers(file);
}

// Finishes a rewrite in place that a writer left undone (killed, or cut short by a power cut), from
// its record, where the file still holds what that rewrite may have left; drops a record that did
// not reach the disk whole, or that is another file's or of a file changed since. Called with the
// writers' lock held and the file open for writing. False, with the system's error, when it could
// not.
bool finishRewrite(HANDLE file, const record::Identity& identity)
{
    std::string ignored;
    const std::wstring folder = recordFolder(false, ignored);
    const auto bytes = readRecord(folder, identity);
    if (!bytes)
        return true;
    const auto found = record::decode(*bytes);
    std::string current;
    if (found && found->isFor(identity)) {
        if (!readAll(file, current))
            return false;
        if (found->rewrite.fits(current) && !apply(file, found->rewrite))
            return false;
    }
    return ::DeleteFileW(recordPath(folder, identity).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Cuts the record to nothing, on the disk: a record that did not reach the disk whole is dropped.
bool emptyRecord(const std::wstring& name)
{
    const Handle record(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return record && ::FlushFileBuffers(record.get());
}

// Rewrites the file where it stands, for a file whose folder takes no new file or that has other
// names: the stretch that changes is first made durable in a crash record, and a rewrite cut short
// (the writer killed, a power cut) is finished by the next reader or writer from it. Readers wait
// at the gate meanwhile. A rewrite that fails puts the old bytes back, or, where that fails too,
// says that the next access will finish it.
void rewriteInPlace(const std::string& path, const std::string& target, HANDLE file, const record::Identity& identity,
                    std::string_view old, const Content& content, Clock::time_point deadline)
{
    std::string why;
    const std::wstring folder = recordFolder(true, why);
    if (folder.empty())
        ThrowIniWriteError(path, "the file can be rewritten only in place, and there is no folder for the record "
                                 "that makes that safe: " + why);
    if (!lockGate(file, true, deadline))
        ThrowIniWriteError(path, LockTimeoutReason());
    const record::Rewrite rewrite = record::Rewrite::between(old, content);
    std::string frame;
    const auto pieces = record::encode(identity, absolute(target), rewrite, frame);
    const std::wstring recordName = recordPath(folder, identity);
    {
        PrivateDescriptor descriptor;
        Handle record(::CreateFileW(recordName.c_str(), GENERIC_WRITE, 0, descriptor.attributes(), CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        bool written = static_cast<bool>(record);
        for (const std::string_view piece : pieces)
            written = written && writeAll(record.get(), piece);
        if (!written || !::FlushFileBuffers(record.get())) {
            // Emptied on the disk before it goes: should its name come back, nothing applies.
            const DWORD error = ::GetLastError();
            FILE_END_OF_FILE_INFO empty {};
            if (record && ::SetFileInformationByHandle(record.get(), FileEndOfFileInfo, &empty, sizeof empty))
                ::FlushFileBuffers(record.get());
            if (record) {
                record.reset(); // shared with no one: it must be closed to go
                ::DeleteFileW(recordName.c_str());
            }
            fail(path, error);
        }
    }
    if (apply(file, rewrite)) {
        ::DeleteFileW(recordName.c_str()); // should it stay, it changes nothing
        return;
    }
    // The record is emptied on the disk before it goes, for a folder cannot be flushed: should its
    // name come back after a power cut, it holds nothing to apply.
    const DWORD error = ::GetLastError();
    if (apply(file, rewrite.undone()) && emptyRecord(recordName) && ::DeleteFileW(recordName.c_str()))
        fail(path, error);
    ThrowIniWriteError(path, reasonOf(error) + "; the new content is kept in a crash record, and the next read or "
                                               "write of the file will finish writing it");
}

// Reads the file whole, as a rewrite in place under way or left undone would make it: for a
// reader, which does not finish it itself.
bool readThroughRecord(HANDLE file, const record::Identity& identity, std::string& bytes)
{
    std::string ignored;
    const std::wstring folder = recordFolder(false, ignored);
    return record::ReadThrough(
        [&]() -> std::optional<record::Found> {
            // No writer is told at work here: the record is read as one left undone.
            if (auto found = readRecord(folder, identity))
                return record::Found{std::move(*found), false};
            return std::nullopt;
        },
                               [file](std::string& into) { return readAll(file, into); }, identity, bytes);
}

// Puts back the file that a writer killed in the middle of a replace (see NewFile::rename) left
// under its backup name, and removes a backup that a finished replace left. Called with the
// writers' lock held. True when the file is there again.
bool restoreCutReplace(const std::string& target, const std::wstring& wide)
{
    const std::wstring backup = widen(backupName(target));
    if (::GetFileAttributesW(backup.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ::DeleteFileW(backup.c_str());
        return false;
    }
    return ::MoveFileExW(backup.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace

ReadResult Read(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::wstring wide;
    try {
        wide = widen(path);
    } catch (const EIniFileException&) {
        return ReadResult::Failed; // a name that is not UTF-8 names no file
    }
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && isMissing(::GetLastError())) {
        // Missing, or in the middle of a replace that the system does not make at once, or left so
        // by a writer killed there: once the writers let go (LockWait at most), the file is put
        // back and looked for again.
        const std::string target = resolveLinks(path);
        const std::wstring targetWide = widen(target);
        WritersLock writers(targetWide);
        if (writers.acquire(Clock::now() + LockWait) == 0)
            restoreCutReplace(target, targetWide);
        file.reset(::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    }
    if (!file)
        return isMissing(::GetLastError()) ? ReadResult::Missing : ReadResult::Failed;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return ReadResult::Failed; // a pipe could block, a device never end
    // A rewrite in place closes the gate while it writes; after LockWait the read goes on
    // without it, through the rewrite's record.
    const auto deadline = Clock::now() + LockWait;
    const bool gated = lockGate(file.get(), false, deadline);
    Identity number;
    if (!identityOf(file.get(), number))
        return readAll(file.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
    const record::Identity identity = recordIdentity(file.get(), number);
    // One that a writer left undone is finished here, with the writers' lock, where this user may
    // write the file (and it has no read-only attribute); else read through its record.
    std::string ignored;
    const std::wstring records = recordFolder(false, ignored);
    sweepRecords(records, identity);
    std::optional<WritersLock> writers;
    if (gated && !records.empty() &&
        ::GetFileAttributesW(recordPath(records, identity).c_str()) != INVALID_FILE_ATTRIBUTES &&
        !(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY)) {
        unlockGate(file.get());
        writers.emplace(widen(resolveLinks(path)));
        const Handle writable(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        Identity same;
        if (writers->acquire(deadline) == 0 && writable && identityOf(writable.get(), same) && same == number &&
            lockGate(writable.get(), true, deadline) && finishRewrite(writable.get(), identity))
            return readAll(writable.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
    }
    return readThroughRecord(file.get(), identity, bytes) ? ReadResult::Read : ReadResult::Failed;
}

Updated Update(const std::string& path, const Plan& plan)
{
    const auto deadline = Clock::now() + LockWait;
    // A symbolic link is written through to its file, which is the one replaced.
    const std::string target = resolveLinks(path);
    const std::wstring wide = widen(target);
    WritersLock writers(wide);
    if (const DWORD error = writers.acquire(deadline); error == WAIT_TIMEOUT)
        ThrowIniWriteError(path, LockTimeoutReason());
    else if (error != 0)
        fail(path, error);
    restoreCutReplace(target, wide);
    ReadBuffer buffer;
    std::string& bytes = buffer.bytes();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            if (!isMissing(error))
                fail(path, error);
            const auto content = plan({});
            if (!content)
                return {};
            const DWORD folder = ::GetFileAttributesW(widen(folderOf(target)).c_str());
            if (folder == INVALID_FILE_ATTRIBUTES)
                fail(path, ::GetLastError());
            if (!(folder & FILE_ATTRIBUTE_DIRECTORY))
                fail(path, ERROR_DIRECTORY);
            NewFile file(path, target, *content);
            if (file.error() != 0)
                fail(path, file.error());
            if (file.create(target))
                return {};
            const DWORD moveError = ::GetLastError();
            if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS)
                continue; // another program created it first: plan again on what it wrote
            fail(path, moveError);
        }
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            ThrowIniWriteError(path, "not a regular file");

        // A file we may only read is still opened: writing the value it already holds succeeds.
        DWORD refusal = 0;
        Handle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() == ERROR_ACCESS_DENIED) {
            refusal = ERROR_ACCESS_DENIED;
            file.reset(::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!file) {
            if (isMissing(::GetLastError()))
                continue;
            fail(path, ::GetLastError());
        }
        if (::GetFileType(file.get()) != FILE_TYPE_DISK)
            ThrowIniWriteError(path, "not a regular file");
        // Every writer also locks the file's last possible byte, as writers of this library always
        // have: a lock far beyond the end is allowed, and, unlike one on the content, blocks no
        // reader. A shared one for a writer that may only read.
        OVERLAPPED lockAt {};
        lockAt.Offset = 0xFFFFFFFE;
        lockAt.OffsetHigh = 0x7FFFFFFF;
        const DWORD how = (refusal == 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
        for (DWORD pause = 1; !::LockFileEx(file.get(), how, 0, 1, 0, &lockAt); pause = std::min<DWORD>(pause * 2, 20)) {
            if (::GetLastError() != ERROR_LOCK_VIOLATION)
                fail(path, ::GetLastError());
            if (Clock::now() >= deadline)
                ThrowIniWriteError(path, LockTimeoutReason());
            ::Sleep(pause);
        }
        // Another program may have replaced the file meanwhile.
        Identity locked;
        Identity current;
        if (!identityOf(file.get(), locked))
            fail(path, ::GetLastError());
        {
            const Handle now(::CreateFileW(wide.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                           nullptr));
            if (!now || !identityOf(now.get(), current) || !(current == locked))
                continue;
        }
        // A rewrite in place that a writer left undone is finished first (or, on a file we may
        // only read, read through).
        const record::Identity identity = recordIdentity(file.get(), locked);
        std::string ignored;
        sweepRecords(recordFolder(false, ignored), identity);
        if (refusal == 0 && !finishRewrite(file.get(), identity))
            fail(path, ::GetLastError());
        if (!readThroughRecord(file.get(), identity, bytes))
            fail(path, ::GetLastError());

        const auto content = plan(bytes);
        if (!content)
            return {};
        // The read-only attribute refuses every write, as it does for every program.
        if (refusal == 0 && (::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY))
            refusal = ERROR_ACCESS_DENIED;
        if (refusal != 0)
            fail(path, refusal);
        // A file with other names is rewritten where it stands, so that they stay one file; so is
        // one whose folder takes no new file.
        BY_HANDLE_FILE_INFORMATION info {};
        if (::GetFileInformationByHandle(file.get(), &info) && info.nNumberOfLinks > 1) {
            rewriteInPlace(path, target, file.get(), identity, bytes, *content, deadline);
            return {};
        }
        removeLeftovers(target);
        NewFile replacement(path, target, *content);
        if (replacement.error() == ERROR_ACCESS_DENIED) {
            rewriteInPlace(path, target, file.get(), identity, bytes, *content, deadline);
            return {};
        }
        if (replacement.error() != 0)
            fail(path, replacement.error());
        if (!replacement.replace(target, file))
            fail(path, ::GetLastError());
        return {};
    }
    ThrowIniWriteError(path, "another program keeps replacing the file");
}

void FlushFolder(const std::string&)
{
    // Windows offers no flush of a folder: nothing to do, nothing that could fail.
}

std::string TemporaryName(const std::string& path)
{
    return folderOf(path) + "\\" + TemporaryFileName(nameOf(path));
}

} // namespace safefile

} // namespace Digbox
