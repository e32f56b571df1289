// SPDX-License-Identifier: MIT
// One write into a fuzzed INI file: the value reads back exactly, every other section and key
// reads as before, and every line but the one written keeps its bytes.
// Layout: three length bytes, then the section, key and value, then the file. Bits 4 and 5 of the
// first byte turn the file into UTF-16 (1 little-endian, 2 big-endian, each with its mark).

#include "check.h"

#include "inifile/IniText.h"

#include "runtime/encoding.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

using namespace Digbox;

namespace {

std::string trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

// Names worth asking about: whatever stands before "=" on a line, and the listed sections.
std::set<std::string> candidateKeys(std::string_view bytes)
{
    std::set<std::string> keys;
    std::size_t start = 0;
    while (start < bytes.size() && keys.size() < 24) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        if (const std::size_t eq = line.find('='); eq != std::string_view::npos)
            keys.insert(std::string(line.substr(0, eq)));
        start = end + 1;
    }
    return keys;
}

// The file as UTF-16 with its mark: its text as it reads (UTF-8, or else code page 1251).
std::string asUtf16(std::string_view bytes, ByteOrder order)
{
    const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
    return (order == ByteOrder::LittleEndian ? "\xFF\xFE" : "\xFE\xFF") + *Utf8ToUtf16(text, order);
}

// A UTF-16 file's text, on which the line-by-line comparison is made.
std::string textOf(std::string_view bytes)
{
    const ini::Encoding encoding = ini::DetectEncoding(bytes);
    if (encoding == ini::Encoding::Utf16LittleEndian)
        return Utf16ToUtf8(bytes.substr(2), ByteOrder::LittleEndian).text;
    if (encoding == ini::Encoding::Utf16BigEndian)
        return Utf16ToUtf8(bytes.substr(2), ByteOrder::BigEndian).text;
    return std::string(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 3;
    auto take = [&](std::size_t n) {
        n = std::min(n, input.size() - pos);
        const std::string_view part = input.substr(pos, n);
        pos += n;
        return part;
    };
    const std::string_view section = take(data[0] % 16);
    const std::string_view key = take(data[1] % 16);
    const std::string_view value = take(data[2]);
    std::string file(input.substr(pos));
    if (const int utf16 = (data[0] >> 4) & 3; utf16 == 1 || utf16 == 2)
        file = asUtf16(file, utf16 == 1 ? ByteOrder::LittleEndian : ByteOrder::BigEndian);
    const std::string_view before = file;

    if (!ini::CheckSectionName(section).empty() || !ini::CheckKeyName(key).empty())
        return 0;
    const auto written = ini::WithValue(before, section, key, value);
    if (!written)
        return 0; // text the file's encoding cannot take: refused, nothing written
    const std::string& after = *written;

    Check(ini::FindValue(after, section, key) == value, "the written value reads back exactly", input);

    std::vector<std::string> sectionsBefore = ini::SectionNames(before);
    std::vector<std::string> sectionsAfter = ini::SectionNames(after);
    if (sectionsAfter.size() == sectionsBefore.size() + 1) {
        Check(lower(sectionsAfter.back()) == lower(trimmed(section)), "only the written section is added", input);
        sectionsAfter.pop_back();
    }
    Check(sectionsAfter == sectionsBefore, "no other section appears, goes or changes", input);

    std::size_t asked = 0;
    for (const std::string& otherKey : candidateKeys(before)) {
        for (const std::string& otherSection : sectionsBefore) {
            if (++asked > 400)
                break;
            if (lower(trimmed(otherSection)) == lower(trimmed(section)) && lower(trimmed(otherKey)) == lower(trimmed(key)))
                continue;
            Check(ini::FindValue(before, otherSection, otherKey) == ini::FindValue(after, otherSection, otherKey),
                  "every other key reads as before", input);
        }
    }

    // A legacy file that lost its last bytes that are not UTF-8 goes over to UTF-8 as a whole;
    // otherwise all that differs lies within one line: the bytes replaced hold no line ending.
    // A UTF-16 file keeps its encoding, and the same holds of its text.
    if (ini::DetectEncoding(before) == ini::Encoding::Cp1251 && ini::DetectEncoding(after) != ini::Encoding::Cp1251)
        return 0;
    Check(ini::DetectEncoding(after) == ini::DetectEncoding(before) || before.empty(), "the encoding stays", input);
    const std::string textBefore = textOf(before);
    const std::string textAfter = textOf(after);
    const std::string_view oldText = textBefore;
    const std::string_view newText = textAfter;
    std::size_t prefix = 0;
    while (prefix < oldText.size() && prefix < newText.size() && oldText[prefix] == newText[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < oldText.size() - prefix && suffix < newText.size() - prefix &&
           oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    const std::string_view replaced = oldText.substr(prefix, oldText.size() - prefix - suffix);
    Check(replaced.find_first_of("\r\n") == std::string_view::npos, "every other line keeps its bytes", input);
    return 0;
}
