// SPDX-License-Identifier: MIT
// Rewrites in place under a crash record, for the POSIX safe writes (see SafeFile_record.h).
//
// A record is locked (flock) by whoever works with it: the writer from the moment it makes it until
// it removes it, whoever finishes it, and whoever removes it as of no more use. Its name is used
// again only once it is gone, for a writer makes it exclusively; so whoever holds its lock, and
// finds the name still on it, may remove it.
#include "inifile/SafeFile_posix.h"
#include "inifile/SafeFile_system.h"

#include <Digbox/runtime/errors.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/uio.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace Digbox {

namespace safefile {

namespace posix {

namespace {

// The file's identity: its file system (by the id the system keeps for it, which outlives a
// reboot that numbers the devices anew; its device where there is none), its number there, and its
// origin.
record::Identity identityOf(int fd, const struct stat& file)
{
    record::Identity identity {};
    const system::Origin origin = system::originOf(fd);
    const std::uint64_t fileSystem = origin.fileSystem != 0 ? origin.fileSystem : static_cast<std::uint64_t>(file.st_dev);
    const std::uint64_t inode = static_cast<std::uint64_t>(file.st_ino);
    std::memcpy(identity.data(), &fileSystem, sizeof fileSystem);
    std::memcpy(identity.data() + 8, &inode, sizeof inode);
    std::memcpy(identity.data() + 24, &origin.born, sizeof origin.born);
    std::memcpy(identity.data() + 32, &origin.generation, sizeof origin.generation);
    return identity;
}

// The identity under which the library's earlier version named the file's record: its device and
// number.
record::Identity earlierIdentityOf(const struct stat& file)
{
    record::Identity identity {};
    const std::uint64_t device = static_cast<std::uint64_t>(file.st_dev);
    const std::uint64_t inode = static_cast<std::uint64_t>(file.st_ino);
    std::memcpy(identity.data(), &device, sizeof device);
    std::memcpy(identity.data() + 8, &inode, sizeof inode);
    return identity;
}

// Whether the folder open as fd is this user's alone: owned by them, and no one else may write it.
bool isOwnAlone(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether the folder at path belongs to this user, or would, being missing, be made in a folder
// of this user's: the nearest one of its folders that exists belongs to this user.
bool isOwn(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return false;
    for (std::string folder = path;; folder = folderOf(folder)) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0)
            return st.st_uid == ::geteuid();
        if (errno != ENOENT || folder == "/")
            return false;
    }
}

// The home folder that the user database names for the user; empty where it names none.
std::string homeOf(uid_t user)
{
    std::vector<char> buffer(4096);
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr && found->pw_dir != nullptr ? found->pw_dir : "";
    }
}

// This user's folder of records, open; -1 with why set when there is none. Found from the user's
// own identity, never from a home of someone else's (a service run with another user's HOME, or
// none): $XDG_STATE_HOME/digbox where that folder is this user's (or would be made in a folder of
// theirs), else the state folder under the home that the user database names, where that home is
// this user's, else /var/tmp/digbox-<uid>.
// Made (0700) when create is true and it is missing; refused when it is not this user's alone.
int openRecordFolder(bool create, std::string& why)
{
    std::string base;
    std::string folder;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); isOwn(xdg)) {
        base = xdg;
        folder = base + "/digbox";
    } else if (const std::string home = homeOf(::geteuid()); isOwn(home.c_str())) {
        base = home + "/.local/state";
        folder = base + "/digbox";
    } else {
        folder = "/var/tmp/digbox-" + std::to_string(::geteuid());
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // The state folder as the XDG rules make it, 0700, then ours.
        for (std::size_t slash = base.find('/', 1); slash != std::string::npos; slash = base.find('/', slash + 1))
            ::mkdir(base.substr(0, slash).c_str(), 0700);
        if (!base.empty())
            ::mkdir(base.c_str(), 0700);
        const bool made = ::mkdir(folder.c_str(), 0700) == 0;
        if (made)
            flushFolder(folder, -1); // its name on the disk before any record in it
        if (made || errno == EEXIST)
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        why = folder + ": " + (errno == ELOOP ? "the folder is not this user's alone" : system::errorText(errno));
        return -1;
    }
    // A record there rewrites a file of ours: the folder must be ours alone.
    if (!isOwnAlone(fd)) {
        ::close(fd);
        why = folder + ": the folder is not this user's alone";
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Whether the name in folder still names the file open as fd.
bool stillNamed(int folder, const std::string& name, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_ino == open.st_ino && named.st_dev == open.st_dev;
}

// Whether the file a record was made for is no longer under the name it was written through (the
// name is gone from a folder that is there, or another file has it), so that no access will find
// it there again. Where that cannot be told (the folder missing, as on a disk not mounted yet; a
// file that cannot be opened), it is taken to be there.
bool isGone(const record::Record& record)
{
    if (record.path.empty())
        return false; // a record of the earlier format does not say: its own file's access handles it
    struct stat st {};
    if (::lstat(record.path.c_str(), &st) != 0)
        return errno == ENOENT && ::stat(folderOf(record.path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode))
        return true; // another kind of file has the name: a link, a folder
    const Fd fd(system::openNoLinks(record.path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    return fd && ::fstat(fd.get(), &st) == 0 && identityOf(fd.get(), st) != record.file;
}

// Removes the records, of other files than the one called except, that can never be applied
// again. One that someone works with (locked), or that did not reach the disk whole, is left:
// the next access of its own file handles it.
void sweep(int folder, const std::string& except, const std::string& alsoExcept)
{
    Fd copy(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    DIR* dir = copy ? ::fdopendir(copy.get()) : nullptr;
    if (dir == nullptr)
        return;
    copy.release(); // the folder's own now
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with("rewrite-") || name == except || name == alsoExcept)
            continue;
        const Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        std::string bytes;
        if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(folder, name, fd.get()) ||
            !readAll(fd.get(), bytes))
            continue;
        if (const auto record = record::decode(bytes); record && isGone(*record))
            ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(dir);
}

// Writes the pieces one after another from offset; false with errno set.
bool writeAll(int fd, const record::Pieces& pieces, std::size_t offset)
{
    for (const std::string_view piece : pieces) {
        if (!writeAt(fd, piece, static_cast<off_t>(offset)))
            return false;
        offset += piece.size();
    }
    return true;
}

// Writes a new record's pieces from its start, in as few calls as the system takes.
bool writeRecord(int fd, std::array<std::string_view, 8> pieces)
{
    std::array<iovec, 8> vectors {};
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t count = 0;
        for (std::size_t index = first; index < pieces.size(); ++index)
            vectors[count++] = {const_cast<char*>(pieces[index].data()), pieces[index].size()};
        const ssize_t written = ::writev(fd, vectors.data(), static_cast<int>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        auto left = static_cast<std::size_t>(written);
        for (; first < pieces.size() && left >= pieces[first].size(); ++first)
            left -= pieces[first].size();
        if (first < pieces.size())
            pieces[first].remove_prefix(left);
    }
    return true;
}

// Writes the rewrite into the file and brings it to the disk; false with errno set.
bool apply(int fd, const record::Rewrite& rewrite)
{
    return writeAll(fd, rewrite.will, rewrite.offset) && ::ftruncate(fd, static_cast<off_t>(rewrite.newSize)) == 0 &&
           system::flushData(fd);
}

// The absolute name of the file, so that a later access from anywhere can look for it.
std::string absolute(const std::string& target)
{
    if (target.starts_with('/'))
        return target;
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr)
        return target;
    folder.resize(std::strlen(folder.c_str()));
    return folder + "/" + target;
}

} // namespace

Records::Records(int fd, const struct stat& file)
    : m_why()
    , m_folder(openRecordFolder(false, m_why))
    , m_file(identityOf(fd, file))
    , m_name(record::name(m_file))
    , m_earlierFile(earlierIdentityOf(file))
    , m_earlierName(record::name(m_earlierFile))
{
    if (m_folder)
        sweep(m_folder.get(), m_name, m_earlierName);
}

const std::string* Records::found() const
{
    struct stat st {};
    for (const std::string* name : {&m_name, &m_earlierName}) {
        if (m_folder && ::fstatat(m_folder.get(), name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return name;
    }
    return nullptr;
}

bool Records::pending() const
{
    return found() != nullptr;
}

std::optional<record::Found> Records::read() const
{
    const std::string* name = found();
    if (name == nullptr)
        return std::nullopt;
    const Fd fd(::openat(m_folder.get(), name->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    record::Found record;
    if (!fd || !readAll(fd.get(), record.bytes))
        return std::nullopt;
    // Its writer, or whoever finishes it, holds its lock while at work.
    record.live = ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    return record;
}

bool Records::remove(const std::string& name, int fd) const
{
    if (!stillNamed(m_folder.get(), name, fd))
        return true; // gone already
    return ::unlinkat(m_folder.get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool Records::finish(int fd)
{
    const std::string* name = found();
    if (name == nullptr)
        return true;
    const Fd recordFd(::openat(m_folder.get(), name->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!recordFd)
        return errno == ENOENT;
    if (const int error = lock(recordFd.get(), LOCK_EX, Clock::now() + LockWait)) {
        errno = error;
        return false;
    }
    std::string bytes;
    if (!stillNamed(m_folder.get(), *name, recordFd.get()))
        return true; // removed meanwhile
    std::string current;
    if (!readAll(recordFd.get(), bytes) || !readAll(fd, current))
        return false; // kept, for an access that can read them
    const auto record = record::decode(bytes);
    // A record that did not reach the disk whole was made before the file was touched; one of
    // another file that had the same number, or of this one before another program changed it,
    // can never apply. What it left may come back after a power cut: it is dropped again then.
    if (!record || !record->isFor(name == &m_name ? m_file : m_earlierFile) || !record->rewrite.fits(current))
        return remove(*name, recordFd.get());
    // Once the new bytes are on the disk, a record that came back would change nothing.
    return apply(fd, record->rewrite) && remove(*name, recordFd.get());
}

bool Records::readThrough(int fd, std::string& bytes) const
{
    const std::string* name = found();
    return record::ReadThrough([this] { return read(); }, [fd](std::string& into) { return readAll(fd, into); },
                               name == &m_earlierName ? m_earlierFile : m_file, bytes);
}

void Records::rewrite(const std::string& path, const std::string& target, int fd, std::string_view old,
                      const Content& content)
{
    if (const char* refusal = system::inPlaceRefusal(fd))
        ThrowIniWriteError(path, refusal);
    if (!m_folder)
        m_folder.reset(openRecordFolder(true, m_why));
    if (!m_folder)
        ThrowIniWriteError(path, "the file can be rewritten only in place, and there is no folder for the record "
                                 "that makes that safe: " + m_why);
    if (content.size() > old.size() && !system::reserve(fd, content.size()) && errno != EOPNOTSUPP)
        fail(path, errno);
    const record::Rewrite rewrite = record::Rewrite::between(old, content);

    // The record, whole and on the disk under its name, before the file is touched.
    std::string frame;
    const Fd recordFd(::openat(m_folder.get(), m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                               0600));
    if (!recordFd)
        fail(path, errno);
    // A record given up is emptied on the disk before it goes: should its name come back after a
    // power cut, it holds nothing to apply.
    const auto drop = [&] {
        return ::ftruncate(recordFd.get(), 0) == 0 && system::flushData(recordFd.get()) &&
               remove(m_name, recordFd.get());
    };
    if (lock(recordFd.get(), LOCK_EX, Clock::now() + LockWait) != 0 ||
        !writeRecord(recordFd.get(), record::encode(m_file, absolute(target), rewrite, frame)) ||
        !system::flushData(recordFd.get()) || ::fsync(m_folder.get()) != 0) {
        const int error = errno;
        drop();
        fail(path, error);
    }
    if (apply(fd, rewrite)) {
        remove(m_name, recordFd.get()); // should it come back after a power cut, it changes nothing
        return;
    }
    // A write that fails does not take effect later: the old bytes go back, and the record goes
    // for good. Where even that fails, the record finishes the write at the next access.
    const int error = errno;
    if (apply(fd, rewrite.undone()) && drop())
        fail(path, error);
    ThrowIniWriteError(path, system::errorText(error) +
                                 "; the new content is kept in a crash record, and the next read or write of "
                                 "the file will finish writing it");
}

} // namespace posix

} // namespace safefile

} // namespace Digbox
