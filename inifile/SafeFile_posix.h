// SPDX-License-Identifier: MIT
#pragma once

// What the POSIX safe writes share among their files: SafeFile_posix.cpp reads and updates,
// SafeFile_posix_files.cpp holds descriptors, paths, links and locks, SafeFile_posix_newfile.cpp
// replaces a file by a new one, and SafeFile_posix_records.cpp rewrites one in place under its
// crash record.

#include "inifile/SafeFile.h"
#include "inifile/SafeFile_record.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace Digbox {

namespace safefile {

namespace posix {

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
    void reset(int fd = -1);

private:
    int m_fd;
};

[[noreturn]] void fail(const std::string& path, int error);

bool hasWriteBit(mode_t mode);
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

/// The file a path names, every symbolic link on it followed, name by name, one that points nowhere
/// included: 0, or why it may not be followed (EACCES, ELOOP). A link in a sticky folder that anyone
/// may write (/tmp) is followed only when it belongs to this user or to the folder's owner, as the
/// kernel's protected_symlinks has it, whatever the system's setting, wherever it lies on the path:
/// else another user could send a write into any file of ours. The kernel follows the links again
/// when the file is opened, with its own protections, and the file opened is checked against this
/// one.
int followLinks(const std::string& path, std::string& file);

using Clock = std::chrono::steady_clock;

/// Takes flock's lock, waiting for whoever holds it until the deadline: 0, or why it was not taken
/// (EWOULDBLOCK: still held at the deadline). It asks again and again, at growing pauses, so that
/// nothing is left waiting once the call returns.
int lock(int fd, int how, Clock::time_point deadline);

/// The whole file, from its start; false with errno set.
bool readAll(int fd, std::string& bytes);

/// Writes all of bytes at offset; false with errno set.
bool writeAt(int fd, std::string_view bytes, off_t offset);

// Replacing the file by a new one (SafeFile_posix_newfile.cpp).

/// Writes the content into a new file and renames it over the old one: true when done. False,
/// with nothing changed, where a new file could not keep the old one as it is.
bool replace(const std::string& path, const std::string& target, int fd, const struct stat& old, const Content& content);

/// Creates the missing file whole; false when another writer created it meanwhile.
bool create(const std::string& path, const std::string& target, const Content& content);

/// Refuses, with the reason, content beyond the file-size limit.
void checkSizeLimit(const std::string& path, std::size_t size);

/// Removes what a writer that died left of its temporary files. Called with the file locked, so
/// no living writer of it has one.
void removeLeftovers(const std::string& target);

/// Brings the folder of target to the disk: empty, or why it could not. A folder this user may not
/// read cannot be opened to be flushed: that is no failure.
std::string flushFolder(const std::string& target, int folder);

// Rewriting the file in place (SafeFile_posix_records.cpp).

/// This user's records, while an operation on one file runs: the folder, when there is one, and
/// what it holds for that file.
class Records {
public:
    /// The records for the file open as fd, described by file. Records of files that can never be
    /// rewritten again (gone, or another file under the name now) are removed meanwhile.
    Records(int fd, const struct stat& file);

    /// Whether a record of the file is there.
    bool pending() const;

    /// Finishes a rewrite in place that a writer left undone, from its record, where the file
    /// still holds what that rewrite may have left; drops the record otherwise. Called with fd
    /// locked for writing. False, with errno set, when a record is there and could not be handled.
    bool finish(int fd);

    /// Reads the file whole into bytes, as a rewrite in place under way or left undone would make
    /// it: for a reader that cannot finish it. Returns the old file or the new one whole, also
    /// without the lock, unless another program writes the file its own way meanwhile.
    bool readThrough(int fd, std::string& bytes) const;

    /// Rewrites the file (target, as path names it) in place from old to content, under a crash
    /// record (see Update). Raises with the reason when it did not, with the file as it was; or,
    /// where neither the rewrite nor the putting back of the old bytes could be done, says that the
    /// next access will finish it.
    void rewrite(const std::string& path, const std::string& target, int fd, std::string_view old,
                 const Content& content);

private:
    // The name of the file's record where there is one: of this version, or of the earlier one.
    const std::string* found() const;
    // The record as a reader finds it, or nothing when there is none.
    std::optional<record::Found> read() const;
    // Removes the record called name, which fd, locked, holds open.
    bool remove(const std::string& name, int fd) const;

    std::string m_why; // why there is no folder
    Fd m_folder;
    record::Identity m_file {};
    std::string m_name;
    record::Identity m_earlierFile {}; // as the earlier version named records
    std::string m_earlierName;
};

} // namespace posix

} // namespace safefile

} // namespace Digbox
