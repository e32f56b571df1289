// SPDX-License-Identifier: MIT
// The safe reads and writes on POSIX systems: Read and Update, from the pieces of
// SafeFile_posix.h.
#include "inifile/SafeFile.h"
#include "inifile/SafeFile_posix.h"
#include "inifile/SafeFile_system.h"

#include <Digbox/runtime/errors.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Digbox {

namespace safefile {

using namespace posix;

namespace {

constexpr int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK; // a FIFO must not block the open

[[noreturn]] void failNotRegular(const std::string& path)
{
    ThrowIniWriteError(path, "not a regular file");
}

} // namespace

ReadResult Read(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::string target;
    struct stat st {};
    Fd fd;
    // The path's links followed by hand (see followLinks), then the file opened with none on the
    // way: a link put in meanwhile sends the walk round again.
    for (int attempt = 0; !fd; ++attempt) {
        if (followLinks(path, target) != 0)
            return ReadResult::Failed;
        if (::stat(target.c_str(), &st) != 0)
            return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        if (!S_ISREG(st.st_mode))
            return ReadResult::Failed; // a FIFO could block, a device never end
        fd.reset(system::openNoLinks(target, O_RDONLY | openFlags));
        if (!fd && (errno != ELOOP || attempt == 10))
            return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    const auto deadline = Clock::now() + LockWait;
    // Without the lock (held too long by another program, or none on some network file systems)
    // the read goes on: a rewrite in place that may be under way is read through its record.
    bool locked = lock(fd.get(), LOCK_SH, deadline) == 0;
    Records records(fd.get(), st);
    if (locked && records.pending()) {
        // A rewrite cut short: finished here, under the lock for writing, where this user may.
        Fd writable(system::openNoLinks(target, O_RDWR | openFlags));
        struct stat again {};
        if (writable && ::fstat(writable.get(), &again) == 0 && again.st_ino == st.st_ino &&
            again.st_dev == st.st_dev) {
            locked = ::flock(fd.get(), LOCK_UN) != 0;
            if (lock(writable.get(), LOCK_EX, deadline) == 0 && records.finish(writable.get()))
                return readAll(writable.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
        }
    }
    if (!locked || records.pending())
        return records.readThrough(fd.get(), bytes) ? ReadResult::Read : ReadResult::Failed;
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
                return {flushFolder(target, folder.get())};
            continue; // another writer created it first: plan again on what it wrote
        }
        if (!S_ISREG(st.st_mode))
            failNotRegular(path);

        // The file is opened with no link on the way, so a link put in since the walk (another
        // user's, in a sticky folder) sends the walk round again. A file we may only read is still
        // opened: writing the value it already holds succeeds.
        int refusal = 0;
        Fd fd(system::openNoLinks(target, O_RDWR | openFlags));
        if (!fd && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
            refusal = errno;
            fd.reset(system::openNoLinks(target, O_RDONLY | openFlags));
        }
        if (!fd) {
            if (errno == ENOENT || errno == ELOOP)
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
        if (::lstat(target.c_str(), &current) != 0 || current.st_ino != locked.st_ino ||
            current.st_dev != locked.st_dev)
            continue;
        if (!S_ISREG(locked.st_mode))
            failNotRegular(path);
        // A rewrite in place that a writer left undone is finished first (or, on a file we may
        // only read, read through).
        Records records(fd.get(), locked);
        if (refusal == 0 && !records.finish(fd.get()))
            fail(path, errno);
        if (!(refusal == 0 ? readAll(fd.get(), bytes) : records.readThrough(fd.get(), bytes)))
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
            return {flushFolder(target, folder.get())};
        records.rewrite(path, target, fd.get(), bytes, *content);
        return {};
    }
    ThrowIniWriteError(path, "another program keeps replacing the file");
}

void FlushFolder(const std::string& path)
{
    std::string target;
    if (followLinks(path, target) != 0)
        return;
    if (const std::string why = flushFolder(target, -1); !why.empty())
        ThrowIniWriteError(path, "the file is written, but its folder could not be brought to the disk: " + why);
}

std::string TemporaryName(const std::string& path)
{
    return folderOf(path) + "/" + TemporaryFileName(nameOf(path));
}

} // namespace safefile

} // namespace Digbox
