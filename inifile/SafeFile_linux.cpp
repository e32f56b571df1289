// SPDX-License-Identifier: MIT
// The safe writes' system calls on Linux.
#include "inifile/SafeFile_system.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Digbox {

namespace safefile {

namespace system {

std::string errorText(int error)
{
    // The C library's own English description, whatever the locale.
    const char* description = ::strerrordesc_np(error);
    std::string text = description != nullptr ? description : "error " + std::to_string(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

int openNoLinks(const std::string& target, int flags)
{
    open_how how {};
    how.flags = static_cast<__u64>(static_cast<unsigned>(flags));
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, target.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) // EPERM: a sandbox that refuses the call
        return static_cast<int>(fd);
    return ::open(target.c_str(), flags | O_NOFOLLOW); // before Linux 5.6
}

int openUnnamed(const std::string& folder, mode_t mode)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP; // a kernel or file system without unnamed files
    return fd;
}

bool linkUnnamed(int fd, const std::string& name)
{
    // The superuser links the descriptor itself; everyone else through its /proc entry.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool reserve(int fd, std::size_t size)
{
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0;
}

bool flushData(int fd)
{
    return ::fdatasync(fd) == 0;
}

Origin originOf(int fd)
{
    Origin origin;
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME) != 0)
        origin.born = static_cast<std::int64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        origin.generation = static_cast<unsigned>(generation);
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0) {
        int parts[2];
        std::memcpy(parts, &fs.f_fsid, sizeof parts);
        origin.fileSystem = static_cast<std::uint64_t>(static_cast<unsigned>(parts[0])) << 32 |
                            static_cast<unsigned>(parts[1]);
    }
    return origin;
}

namespace {

// The names of a file's extended attributes, each ended by a null character; false with errno set.
bool listAttributes(int fd, std::string& names)
{
    for (;;) {
        const ssize_t listed = ::flistxattr(fd, nullptr, 0);
        if (listed < 0)
            return false;
        names.assign(static_cast<std::size_t>(listed), '\0');
        const ssize_t length = ::flistxattr(fd, names.data(), names.size());
        if (length >= 0) {
            names.resize(static_cast<std::size_t>(length));
            return true;
        }
        if (errno != ERANGE) // ERANGE: one was added meanwhile
            return false;
    }
}

bool listed(const std::string& names, std::string_view name)
{
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        if (std::string_view(names.c_str() + at) == name)
            return true;
    }
    return false;
}

} // namespace

bool copyExtendedAttributes(int from, int to)
{
    std::string names;
    std::string added;
    if (!listAttributes(from, names) || !listAttributes(to, added))
        return errno == ENOTSUP; // none on this file system
    // What the new file got of its own (an access list from the folder's default one) goes first.
    for (std::size_t at = 0; at < added.size(); at = added.find('\0', at) + 1) {
        const char* name = added.c_str() + at;
        if (!listed(names, name) && ::fremovexattr(to, name) != 0)
            return false;
    }
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            return false;
    }
    return true;
}

// On a network file system a lock does not hold against other machines' readers and writers,
// and a rewrite cut short there could not be finished from a record on this machine alone. On a
// copy-on-write file system every overwrite takes new blocks, so a full disk can stop the rewrite,
// and the putting back of the old bytes, half-way.
const char* inPlaceRefusal(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return nullptr;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42ul: // CIFS
    case 0xFE534D42ul: // SMB2
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
        return "the file cannot be rewritten in place safely on a network file system";
    case BTRFS_SUPER_MAGIC:
    case 0x2FC12FC1ul: // ZFS
    case 0xCA451A4Eul: // bcachefs
        return "the file cannot be rewritten in place safely on a copy-on-write file system";
    default:
        return nullptr;
    }
}

} // namespace system

} // namespace safefile

} // namespace Digbox
