#include "inifile/IniFiles.h"

#include "inifile/IniText.h"

#include "runtime/errors.h"
#include "runtime/numbertext.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class ReadResult { Read, Missing, Failed };

// Reads the whole file into bytes. Every operation reads its file afresh, so the buffer is the
// caller's, kept between operations: a large file then costs no fresh memory each time.
ReadResult readFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    std::size_t size = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        size = static_cast<std::size_t>(st.st_size);
    bytes.resize(size + 1); // one more, to see the end even when the file grew
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            bytes.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(filled);
    return ReadResult::Read;
}

std::string& buffer()
{
    thread_local std::string bytes;
    return bytes;
}

// The new file's bytes, as the old ones with one edit applied.
struct Pieces {
    std::string_view before;
    std::string_view inserted;
    std::string_view after;
};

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
bool writePieces(int fd, const Pieces& pieces)
{
    return writeAll(fd, pieces.before) && writeAll(fd, pieces.inserted) && writeAll(fd, pieces.after);
}

Replace replaceThroughNewFile(const std::string& target, const struct stat* old, const Pieces& bytes)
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
    bool ok = writePieces(fd, bytes);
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
bool storeFile(const std::string& path, const Pieces& bytes)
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
    const bool ok = writePieces(fd, bytes);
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
    std::string& bytes = buffer();
    if (readFile(FileName(), bytes) != ReadResult::Read)
        return std::string(defaultValue);
    return ini::FindValue(bytes, section, key).value_or(std::string(defaultValue));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (const std::string why = ini::CheckSectionName(section); !why.empty())
        refuse(FileName(), why);
    if (const std::string why = ini::CheckKeyName(key); !why.empty())
        refuse(FileName(), why);

    // A file that exists but cannot be read is never replaced by one holding only this key.
    std::string& bytes = buffer();
    if (readFile(FileName(), bytes) == ReadResult::Failed)
        ThrowIniWriteError(FileName());
    const auto edit = ini::PlanWrite(bytes, section, key, value);
    if (!edit)
        refuse(FileName(), ini::DetectEncoding(bytes) == ini::Encoding::Cp1251
                               ? "the file is in code page 1251, which has no character for part of the text"
                               : "the text is not valid UTF-8");
    if (edit->changesNothing())
        return; // the value is there already
    const std::string_view old = bytes;
    const Pieces pieces{old.substr(0, edit->at), edit->insert, old.substr(edit->at + edit->erase)};
    if (!storeFile(FileName(), pieces))
        ThrowIniWriteError(FileName());
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::string& bytes = buffer();
    if (readFile(FileName(), bytes) != ReadResult::Read)
        return {};
    return ini::SectionNames(bytes);
}
