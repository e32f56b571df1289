// SPDX-License-Identifier: MIT
// Safe reads and writes on Windows: the new content in a temporary file beside the old one,
// swapped in by ReplaceFileW, writers serialised by LockFileEx, readers that never stand in the
// way of a replacement.
#include "inifile/SafeFile.h"

#include <Digbox/runtime/errors.h>

#include <algorithm>
#include <cstdint>
#include <string>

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
// that replaced it.
struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const Identity& other) const
    {
        return volume == other.volume && high == other.high && low == other.low;
    }
};

bool identityOf(HANDLE file, Identity& identity)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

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

// The new content in a temporary file beside the target, shared with no one while it is written,
// and on the disk (FlushFileBuffers) before it takes the target's place.
class NewFile {
public:
    NewFile(const std::string& path, const std::string& target, const Content& content)
    {
        DWORD error = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            m_name = TemporaryName(target);
            m_wide = widen(m_name);
            m_file.reset(::CreateFileW(m_wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            error = ::GetLastError();
            if (m_file || error != ERROR_FILE_EXISTS)
                break;
        }
        if (!m_file) {
            m_name.clear();
            fail(path, error);
        }
        if (!writeAll(m_file.get(), content.before) || !writeAll(m_file.get(), content.inserted) ||
            !writeAll(m_file.get(), content.after) || !::FlushFileBuffers(m_file.get()))
            fail(path, ::GetLastError());
        m_file.reset(); // ReplaceFileW and MoveFileExW open it themselves
    }
    ~NewFile()
    {
        if (!m_name.empty()) {
            const DWORD saved = ::GetLastError();
            ::DeleteFileW(m_wide.c_str());
            ::SetLastError(saved);
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Puts the file in the place of the target (open as old), which keeps its attributes, access
    // list, creation time and short name. ReplaceFileW carries them over on Windows; the access
    // list and the attributes are also set here, for the systems that emulate it (Wine) and move
    // the new file in as it is.
    bool replace(const std::string& target, HANDLE old, DWORD attributes)
    {
        copyAccessList(old);
        if (!::ReplaceFileW(widen(target).c_str(), m_wide.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr))
            return false;
        m_name.clear();
        ::SetFileAttributesW(widen(target).c_str(), attributes);
        return true;
    }

    // Puts the file where none is; false with ERROR_ALREADY_EXISTS when another writer was first.
    bool create(const std::string& target)
    {
        if (!::MoveFileExW(m_wide.c_str(), widen(target).c_str(), MOVEFILE_WRITE_THROUGH))
            return false;
        m_name.clear();
        return true;
    }

private:
    // The old file's access list, inherited or protected as it was, on the new file; where this
    // user may not read or set it, the new file keeps what ReplaceFileW gives it.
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
        std::wstring name = m_wide;
        ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, acl, nullptr);
        ::LocalFree(descriptor);
    }

    std::string m_name;
    std::wstring m_wide;
    Handle m_file;
};

} // namespace

ReadResult Read(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const Handle file(::CreateFileW(widen(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return isMissing(::GetLastError()) ? ReadResult::Missing : ReadResult::Failed;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return ReadResult::Failed; // a pipe could block, a device never end
    return readAll(file.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
}

Updated Update(const std::string& path, const Plan& plan)
{
    // A symbolic link is written through to its file, which is the one replaced.
    const std::string target = resolveLinks(path);
    const std::wstring wide = widen(target);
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
            if (file.create(target))
                return {};
            const DWORD moveError = ::GetLastError();
            if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS)
                continue; // another writer created it first: plan again on what it wrote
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
        // Every writer locks the file's last possible byte: a lock far beyond the end is allowed,
        // and, unlike one on the content, blocks no reader. A shared one for a writer that may only
        // read.
        OVERLAPPED lockAt {};
        lockAt.Offset = 0xFFFFFFFE;
        lockAt.OffsetHigh = 0x7FFFFFFF;
        const DWORD how = refusal == 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
        if (!::LockFileEx(file.get(), how, 0, 1, 0, &lockAt))
            fail(path, ::GetLastError());
        // Another writer may have replaced the file while we waited for the lock.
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
        if (!readAll(file.get(), bytes))
            fail(path, ::GetLastError());

        const auto content = plan(bytes);
        if (!content)
            return {};
        // The read-only attribute refuses every write, as it does for every program.
        if (refusal == 0 && (::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY))
            refusal = ERROR_ACCESS_DENIED;
        if (refusal != 0)
            fail(path, refusal);
        removeLeftovers(target);
        NewFile replacement(path, target, *content);
        if (!replacement.replace(target, file.get(), ::GetFileAttributesW(wide.c_str())))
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
