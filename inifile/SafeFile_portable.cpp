// SPDX-License-Identifier: MIT
// The safe writes' system calls on every POSIX system other than Linux (macOS, the BSDs): POSIX
// alone. Built on Linux too with DIGBOX_PORTABLE_POSIX, so that this path is tested.
#include "inifile/SafeFile_system.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Digbox {

namespace safefile {

namespace system {

namespace {

// strerror_r is the XSI one (an int) or, with GNU extensions, the GNU one (the text).
[[maybe_unused]] const char* textOf(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* textOf(const char* text, const char*)
{
    return text;
}

} // namespace

std::string errorText(int error)
{
    // The C locale's description, which is English, whatever locale the program has set.
    char buffer[256] = {};
    const char* description = nullptr;
    if (const locale_t c = ::newlocale(LC_MESSAGES_MASK, "C", nullptr)) {
        const locale_t previous = ::uselocale(c);
        description = textOf(::strerror_r(error, buffer, sizeof buffer), buffer);
        std::string text = description != nullptr ? description : "";
        ::uselocale(previous);
        ::freelocale(c);
        if (!text.empty()) {
            if (text[0] >= 'A' && text[0] <= 'Z')
                text[0] = static_cast<char>(text[0] - 'A' + 'a');
            return text;
        }
    }
    return "error " + std::to_string(error);
}

int openNoLinks(const std::string& target, int flags)
{
    return ::open(target.c_str(), flags | O_NOFOLLOW); // POSIX can refuse a link in the last name alone
}

int openUnnamed(const std::string&, mode_t)
{
    errno = EOPNOTSUPP; // no unnamed files in POSIX: a temporary name it is
    return -1;
}

bool linkUnnamed(int, const std::string&)
{
    errno = EOPNOTSUPP;
    return false;
}

bool reserve(int, std::size_t)
{
    // posix_fallocate would make room only by growing the file at once, and a writer killed before
    // its rewrite takes over would leave it grown: no room is made ahead. A full disk then stops
    // the rewrite itself, and the old bytes are put back.
    errno = EOPNOTSUPP;
    return false;
}

bool flushData(int fd)
{
    return ::fsync(fd) == 0;
}

Origin originOf(int fd)
{
    // POSIX keeps neither birth nor generation: the record's checks of the bytes tell a new file.
    Origin origin;
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) == 0)
        origin.fileSystem = static_cast<std::uint64_t>(fs.f_fsid);
    return origin;
}

bool copyExtendedAttributes(int, int)
{
    return true; // POSIX knows none: a new file keeps owner, group and mode only
}

const char* inPlaceRefusal(int)
{
    return nullptr; // POSIX cannot tell a network or copy-on-write file system
}

} // namespace system

} // namespace safefile

} // namespace Digbox
