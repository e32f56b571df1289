// SPDX-License-Identifier: MIT
#pragma once

// The crash record of a rewrite in place. Before a file is overwritten where it stands, what will
// be written (the file's identity, the offset, the new size, the new bytes and a checksum) is made
// durable in this user's state folder; it is removed once the file's data is on the disk. Whoever
// next reads or writes the file under its lock finds a record left by a writer that died, or by a
// power cut, and finishes the rewrite from it (a record that did not reach the disk whole is
// dropped: the file was not touched yet). A reader that may not write the file applies it to what
// it read instead.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace Digbox {

namespace safefile {

namespace record {

/// This user's folder of records, open: $XDG_STATE_HOME/digbox, or ~/.local/state/digbox when
/// XDG_STATE_HOME is unset or not absolute. Made (0700) when create is true and it is missing.
/// -1 with why set when there is none.
int openFolder(bool create, std::string& why);

/// The bytes of a rewrite, in pieces.
using Pieces = std::array<std::string_view, 3>;

/// A rewrite of a file: data written at offset, then the file cut or extended to newSize. What
/// lies beyond the data and within the new size is the file's own, unchanged.
struct Rewrite {
    std::size_t offset = 0;
    std::size_t newSize = 0;
    std::string data;

    /// The file's new bytes, made from what it held when the rewrite began or was cut short.
    void applyTo(std::string& bytes) const;
};

/// Makes the record of the rewrite of file durable in folder: written, flushed, and its name on
/// the disk. False with errno set.
bool write(int folder, const struct stat& file, std::size_t offset, std::size_t newSize, const Pieces& data);

/// The record of file in folder: nothing when there is none, or when what is there did not reach
/// the disk whole or is another file's (torn is then true).
std::optional<Rewrite> read(int folder, const struct stat& file, bool& torn);

/// The name of the record of file in the folder.
std::string name(const struct stat& file);

/// Removes the record called name from folder, for good (the folder is flushed). False with errno
/// set. Safe in a child process after fork.
bool remove(int folder, const char* name);

/// Whether folder holds a record of file.
bool exists(int folder, const struct stat& file);

} // namespace record

} // namespace safefile

} // namespace Digbox
