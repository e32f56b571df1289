// SPDX-License-Identifier: MIT
#pragma once

// The crash record of a rewrite in place. Before a file is overwritten where it stands, what will
// be written (the file's identity, the offset, the new size, the new bytes and a checksum) is made
// durable in this user's state folder; it is removed once the file's data is on the disk. Whoever
// next reads or writes the file under its lock finds a record left by a writer that died, or by a
// power cut, and finishes the rewrite from it (a record that did not reach the disk whole is
// dropped: the file was not touched yet). A reader that may not write the file applies it to what
// it read instead. The format is the same everywhere; each system keeps records its own way
// (SafeFile_posix.cpp, SafeFile_windows.cpp).

#include "inifile/SafeFile.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Digbox {

namespace safefile {

namespace record {

/// What tells a file from every other on the machine: its device (or volume) and its number there.
using Identity = std::array<unsigned char, 24>;

/// The bytes of a rewrite, in pieces.
using Pieces = std::array<std::string_view, 3>;

/// What a rewrite in place from old to content writes: the stretch that differs (from the first
/// byte that changes to the end, or, where the size stays the same, to the last one that changes),
/// whose start is put in offset.
Pieces changes(std::string_view old, const Content& content, std::size_t& offset);

/// A rewrite of a file: data written at offset, then the file cut or extended to newSize. What
/// lies beyond the data and within the new size is the file's own, unchanged.
struct Rewrite {
    std::size_t offset = 0;
    std::size_t newSize = 0;
    std::string data;

    /// The file's new bytes, made from what it held when the rewrite began or was cut short.
    void applyTo(std::string& bytes) const;
};

/// The name of the record of a file in the folder of records.
std::string name(const Identity& file);

/// The record's bytes.
std::string encode(const Identity& file, std::size_t offset, std::size_t newSize, const Pieces& data);

/// The rewrite that a record's bytes hold for file; nothing where they did not reach the disk
/// whole or are another file's.
std::optional<Rewrite> decode(std::string_view bytes, const Identity& file);

} // namespace record

} // namespace safefile

} // namespace Digbox
