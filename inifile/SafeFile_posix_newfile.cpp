// SPDX-License-Identifier: MIT
// Replacing a file by a new one, for the POSIX safe writes: the new file is written whole beside
// the old one and renamed over it.
#include "inifile/SafeFile_posix.h"
#include "inifile/SafeFile_system.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Digbox {

namespace safefile {

namespace posix {

namespace {

bool writeContent(int fd, const Content& content)
{
    const auto at = [](std::size_t offset) { return static_cast<off_t>(offset); };
    return writeAt(fd, content.before, 0) && writeAt(fd, content.inserted, at(content.before.size())) &&
           writeAt(fd, content.after, at(content.before.size() + content.inserted.size()));
}

} // namespace

void checkSizeLimit(const std::string& path, std::size_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        fail(path, EFBIG);
}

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

namespace {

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

} // namespace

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

// Until the folder is on the disk, a power cut can bring back the old file, or none.
std::string flushFolder(const std::string& target, int folder)
{
    Fd opened;
    if (folder < 0)
        opened.reset(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = folder >= 0 ? folder : opened.get();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) // EINVAL: a file system that flushes no folder
        return system::errorText(errno);
    return {};
}

} // namespace posix

} // namespace safefile

} // namespace Digbox
