// SPDX-License-Identifier: MIT
#include "inifile/SafeFile.h"
#include "inifile/SafeFile_record.h"
#include "inifile/SafeFile_system.h"

#include <Digbox/runtime/errors.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Digbox {

namespace safefile {

namespace {

// A file descriptor, closed on every way out.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            const int saved = errno; // a failure being reported keeps its reason
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

constexpr int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK; // a FIFO must not block the open

[[noreturn]] void fail(const std::string& path, int error)
{
    ThrowIniWriteError(path, system::errorText(error));
}

[[noreturn]] void failNotRegular(const std::string& path)
{
    ThrowIniWriteError(path, "not a regular file");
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

// The file a path names, its symbolic links followed one by one, one that points nowhere
// included: 0, or why it may not be followed. The kernel follows the links again when the file is
// opened, with its own protections, and the file opened is checked against this one. A link in a
// sticky folder that anyone may write (/tmp) is followed only when it belongs to this user or to
// the folder's owner, as the kernel's protected_symlinks has it, whatever the system's setting:
// else another user could send a write into any file of ours.
int followLinks(const std::string& path, std::string& file)
{
    file = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return 0; // not a link, or nothing there
        struct stat folder {};
        constexpr mode_t sharedSticky = S_ISVTX | S_IWOTH;
        if (::stat(folderOf(file).c_str(), &folder) == 0 && (folder.st_mode & sharedSticky) == sharedSticky &&
            link.st_uid != ::geteuid() && link.st_uid != folder.st_uid)
            return EACCES;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
        if (length < 0)
            return 0;
        target.resize(static_cast<std::size_t>(length));
        file = target.starts_with('/') ? target : folderOf(file) + "/" + target;
    }
    return ELOOP;
}

using Clock = std::chrono::steady_clock;

// Takes the lock, waiting for whoever holds it until the deadline: 0, or why it was not taken
// (EWOULDBLOCK: still held at the deadline). The wait runs in a thread of its own, on a copy of
// the descriptor (the same open file, so the same lock), so that it can be given up: should the
// caller close its descriptor meanwhile, the lock that thread then gets goes when it closes its
// copy.
int lock(int fd, int how, Clock::time_point deadline)
{
    while (::flock(fd, how | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        struct Wait {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            int error = 0;
        };
        const auto wait = std::make_shared<Wait>();
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return errno;
        std::thread([copy, how, wait] {
            int result = 0;
            while ((result = ::flock(copy, how)) != 0 && errno == EINTR) {
            }
            const int error = result == 0 ? 0 : errno;
            ::close(copy);
            const std::lock_guard guard(wait->mutex);
            wait->finished = true;
            wait->error = error;
            wait->done.notify_one();
        }).detach();
        std::unique_lock guard(wait->mutex);
        if (!wait->done.wait_until(guard, deadline, [&] { return wait->finished; }))
            return EWOULDBLOCK;
        return wait->error;
    }
    return 0;
}

bool readAll(int fd, std::string& bytes)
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

// The crash records of rewrites in place (see SafeFile_record.h), kept here.

record::Identity identityOf(const struct stat& file)
{
    record::Identity identity {};
    const std::uint64_t device = static_cast<std::uint64_t>(file.st_dev);
    const std::uint64_t inode = static_cast<std::uint64_t>(file.st_ino);
    std::memcpy(identity.data(), &device, sizeof device);
    std::memcpy(identity.data() + sizeof device, &inode, sizeof inode);
    return identity;
}

// This user's folder of records, open: $XDG_STATE_HOME/digbox, or ~/.local/state/digbox when
// XDG_STATE_HOME is unset or not absolute. Made (0700) when create is true and it is missing. -1
// with why set when there is none, or when it belongs to someone else or others may write it.
int openRecordFolder(bool create, std::string& why)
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
    if (fd < 0) {
        why = folder + ": " + system::errorText(errno);
        return -1;
    }
    // A record there rewrites a file of ours: the folder must be ours alone.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        why = folder + ": the folder is not this user's alone";
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Makes the record of the rewrite of file durable in folder: written, flushed, and its name on the
// disk. False with errno set.
bool writeRecord(int folder, const std::string& name, const std::string& bytes)
{
    const Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd && writeAt(fd.get(), bytes, 0) && system::flushData(fd.get()))
        return ::fsync(folder) == 0;
    const int error = errno;
    ::unlinkat(folder, name.c_str(), 0);
    errno = error;
    return false;
}

// The record called name in folder: nothing when there is none (found false), or when what is
// there did not reach the disk whole or is another file's.
std::optional<record::Rewrite> readRecord(int folder, const std::string& name, const struct stat& file, bool& found)
{
    const Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    found = static_cast<bool>(fd);
    std::string bytes;
    if (!fd || !readAll(fd.get(), bytes))
        return std::nullopt;
    return record::decode(bytes, identityOf(file));
}

// Removes the record called name from folder, for good (the folder is flushed). False with errno
// set. Safe in a child process.
bool removeRecord(int folder, const char* name)
{
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT)
        return false;
    return ::fsync(folder) == 0;
}

bool writeContent(int fd, const Content& content)
{
    const auto at = [](std::size_t offset) { return static_cast<off_t>(offset); };
    return writeAt(fd, content.before, 0) && writeAt(fd, content.inserted, at(content.before.size())) &&
           writeAt(fd, content.after, at(content.before.size() + content.inserted.size()));
}

void checkSizeLimit(const std::string& path, std::size_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        fail(path, EFBIG);
}

// Removes what a writer that died left of its temporary files. Called with the file locked, so no
// living writer of it has one.
void removeLeftovers(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string prefix = TemporaryPrefix(nameOf(target));
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix) && name.ends_with(TemporarySuffix))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new file beside the target that becomes the target at the end. It has no name until then
// where the file system allows that, so that a crash leaves nothing behind; elsewhere it has a
// temporary name, which the next write removes should we die before the rename.
class NewFile {
public:
    NewFile(const std::string& target, mode_t mode)
    {
        m_fd.reset(system::openUnnamed(folderOf(target), mode));
        if (m_fd || errno != EOPNOTSUPP)
            return;
        for (int attempt = 0; attempt < 16 && !m_fd; ++attempt) {
            m_name = TemporaryName(target);
            m_fd.reset(::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (!m_fd && errno != EEXIST)
                break;
        }
        if (!m_fd)
            m_name.clear();
    }
    ~NewFile()
    {
        if (!m_name.empty()) {
            const int saved = errno;
            ::unlink(m_name.c_str());
            errno = saved;
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return m_fd.get(); }
    explicit operator bool() const { return static_cast<bool>(m_fd); }

    // Puts the file in the target's place.
    bool replace(const std::string& target)
    {
        if (m_name.empty() && !giveName(TemporaryName(target)))
            return false;
        if (::rename(m_name.c_str(), target.c_str()) != 0)
            return false;
        m_name.clear();
        return true;
    }

    // Puts the file where none is; false with EEXIST when another writer was first.
    bool create(const std::string& target)
    {
        if (m_name.empty())
            return link(target);
        if (::link(m_name.c_str(), target.c_str()) != 0)
            return false;
        ::unlink(m_name.c_str());
        m_name.clear();
        return true;
    }

private:
    bool link(const std::string& name) const { return system::linkUnnamed(m_fd.get(), name); }

    bool giveName(const std::string& name)
    {
        if (!link(name))
            return false;
        m_name = name;
        return true;
    }

    Fd m_fd;
    std::string m_name;
};

// Gives the new file the old one's owner, group, mode and extended attributes (ACLs among them),
// exactly: what the folder's default ACL gave it goes. False when this user cannot.
bool copyIdentity(int from, const struct stat& old, int to)
{
    struct stat mine {};
    if (::fstat(to, &mine) != 0)
        return false;
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    if (!system::copyExtendedAttributes(from, to))
        return false;
    // After the owner (a change of owner clears set-id bits) and after the access list, whose mask
    // the group bits then set to the old file's.
    return ::fchmod(to, old.st_mode & 07777) == 0;
}

// Writes the content into a new file and renames it over the old one: true when done. False,
// with nothing changed, where a new file could not keep the old one as it is.
bool replace(const std::string& path, const std::string& target, int fd, const struct stat& old, const Content& content)
{
    if (old.st_nlink > 1)
        return false; // a rename would part the names of a hard-linked file
    struct stat folder {};
    if (::stat(folderOf(target).c_str(), &folder) != 0)
        fail(path, errno);
    if (!hasWriteBit(folder.st_mode))
        return false;
    NewFile file(target, S_IRUSR | S_IWUSR);
    if (!file) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return false;
        fail(path, errno);
    }
    if (!copyIdentity(fd, old, file.fd()))
        return false;
    if (!writeContent(file.fd(), content) || !system::flushData(file.fd()))
        fail(path, errno);
    if (file.replace(target))
        return true;
    // A file mounted on its own (as one configuration file is handed to a container) cannot be
    // renamed over, nor can one whose folder is another file system's.
    if (errno == EBUSY || errno == EXDEV)
        return false;
    fail(path, errno);
}

// Writes a rewrite's new bytes at its offset, gives the file its new size and brings it to the
// disk: true when done. Safe in a child process after fork.
bool applyRewrite(int fd, std::size_t offset, const record::Pieces& data, std::size_t newSize)
{
    off_t at = static_cast<off_t>(offset);
    for (const std::string_view piece : data) {
        if (!writeAt(fd, piece, at))
            return false;
        at += static_cast<off_t>(piece.size());
    }
    return ::ftruncate(fd, static_cast<off_t>(newSize)) == 0 && system::flushData(fd);
}

// Finishes a rewrite in place that a writer left undone (killed, or cut short by a power cut), from
// its record, or drops a record that did not reach the disk whole. Called with the file locked
// for writing. False, with errno set, when a record is there and could not be finished.
bool finishRewrite(int fd, const struct stat& file)
{
    std::string ignored;
    const Fd folder(openRecordFolder(false, ignored));
    const std::string name = record::name(identityOf(file));
    bool found = false;
    const auto rewrite = folder ? readRecord(folder.get(), name, file, found) : std::nullopt;
    if (!found)
        return true;
    if (rewrite && !applyRewrite(fd, rewrite->offset, {rewrite->data}, rewrite->newSize))
        return false;
    return removeRecord(folder.get(), name.c_str());
}

// Rewrites the file where it stands. A crash record of the new bytes is made durable first, so
// that a rewrite cut short anywhere (every process killed, a power cut) is finished by whoever
// next reads or writes the file. The writing itself runs in a child, which shares the open file
// and with it the lock: readers and writers wait for it even after our death, and other programs
// see the file whole as long as the child lives. It blocks every signal it can, and leaves our
// process group and session before it writes, so Ctrl+C, a closed terminal or a logout that ends
// us leaves it to finish.
void rewriteInPlace(const std::string& path, int fd, const struct stat& file, std::string_view old, const Content& content)
{
    if (const char* refusal = system::inPlaceRefusal(fd))
        ThrowIniWriteError(path, refusal);
    std::string why;
    const Fd records(openRecordFolder(true, why));
    if (!records)
        ThrowIniWriteError(path, "the file can be rewritten only in place, and there is no folder for the record "
                                 "that makes that safe: " + why);
    if (content.size() > old.size() && !system::reserve(fd, content.size()) && errno != EOPNOTSUPP)
        fail(path, errno);
    std::size_t from = 0;
    const record::Pieces data = record::changes(old, content, from);
    const record::Identity identity = identityOf(file);
    const std::string recordName = record::name(identity);
    if (!writeRecord(records.get(), recordName, record::encode(identity, from, content.size(), data)))
        fail(path, errno);

    struct Job {
        int fd;
        int records;
        const char* recordName;
        std::size_t from;
        const record::Pieces* data;
        std::size_t size;
    } job{fd, records.get(), recordName.c_str(), from, &data, content.size()};
    const auto rewrite = [](void* argument) {
        const Job& mine = *static_cast<const Job*>(argument);
        ::setsid();
        if (applyRewrite(mine.fd, mine.from, *mine.data, mine.size) && removeRecord(mine.records, mine.recordName))
            return 0;
        return errno != 0 ? errno : EIO;
    };
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous); // inherited by the child from its first instant
    const int result = system::runInChild(rewrite, &job);
    const int childError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (result == 0)
        return;
    if (result == system::noChild) {
        removeRecord(records.get(), recordName.c_str()); // nothing was written
        fail(path, childError);
    }
    // The child died before it finished (the out-of-memory killer, say), or the system refused it
    // something: the rewrite is finished from its record here, and what still fails is reported
    // (the record stays for the next reader or writer).
    if (!applyRewrite(fd, from, data, content.size()) || !removeRecord(records.get(), recordName.c_str()))
        fail(path, result > 0 ? result : errno);
}

// Creates the missing file whole; false when another writer created it meanwhile.
bool create(const std::string& path, const std::string& target, const Content& content)
{
    struct stat folder {};
    if (::stat(folderOf(target).c_str(), &folder) != 0)
        fail(path, errno);
    if (!S_ISDIR(folder.st_mode))
        fail(path, ENOTDIR);
    if (!hasWriteBit(folder.st_mode))
        fail(path, EACCES);
    checkSizeLimit(path, content.size());
    // The mode any new file gets here: 0666 less the umask, or the folder's default ACL.
    NewFile file(target, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (!file || !writeContent(file.fd(), content) || !system::flushData(file.fd()))
        fail(path, errno);
    if (file.create(target))
        return true;
    if (errno == EEXIST)
        return false;
    fail(path, errno);
}

// Brings the folder, and with it the file's new name, to the disk: until then a power cut can
// bring back the old file, or none. Empty, or why it could not. A folder this user may not read
// cannot be opened to be flushed: that is no failure.
std::string flushFolder(const std::string& target, const Fd& folder)
{
    Fd opened;
    if (!folder)
        opened.reset(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = folder ? folder.get() : opened.get();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) // EINVAL: a file system that flushes no folder
        return system::errorText(errno);
    return {};
}

// Reads the file whole, as a rewrite in place left undone would make it: for a reader that could
// not finish that rewrite itself.
bool readThroughRecord(int fd, const struct stat& file, std::string& bytes)
{
    if (!readAll(fd, bytes))
        return false;
    std::string ignored;
    const Fd records(openRecordFolder(false, ignored));
    bool found = false;
    if (records) {
        if (const auto rewrite = readRecord(records.get(), record::name(identityOf(file)), file, found))
            rewrite->applyTo(bytes);
    }
    return true;
}

} // namespace

ReadResult Read(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::string target;
    if (followLinks(path, target) != 0)
        return ReadResult::Failed;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    if (!S_ISREG(st.st_mode))
        return ReadResult::Failed; // a FIFO could block, a device never end
    Fd fd(::open(path.c_str(), O_RDONLY | openFlags));
    if (!fd)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    const auto deadline = Clock::now() + LockWait;
    // Without the lock (held too long by another program, or none on some network file systems)
    // the read goes on: a rewrite in place that may be under way is read through its record.
    const bool locked = lock(fd.get(), LOCK_SH, deadline) == 0;
    std::string ignored;
    const Fd records(openRecordFolder(false, ignored));
    if (records && ::faccessat(records.get(), record::name(identityOf(st)).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        // A rewrite cut short: finished here, under the lock for writing, where this user may.
        Fd writable(::open(path.c_str(), O_RDWR | openFlags));
        struct stat again {};
        if (writable && ::fstat(writable.get(), &again) == 0 && again.st_ino == st.st_ino &&
            again.st_dev == st.st_dev && locked && ::flock(fd.get(), LOCK_UN) == 0 &&
            lock(writable.get(), LOCK_EX, deadline) == 0 && finishRewrite(writable.get(), st)) {
            fd.reset(writable.release());
            return readAll(fd.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
        }
        return readThroughRecord(fd.get(), st, bytes) ? ReadResult::Read : ReadResult::Failed;
    }
    return readAll(fd.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
}

Updated Update(const std::string& path, const Plan& plan)
{
    const auto deadline = Clock::now() + LockWait;
    std::string target;
    if (const int refusal = followLinks(path, target))
        fail(path, refusal);
    // Writers wait for each other on the folder, which outlives every replacement of the file: a
    // lock on the file alone would send a waiting writer back to the start each time another one
    // replaced it. The file's own lock, below, is what readers wait on.
    const Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) {
        // Where it cannot be had at all, the file's lock still serialises.
        if (const int error = lock(folder.get(), LOCK_EX, deadline); error == EWOULDBLOCK)
            ThrowIniWriteError(path, LockTimeoutReason());
    }
    ReadBuffer buffer;
    std::string& bytes = buffer.bytes();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (attempt > 0) {
            if (const int refusal = followLinks(path, target))
                fail(path, refusal);
        }
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) {
            if (errno != ENOENT)
                fail(path, errno);
            const auto content = plan({});
            if (!content)
                return {};
            if (create(path, target, *content))
                return {flushFolder(target, folder)};
            continue; // another writer created it first: plan again on what it wrote
        }
        if (!S_ISREG(st.st_mode))
            failNotRegular(path);

        // The kernel follows the links once more, with its own protections; the file it opens must
        // be the one planned. A file we may only read is still opened: writing the value it
        // already holds succeeds.
        int refusal = 0;
        Fd fd(::open(path.c_str(), O_RDWR | openFlags));
        if (!fd && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            refusal = errno;
            fd.reset(::open(path.c_str(), O_RDONLY | openFlags));
        }
        if (!fd) {
            if (errno == ENOENT)
                continue;
            fail(path, errno);
        }
        // A descriptor we may only read never writes: a shared lock is all it needs (and all a
        // network file system grants it).
        if (const int error = lock(fd.get(), refusal == 0 ? LOCK_EX : LOCK_SH, deadline); error != 0)
            error == EWOULDBLOCK ? ThrowIniWriteError(path, LockTimeoutReason()) : fail(path, error);
        // Another writer may have replaced the file while we waited for the lock.
        struct stat locked {};
        struct stat current {};
        if (::fstat(fd.get(), &locked) != 0)
            fail(path, errno);
        if (::stat(target.c_str(), &current) != 0 || current.st_ino != locked.st_ino || current.st_dev != locked.st_dev)
            continue;
        if (!S_ISREG(locked.st_mode))
            failNotRegular(path);
        // A rewrite in place that a writer left undone is finished first (or, on a file we may
        // only read, read through).
        if (refusal == 0 && !finishRewrite(fd.get(), locked))
            fail(path, errno);
        if (!readThroughRecord(fd.get(), locked, bytes))
            fail(path, errno);

        const auto content = plan(bytes);
        if (!content)
            return {};
        if (refusal == 0 && !hasWriteBit(locked.st_mode))
            refusal = EACCES;
        if (refusal != 0)
            fail(path, refusal);
        checkSizeLimit(path, content->size());
        removeLeftovers(target);
        if (replace(path, target, fd.get(), locked, *content))
            return {flushFolder(target, folder)};
        rewriteInPlace(path, fd.get(), locked, bytes, *content);
        return {};
    }
    ThrowIniWriteError(path, "another program keeps replacing the file");
}

void FlushFolder(const std::string& path)
{
    std::string target;
    if (followLinks(path, target) != 0)
        return;
    if (const std::string why = flushFolder(target, Fd()); !why.empty())
        ThrowIniWriteError(path, "the file is written, but its folder could not be brought to the disk: " + why);
}

std::string TemporaryName(const std::string& path)
{
    return folderOf(path) + "/" + TemporaryFileName(nameOf(path));
}

} // namespace safefile

} // namespace Digbox
