// SPDX-License-Identifier: MIT
// The crash records of rewrites in place, kept through POSIX calls.
#include "inifile/SafeFile_record.h"
#include "inifile/SafeFile_system.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace Digbox {

namespace safefile {

namespace record {

namespace {

// Loops because one call may take only part of the bytes: each pass drops what was taken and
// offers the rest. Empty input succeeds without a call; on false, errno holds the reason.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A call that returns 0 sets no errno, so one is supplied for the caller to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

// Device and inode are widened to 64 bits, so they fill bytes 0-7 and 8-15 whatever the system's
// own widths; the other 32 bytes stay zero. A record's name prints the first 24 bytes, so it ends
// in 16 zero digits.
Identity identityOf(const struct stat& file)
{
    Identity identity {};
    const std::uint64_t device = static_cast<std::uint64_t>(file.st_dev);
    const std::uint64_t inode = static_cast<std::uint64_t>(file.st_ino);
    std::memcpy(identity.data(), &device, sizeof device);
    std::memcpy(identity.data() + sizeof device, &inode, sizeof inode);
    return identity;
}

// Returns a descriptor that the caller must close, or -1 with why set.
int openFolder(bool create, std::string& why)
{
    std::string state;
    // A relative value is passed over, as if the variable were unset.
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
    // The search starts at 1 to skip the root: for /home/u/.local/state it makes /home, /home/u
    // and /home/u/.local, then the whole path. Failures are ignored, since most of these exist
    // already; the open below decides.
    if (fd < 0 && errno == ENOENT && create) {
        // The base folder as the XDG rules make it, 0700, then ours.
        for (std::size_t slash = state.find('/', 1); slash != std::string::npos; slash = state.find('/', slash + 1))
            ::mkdir(state.substr(0, slash).c_str(), 0700);
        ::mkdir(state.c_str(), 0700);
        // EEXIST means that another process made the folder first, which serves as well.
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        why = folder + ": " + system::errorText(errno);
    return fd;
}

bool write(int folder, const struct stat& file, std::size_t offset, std::size_t newSize, const Pieces& data)
{
    const std::string bytes = encode(identityOf(file), offset, newSize, data);
    const std::string named = name(identityOf(file));
    const int fd = ::openat(folder, named.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && system::flushData(fd);
    // Kept because close and unlinkat may overwrite the errno of the failed write or flush.
    const int error = errno;
    ::close(fd);
    // The folder is flushed too: the file's own flush need not make its new name last through a
    // power cut.
    if (written && ::fsync(folder) == 0)
        return true;
    if (written)
        return false;
    ::unlinkat(folder, named.c_str(), 0);
    errno = error;
    return false;
}

// An empty result with torn false means that no record could be opened; with torn true, one was
// opened but did not decode.
std::optional<Rewrite> read(int folder, const struct stat& file, bool& torn)
{
    torn = false;
    const int fd = ::openat(folder, name(identityOf(file)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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
            // Should the file have shrunk since fstat, reading stops here and the resize below
            // cuts the unfilled end.
            if (n <= 0)
                break;
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
    }
    ::close(fd);
    auto rewrite = decode(bytes, identityOf(file));
    torn = !rewrite;
    return rewrite;
}

// A record already gone counts as removed, and the folder is still flushed.
bool remove(int folder, const char* name)
{
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT)
        return false;
    return ::fsync(folder) == 0;
}

bool exists(int folder, const struct stat& file)
{
    return ::faccessat(folder, name(identityOf(file)).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace record

} // namespace safefile

} // namespace Digbox
