// SPDX-License-Identifier: MIT
#pragma once

// The INI text itself: how a file's bytes read as sections and keys, and the smallest edit that
// stores one value. No file access here; IniFiles.h puts these on disk.
//
// Reading follows the Windows profile-file functions: CR LF, LF and a lone CR end a line; lines are
// trimmed of space, TAB, VT, FF and 0x1A; ";" starts a comment; "[" starts a header whose name runs
// to the last "]"; a key runs to the first "="; names compare without regard to ASCII case; the
// first of duplicate sections and keys wins; one pair of quotes around a value is stripped; a NUL
// ends the name or value it stands in. Keys before the first header belong to a nameless section,
// found by the name ""; a header without a name ("[]") is never listed and its keys are found by
// no name. A UTF-8 text (with or without a byte-order mark) is read as such, a text with a UTF-16
// byte-order mark as UTF-16; any other text is taken as code page 1251. Names and values come out
// as UTF-8.
//
// Writing changes only the line it must: a key is replaced where it stands, a new key goes after
// the last line of its section (a key of the nameless section before the first header), a new
// section at the end, each new line with the line ending the text already uses. A section name
// is written as it stands, "]" included, since a header's name runs to its last "]". A value
// that holds a line break (or a NUL) is stored escaped behind the prefix "@lines:" ("\n", "\r",
// "\0", "\\"), which reads back exactly here and as one plain value anywhere else; a value with
// blanks or quotes at its ends is wrapped in double quotes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Digbox {

namespace ini {

enum class Encoding { Utf8, Utf8WithBom, Cp1251, Utf16LittleEndian, Utf16BigEndian };

/// How a file's bytes are to be read: the UTF-8 byte-order mark means UTF-8, and so does valid
/// UTF-8; FF FE and FE FF mean UTF-16 (as Windows editors save "Unicode"); anything else is code
/// page 1251, as older settings files are.
Encoding DetectEncoding(std::string_view bytes);

/// The value of a key, or nothing when the section or key does not exist.
std::optional<std::string> FindValue(std::string_view bytes, std::string_view section,
                                                           std::string_view key);

/// The names of all section headers in file order, duplicates included.
std::vector<std::string> SectionNames(std::string_view bytes);

/// One key as a lookup finds it.
struct Entry {
    std::string section; ///< the section's name as the file spells it; "" for the nameless section
    std::string key;     ///< the key's name as the file spells it
    std::string value;   ///< the value exactly as FindValue gives it
    std::string stored;  ///< the value as the line holds it: trimmed, cut at a NUL, quotes and escapes kept
};

/// Every key that FindValue finds, in file order, all texts as UTF-8: the keys of the first
/// section of each name (later sections of that name are invisible), the first key of each name
/// within it. Lines that are no key, and keys under a header without a name, are left out.
/// Never fails: a text that is not INI gives what it holds of key lines.
std::vector<Entry> Entries(std::string_view bytes);

/// Why a name or value cannot be written; empty when it can.
std::string CheckSectionName(std::string_view section);
std::string CheckKeyName(std::string_view key);

/// The change that stores a value: erase bytes from at, then insert. An edit that erases and
/// inserts nothing leaves the file as it is (the value is there already).
struct Edit {
    std::size_t at = 0;
    std::size_t erase = 0;
    std::string insert;

    bool changesNothing() const { return erase == 0 && insert.empty(); }
};

/// The edit that stores the value under section and key; see WithValue.
std::optional<Edit> PlanWrite(std::string_view bytes, std::string_view section,
                                                    std::string_view key, std::string_view value);

/// Why PlanWrite and WithValue found no way to store the value: the text is not UTF-8, a code
/// page 1251 file lacks one of its characters, or a UTF-16 file is not UTF-16 throughout.
std::string WhyNotWritable(std::string_view bytes, std::string_view section, std::string_view key,
                                                 std::string_view value);

/// The bytes after storing the value under section and key: the same bytes when the value is
/// already there, the whole new file when bytes is empty. Requires names that pass the checks
/// above. Returns nothing when a name or the value is not valid UTF-8, holds a character that a
/// code page 1251 file cannot hold, or the file is UTF-16 that does not decode exactly.
std::optional<std::string> WithValue(std::string_view bytes, std::string_view section,
                                                           std::string_view key, std::string_view value);

/// WithValue for a value already in the notation the line is to hold (another program's quoting
/// or escapes): written as it stands, neither quoted nor escaped, and compared as it stands, so
/// that an equal stored value leaves the bytes as they are. Reading gives it back through
/// Entry::stored. Returns nothing, as WithValue does, and also for a stored value that would not
/// read back as it stands: one holding a line break or a NUL, or with blanks at its ends.
std::optional<std::string> WithStoredValue(std::string_view bytes, std::string_view section,
                                                                 std::string_view key, std::string_view stored);

/// The bytes without the key: every line of that name in the first section of that name goes,
/// so that no later duplicate comes to light. A section left with nothing but blank lines loses
/// its header and those lines too, unless a later section has its name (which would then come
/// to light); comments and lines that are no key keep it. Every other byte stays. The same bytes
/// when the key is not there; nothing when the file is UTF-16 that does not decode exactly.
std::optional<std::string> WithoutKey(std::string_view bytes, std::string_view section, std::string_view key);

/// One change of a batch: a value to store, as WithValue stores it (or as it stands, as
/// WithStoredValue does), or, without a value, the key to remove as WithoutKey removes it.
struct Change {
    std::string section;
    std::string key;
    std::optional<std::string> value;
    bool asItStands = false;
};

/// The bytes after the changes, made one after another: the very bytes that the single edits in
/// that order give, nothing where one of them would fail. The file is walked once, and each
/// change costs about the size of its section, where one edit after another would walk the
/// whole file each time.
std::optional<std::string> WithChanges(std::string_view bytes, const std::vector<Change>& changes);

} // namespace ini

} // namespace Digbox
