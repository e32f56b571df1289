// SPDX-License-Identifier: MIT
// Descriptors, paths, symbolic links and locks for the POSIX safe writes.
#include "inifile/SafeFile_posix.h"
#include "inifile/SafeFile_system.h"

#include <Digbox/runtime/errors.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <stdexcept>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace Digbox {

namespace safefile {

namespace posix {

void Fd::reset(int fd)
{
    if (m_fd >= 0) {
        const int saved = errno; // a failure being reported keeps its reason
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

void fail(const std::string& path, int error)
{
    ThrowIniWriteError(path, system::errorText(error));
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

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// The names of a path, last first, so that the next one to follow is at the back.
void pushNames(std::string_view path, std::vector<std::string>& names)
{
    std::vector<std::string> mine;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at)
            mine.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    names.insert(names.end(), mine.rbegin(), mine.rend());
}

// Whether the link may be followed out of its folder: anywhere but in a sticky folder that
// anyone may write, where only this user's links and the folder owner's are.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    struct stat st {};
    constexpr mode_t sharedSticky = S_ISVTX | S_IWOTH;
    return ::stat(folder.c_str(), &st) != 0 || (st.st_mode & sharedSticky) != sharedSticky ||
           link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

} // namespace

int followLinks(const std::string& path, std::string& file)
{
    // The path is walked name by name; a link's target takes its place, and the walk goes on
    // through it. What is walked already holds no link, so ".." there means what the kernel
    // makes of it.
    std::vector<std::string> names;
    pushNames(path, names);
    std::string walked = path.starts_with('/') ? "" : ".";
    bool followed = false;
    for (int links = 0; !names.empty();) {
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name == ".")
            continue;
        const std::string folder = walked.empty() ? "/" : walked;
        std::string next = walked + "/" + name;
        struct stat link {};
        if (name == ".." || ::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            walked = std::move(next); // not a link, or nothing there
            continue;
        }
        if (++links > 40)
            return ELOOP;
        if (!mayFollow(link, folder))
            return EACCES;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (length < 0) {
            walked = std::move(next);
            continue;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/'))
            walked.clear();
        pushNames(target, names);
        followed = true;
    }
    if (!followed)
        file = path; // as the caller wrote it
    else if (walked.starts_with("./"))
        file = walked.substr(2);
    else
        file = walked.empty() ? std::string(1, '/') : std::move(walked);
    return 0;
}

int lock(int fd, int how, Clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        const auto now = Clock::now();
        if (now >= deadline)
            return EWOULDBLOCK;
        const auto wait = std::min<Clock::duration>(pause, deadline - now);
        timespec time {};
        time.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
        time.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count() % 1000000000);
        ::nanosleep(&time, nullptr);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

namespace {

bool readAllOrThrow(int fd, std::string& bytes)
{
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1); // one more, to see the end even when the file grew
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return true;
}

} // namespace

bool readAll(int fd, std::string& bytes)
{
    try {
        return readAllOrThrow(fd, bytes);
    } catch (const std::bad_alloc&) {
        // A file larger than the memory (or a sparse one that claims to be) is no INI file to read.
    } catch (const std::length_error&) {
    }
    bytes.clear();
    errno = ENOMEM;
    return false;
}

bool writeAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

} // namespace posix

} // namespace safefile

} // namespace Digbox
