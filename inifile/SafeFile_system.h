// SPDX-License-Identifier: MIT
#pragma once

// What the safe writes of SafeFile_posix.cpp ask of the system beyond POSIX. Linux gives each of
// these in its own way (SafeFile_linux.cpp); every other POSIX system, macOS and the BSDs among
// them, takes the portable answers of SafeFile_portable.cpp, which a build can also choose on
// Linux (DIGBOX_PORTABLE_POSIX) so that they are tested here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace Digbox {

namespace safefile {

namespace system {

/// The system's description of an error number in English, whatever the user's language, with a
/// lower-case first letter ("no space left on device").
std::string errorText(int error);

/// Opens the file that target names without following any symbolic link on the way (ELOOP where
/// one is met: a link put in since the path was walked), where the system can tell; elsewhere
/// without following one in its last name. -1 with errno set.
int openNoLinks(const std::string& target, int flags);

/// A new file in the folder that has no name yet, open for writing, or -1 with errno set:
/// EOPNOTSUPP where the system or the file system has no such files.
int openUnnamed(const std::string& folder, mode_t mode);

/// Gives a file made by openUnnamed its first name; false with errno set.
bool linkUnnamed(int fd, const std::string& name);

/// Makes room on the disk for size bytes without changing the file's size, so that a full disk
/// refuses a rewrite before it starts; false with errno set, EOPNOTSUPP where room cannot be made
/// ahead.
bool reserve(int fd, std::size_t size);

/// Brings the file's data to the disk.
bool flushData(int fd);

/// What tells the file from every other, beyond its number: the id of its file system, which
/// outlives a reboot that numbers the devices anew, and, from one made afresh under the same
/// number, its birth time and its generation; each 0 where the system or the file system does not
/// keep it.
struct Origin {
    std::uint64_t fileSystem = 0;
    std::int64_t born = 0;
    std::uint64_t generation = 0;
};
Origin originOf(int fd);

/// Gives to exactly the extended attributes (ACLs among them) of from, removing those it had of
/// its own; true also where the system or the file system has none.
bool copyExtendedAttributes(int from, int to);

/// Why the file's file system refuses a rewrite in place, or nullptr where it takes one.
const char* inPlaceRefusal(int fd);

} // namespace system

} // namespace safefile

} // namespace Digbox
