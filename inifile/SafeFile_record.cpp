// SPDX-License-Identifier: MIT
#include "inifile/SafeFile_record.h"
#include "inifile/SafeFile_system.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace Digbox {

namespace safefile {

namespace record {

namespace {

// magic, then the file's device and inode, the offset, the new size and the data's size; then the
// data; then the checksum of everything before it.
constexpr char magic[8] = {'D', 'G', 'B', 'X', 'R', 'W', '0', '1'};
struct Header {
    char magic[8];
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t offset;
    std::uint64_t newSize;
    std::uint64_t dataSize;
};

// A checksum that tells a record that did not reach the disk whole, eight bytes at a step. Not a
// defence against anyone: only this user may write the folder.
class Checksum {
public:
    void add(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (m_filled == 0 && bytes.size() >= 8) {
                std::memcpy(&m_word, bytes.data(), 8);
                m_filled = 8;
                mix();
                bytes.remove_prefix(8);
                continue;
            }
            m_word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.front())) << (8 * m_filled);
            if (++m_filled == 8)
                mix();
            bytes.remove_prefix(1);
        }
    }
    std::uint64_t value()
    {
        m_word ^= m_length;
        mix();
        return m_hash ^ (m_hash >> 29);
    }

private:
    void mix()
    {
        m_hash = (m_hash ^ m_word) * 0x9E3779B97F4A7C15ull;
        m_hash ^= m_hash >> 32;
        m_length += m_filled;
        m_word = 0;
        m_filled = 0;
    }

    std::uint64_t m_hash = 0x243F6A8885A308D3ull;
    std::uint64_t m_word = 0;
    std::uint64_t m_length = 0;
    unsigned m_filled = 0;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string_view bytesOf(const Header& header)
{
    return {reinterpret_cast<const char*>(&header), sizeof header};
}

} // namespace

std::string name(const struct stat& file)
{
    char text[64];
    std::snprintf(text, sizeof text, "rewrite-%llx-%llx", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    return text;
}

int openFolder(bool create, std::string& why)
{
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
        state = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* user = ::getpwuid(::geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') {
            why = "this user has no home folder";
            errno = ENOENT;
            return -1;
        }
        state = std::string(home) + "/.local/state";
    }
    const std::string folder = state + "/digbox";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // The base folder as the XDG rules make it, 0700, then ours.
        for (std::size_t slash = state.find('/', 1); slash != std::string::npos; slash = state.find('/', slash + 1))
            ::mkdir(state.substr(0, slash).c_str(), 0700);
        ::mkdir(state.c_str(), 0700);
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        why = folder + ": " + system::errorText(errno);
    return fd;
}

void Rewrite::applyTo(std::string& bytes) const
{
    if (bytes.size() < offset + data.size())
        bytes.resize(offset + data.size(), '\0');
    bytes.replace(offset, data.size(), data);
    bytes.resize(newSize, '\0');
}

bool write(int folder, const struct stat& file, std::size_t offset, std::size_t newSize, const Pieces& data)
{
    Header header {};
    std::memcpy(header.magic, magic, sizeof magic);
    header.device = static_cast<std::uint64_t>(file.st_dev);
    header.inode = static_cast<std::uint64_t>(file.st_ino);
    header.offset = offset;
    header.newSize = newSize;
    for (const std::string_view piece : data)
        header.dataSize += piece.size();
    Checksum checksum;
    checksum.add(bytesOf(header));
    for (const std::string_view piece : data)
        checksum.add(piece);
    const std::uint64_t sum = checksum.value();

    const std::string named = name(file);
    const int fd = ::openat(folder, named.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool written = writeAll(fd, bytesOf(header));
    for (const std::string_view piece : data)
        written = written && writeAll(fd, piece);
    written = written && writeAll(fd, {reinterpret_cast<const char*>(&sum), sizeof sum}) && system::flushData(fd);
    const int error = errno;
    ::close(fd);
    if (written && ::fsync(folder) == 0)
        return true;
    if (written)
        return false;
    ::unlinkat(folder, named.c_str(), 0);
    errno = error;
    return false;
}

std::optional<Rewrite> read(int folder, const struct stat& file, bool& torn)
{
    torn = false;
    const int fd = ::openat(folder, name(file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
    }
    ::close(fd);
    torn = true;
    Header header {};
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof header + sizeof sum)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.dataSize != bytes.size() - sizeof header - sizeof sum)
        return std::nullopt;
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    Checksum checksum;
    checksum.add(std::string_view(bytes).substr(0, bytes.size() - sizeof sum));
    if (checksum.value() != sum || header.device != static_cast<std::uint64_t>(file.st_dev) ||
        header.inode != static_cast<std::uint64_t>(file.st_ino) || header.offset + header.dataSize > header.newSize)
        return std::nullopt;
    torn = false;
    Rewrite rewrite;
    rewrite.offset = header.offset;
    rewrite.newSize = header.newSize;
    rewrite.data = bytes.substr(sizeof header, header.dataSize);
    return rewrite;
}

bool remove(int folder, const char* name)
{
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT)
        return false;
    return ::fsync(folder) == 0;
}

bool exists(int folder, const struct stat& file)
{
    return ::faccessat(folder, name(file).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace record

} // namespace safefile

} // namespace Digbox
