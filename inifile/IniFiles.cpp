#include "inifile/IniFiles.h"

#include "inifile/IniText.h"

#include "runtime/errors.h"
#include "runtime/numbertext.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file, or nothing when it does not exist or cannot be read; missing tells which.
std::optional<std::string> readFile(const std::string& path, bool* missing = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (missing)
        *missing = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool hasWriteBit(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

enum class Replace { Done, FolderRefused, Failed };

// Writes a new file beside the target and renames it over it. Only a folder that refuses the new
// file is reported as such: a failure after that (a full disk) must not lead to the target itself
// being rewritten.
Replace replaceThroughNewFile(const std::string& target, const struct stat* old, std::string_view bytes)
{
    const std::string folder = folderOf(target);
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0)
        return Replace::Failed;
    if (!hasWriteBit(folderStat.st_mode))
        return Replace::FolderRefused;

    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + ".tmp" + std::to_string(random());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            return Replace::FolderRefused;
        if (fd < 0 && errno != EEXIST)
            return Replace::Failed;
    }
    if (fd < 0)
        return Replace::Failed;
    bool ok = writeAll(fd, bytes);
    if (ok && old) {
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && ::geteuid() == 0)
            ok = ::fchown(fd, old->st_uid, old->st_gid) == 0;
    }
    // No fsync: the rename makes the replacement atomic for readers and against a crash of the
    // program or a full disk; the profile functions never flushed either, and a flush costs ten
    // times the whole write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok ? Replace::Done : Replace::Failed;
}

// Puts the bytes on disk in place of the file; false when they could not be written.
bool storeFile(const std::string& path, std::string_view bytes)
{
    // A symbolic link stays a link: the write goes to the file it points to.
    std::string target = path;
    if (char resolved[PATH_MAX]; ::realpath(path.c_str(), resolved) != nullptr)
        target = resolved;

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || !hasWriteBit(st.st_mode)))
        return false; // read-only, or not a file at all
    const Replace replaced = replaceThroughNewFile(target, exists ? &st : nullptr, bytes);
    if (replaced != Replace::FolderRefused)
        return replaced == Replace::Done;
    if (!exists)
        return false;

    // The folder takes no new file but the file itself is writable: rewrite it in place, as the
    // profile functions always do.
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

[[noreturn]] void refuse(const std::string& fileName, const std::string& why)
{
    throw EIniFileException("Unable to write to " + fileName + ": " + why);
}

} // namespace

TCustomIniFile::TCustomIniFile(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

TCustomIniFile::~TCustomIniFile() = default;

std::int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    return TryStrToInt(ReadString(section, key, "")).value_or(defaultValue);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const
{
    const FloatParseResult result = TryStrToFloat(ReadString(section, key, ""), DecimalSeparator());
    return result.status == FloatParseStatus::Ok ? result.value : defaultValue;
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

void TCustomIniFile::UpdateFile()
{
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const auto bytes = readFile(FileName());
    if (!bytes)
        return std::string(defaultValue);
    return ini::FindValue(*bytes, section, key).value_or(std::string(defaultValue));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (const std::string why = ini::CheckSectionName(section); !why.empty())
        refuse(FileName(), why);
    if (const std::string why = ini::CheckKeyName(key); !why.empty())
        refuse(FileName(), why);

    // A file that exists but cannot be read is never replaced by one holding only this key.
    bool missing = false;
    const auto current = readFile(FileName(), &missing);
    if (!current && !missing)
        ThrowIniWriteError(FileName());
    const std::string old = current.value_or(std::string());
    const auto updated = ini::WithValue(old, section, key, value);
    if (!updated)
        refuse(FileName(), ini::DetectEncoding(old) == ini::Encoding::Cp1251
                               ? "the file is in code page 1251, which has no character for part of the text"
                               : "the text is not valid UTF-8");
    if (*updated == old && !old.empty())
        return; // the value is there already
    if (!storeFile(FileName(), *updated))
        ThrowIniWriteError(FileName());
}

std::vector<std::string> TIniFile::ReadSections() const
{
    const auto bytes = readFile(FileName());
    return bytes ? ini::SectionNames(*bytes) : std::vector<std::string>{};
}
