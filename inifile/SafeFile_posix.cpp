// SPDX-License-Identifier: MIT
#include "inifile/SafeFile.h"
#include "inifile/SafeFile_system.h"

#include <Digbox/runtime/errors.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The file a path names, with symbolic links followed, one that points nowhere included.
std::string resolveLinks(const std::string& path)
{
    std::string file = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
        if (length < 0)
            return file; // not a link, or nothing there
        target.resize(static_cast<std::size_t>(length));
        file = target.starts_with('/') ? target : folderOf(file) + "/" + target;
    }
    fail(path, ELOOP);
}

bool lock(int fd, int how)
{
    while (::flock(fd, how) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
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

// Gives the new file the old one's owner, group, mode and extended attributes (ACLs among them);
// false when this user cannot.
bool copyIdentity(int from, const struct stat& old, int to)
{
    struct stat mine {};
    if (::fstat(to, &mine) != 0)
        return false;
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fchmod(to, old.st_mode & 07777) != 0) // after the owner: a change of owner clears set-id bits
        return false;
    return system::copyExtendedAttributes(from, to);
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

// Puts the old bytes back from the first one that changed: for a rewrite that did not finish.
void restoreTail(int fd, std::string_view old, std::size_t from)
{
    writeAt(fd, old.substr(from), static_cast<off_t>(from));
    ::ftruncate(fd, static_cast<off_t>(old.size()));
    system::flushData(fd);
}

// The writing of an in-place rewrite from the first byte that changes, in the child: only calls
// that are safe after a fork in a program with threads.
int rewriteTail(int fd, std::string_view old, const Content& content, std::size_t from)
{
    const std::size_t size = content.size();
    const auto at = [](std::size_t offset) { return static_cast<off_t>(offset); };
    const std::size_t insertedAt = content.before.size();
    if (writeAt(fd, content.before.substr(from), at(from)) && writeAt(fd, content.inserted, at(insertedAt)) &&
        writeAt(fd, content.after, at(insertedAt + content.inserted.size())) &&
        (size >= old.size() || ::ftruncate(fd, at(size)) == 0) && system::flushData(fd))
        return 0;
    const int error = errno != 0 ? errno : EIO;
    restoreTail(fd, old, from);
    return error;
}

void rewriteInPlace(const std::string& path, int fd, std::string_view old, const Content& content)
{
    if (const char* refusal = system::inPlaceRefusal(fd))
        ThrowIniWriteError(path, refusal);
    if (content.size() > old.size() && !system::reserve(fd, content.size()) && errno != EOPNOTSUPP)
        fail(path, errno);
    const std::size_t unchanged = static_cast<std::size_t>(
        std::mismatch(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(std::min(old.size(), content.before.size())),
                      content.before.begin())
            .first -
        old.begin());
    // The child shares the open file, and with it the lock: readers and writers wait for it even
    // after our death. It blocks every signal it can, and leaves our process group and session
    // before it writes, so Ctrl+C, a closed terminal or a logout that ends us leaves it to finish.
    // It reports through a pipe: waitpid would fail in a program that ignores SIGCHLD or reaps
    // every child itself.
    int report[2];
    if (!system::makePipe(report))
        fail(path, errno);
    const Fd reading(report[0]);
    Fd writing(report[1]);
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous); // inherited by the child from its first instant
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int error = rewriteTail(fd, old, content, unchanged);
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(0);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    writing.reset(); // so that the child's death ends our read
    if (child < 0)
        fail(path, forkError);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(reading.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        // ECHILD where the program ignores SIGCHLD or reaps its children: the pipe has told us
    }
    if (got != static_cast<ssize_t>(sizeof error)) {
        // The child died before it finished (the out-of-memory killer, say): we hold the old bytes.
        restoreTail(fd, old, unchanged);
        ThrowIniWriteError(path, "the process that rewrote the file was stopped");
    }
    if (error != 0)
        fail(path, error);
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

// A new name in the folder reaches the disk only with the folder: until then a power cut can bring
// back the old file, or none. A folder this user may not read cannot be opened to be flushed; the
// write itself is done, so that is no failure of it.
void flushFolder(const std::string& path, const std::string& target, const Fd& folder)
{
    Fd opened;
    if (!folder)
        opened.reset(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = folder ? folder.get() : opened.get();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) // EINVAL: a file system that flushes no folder
        fail(path, errno);
}

} // namespace

ReadResult Read(const std::string& path, std::string& bytes)
{
    bytes.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    if (!S_ISREG(st.st_mode))
        return ReadResult::Failed; // a FIFO could block, a device never end
    const Fd fd(::open(path.c_str(), O_RDONLY | openFlags));
    if (!fd)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    lock(fd.get(), LOCK_SH); // without a lock (some network file systems) the read goes on
    return readAll(fd.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
}

void Update(const std::string& path, const Plan& plan)
{
    const std::string target = resolveLinks(path);
    // Writers wait for each other on the folder, which outlives every replacement of the file: a
    // lock on the file alone would send a waiting writer back to the start each time another one
    // replaced it. The file's own lock, below, is what readers wait on.
    const Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        lock(folder.get(), LOCK_EX); // where it cannot be had, the file's lock still serialises
    ReadBuffer buffer;
    std::string& bytes = buffer.bytes();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) {
            if (errno != ENOENT)
                fail(path, errno);
            const auto content = plan({});
            if (!content)
                return;
            if (create(path, target, *content)) {
                flushFolder(path, target, folder);
                return;
            }
            continue; // another writer created it first: plan again on what it wrote
        }
        if (!S_ISREG(st.st_mode))
            failNotRegular(path);

        // A file we may only read is still opened: writing the value it already holds succeeds.
        int refusal = 0;
        Fd fd(::open(target.c_str(), O_RDWR | openFlags));
        if (!fd && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            refusal = errno;
            fd.reset(::open(target.c_str(), O_RDONLY | openFlags));
        }
        if (!fd) {
            if (errno == ENOENT)
                continue;
            fail(path, errno);
        }
        // A descriptor we may only read never writes: a shared lock is all it needs (and all a
        // network file system grants it).
        if (!lock(fd.get(), refusal == 0 ? LOCK_EX : LOCK_SH))
            fail(path, errno);
        // Another writer may have replaced the file while we waited for the lock.
        struct stat locked {};
        struct stat current {};
        if (::fstat(fd.get(), &locked) != 0)
            fail(path, errno);
        if (::stat(target.c_str(), &current) != 0 || current.st_ino != locked.st_ino || current.st_dev != locked.st_dev)
            continue;
        if (!S_ISREG(locked.st_mode))
            failNotRegular(path);
        if (!readAll(fd.get(), bytes))
            fail(path, errno);

        const auto content = plan(bytes);
        if (!content)
            return;
        if (refusal == 0 && !hasWriteBit(locked.st_mode))
            refusal = EACCES;
        if (refusal != 0)
            fail(path, refusal);
        checkSizeLimit(path, content->size());
        removeLeftovers(target);
        if (replace(path, target, fd.get(), locked, *content))
            flushFolder(path, target, folder);
        else
            rewriteInPlace(path, fd.get(), bytes, *content);
        return;
    }
    ThrowIniWriteError(path, "another program keeps replacing the file");
}

std::string TemporaryName(const std::string& path)
{
    return folderOf(path) + "/" + TemporaryFileName(nameOf(path));
}

} // namespace safefile

} // namespace Digbox
