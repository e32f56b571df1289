// SPDX-License-Identifier: MIT
#pragma once

// The crash record of a rewrite in place. Before a file is overwritten where it stands, the
// stretch that changes is made durable in this user's state folder, as it was and as it will be,
// with the file's identity and checksums of what lies around the stretch; the record goes once the
// file's new bytes are on the disk. Whoever next reads or writes the file under its lock and finds
// a record left by a writer that died, or by a power cut, finishes the rewrite from it, but only
// where the file still holds the old bytes, the new ones, or the one turning into the other: a file
// that another program has changed since, or made afresh under the same number, is left alone and
// the record dropped. A record that did not reach the disk whole is dropped too (the file was not
// touched yet). A reader that may not write the file applies the record to what it read instead.
// The format is the same everywhere; each system keeps records its own way (SafeFile_posix_records.cpp,
// SafeFile_windows.cpp).

#include "inifile/SafeFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Digbox {

namespace safefile {

namespace record {

/// What tells a file from every other on the machine, now and later: its device (or volume), its
/// number there, and what tells a file made afresh under a number used before (its birth time,
/// its generation), where the system keeps that.
using Identity = std::array<unsigned char, 48>;

/// Bytes in up to three pieces, one after another, as a file's new content comes.
using Pieces = std::array<std::string_view, 3>;

/// A rewrite of a file's stretch [offset, ...): was, the old bytes there, become will, and the file
/// its new size. Where the size changes the stretch runs to the end of the file; where it stays the
/// same it ends at the last byte that changes. head and tail are checksums of the bytes before and
/// after the stretch, which the rewrite never touches. The bytes are not copied: was and will
/// point into what the rewrite was made from (the old bytes and the content, or a record's bytes),
/// which must outlive it.
struct Rewrite {
    std::size_t offset = 0;
    std::size_t oldSize = 0;
    std::size_t newSize = 0;
    Pieces was;
    Pieces will;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    /// False for a record of this library's earlier format, which held the new bytes alone: it fits
    /// whatever the file holds, as it did then.
    bool checked = true;

    /// What turns old into the content.
    static Rewrite between(std::string_view old, const Content& content);

    /// Whether bytes are what this rewrite may have left of the file: the old bytes, the new ones,
    /// or any mixture of the two within the stretch (a rewrite cut short by a kill or a power cut,
    /// whose unwritten end may read as zeros), at any size between the old and the new.
    bool fits(std::string_view bytes) const;

    /// The file's new bytes, made from what it held when the rewrite began or was cut short.
    void applyTo(std::string& bytes) const;

    /// The rewrite that puts the old bytes back.
    Rewrite undone() const;
};

/// A record read back: the file it is for, the name the file was written through, and the rewrite,
/// which points into the record's bytes.
struct Record {
    Identity file {};
    std::string path; ///< empty in a record of the earlier format
    Rewrite rewrite;

    /// Whether the record was made for the file: its whole identity, or, in a record of the earlier
    /// format, its device and number.
    bool isFor(const Identity& identity) const;
};

/// A record as a reader finds it: its bytes, and whether a writer is still at work on it (a rewrite
/// that has not returned yet, which may still fail and put the old bytes back).
struct Found {
    std::string bytes;
    bool live = false;
    bool operator==(const Found&) const = default;
};

/// Reads a file whole, as a rewrite in place under way or left undone would make it, for a reader
/// that cannot finish the rewrite, also one that holds no lock: the old file while the writer is
/// at work, the new one where it died, whole either way, unless another program writes the file
/// its own way meanwhile. record gives the file's record, or nothing where there is none; file
/// reads the file, false with the reason set.
bool ReadThrough(const std::function<std::optional<Found>()>& record, const std::function<bool(std::string&)>& file,
                 const Identity& identity, std::string& bytes);

/// The checksum that records carry, of their own bytes and of the bytes around a stretch.
std::uint64_t checksum(std::string_view bytes);

/// The name of the record of a file in the folder of records: the same for every file that gets
/// the same number, so that a file made afresh under it finds a dead one's record, and drops it.
std::string name(const Identity& file);

/// The record's bytes, in the pieces to be written one after another: the start (its header and
/// the name) and the end (its checksum) are kept in frame, the stretch's bytes are the rewrite's own.
std::array<std::string_view, 8> encode(const Identity& file, std::string_view path, const Rewrite& rewrite,
                                       std::string& frame);

/// The record's bytes, whole.
std::string encode(const Identity& file, std::string_view path, const Rewrite& rewrite);

/// The record that bytes hold, pointing into them; nothing where they did not reach the disk whole.
std::optional<Record> decode(std::string_view bytes);

} // namespace record

} // namespace safefile

} // namespace Digbox
