// SPDX-License-Identifier: MIT
#pragma once

// The encodings that texts and files reach us in. Our own strings are UTF-8; these convert at the
// edges: code page 1251, the single-byte Cyrillic code page of older settings files and of the
// keyboard hook, and UTF-16, which Windows editors write as "Unicode".

#include <optional>
#include <string>
#include <string_view>

namespace Digbox {

/// The character of a byte (0x41 is "A", 0xC0 is "А", 0xFF is "я").
char32_t Cp1251ToUnicode(unsigned char byte);

/// The byte of a character, or -1 when the code page has none for it.
int UnicodeToCp1251(char32_t character);

/// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool IsValidUtf8(std::string_view text);

/// Code page 1251 text as UTF-8; every byte has a character, so this never fails.
std::string Cp1251ToUtf8(std::string_view text);

/// UTF-8 text in code page 1251, or nothing when the text is not valid UTF-8 or holds a
/// character the code page lacks.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

/// The order of the two bytes of a UTF-16 code unit.
enum class ByteOrder { LittleEndian, BigEndian };

/// UTF-16 text read as UTF-8, and whether it came through exactly.
struct Utf16Text {
    std::string text; ///< the text as UTF-8
    bool exact = true; ///< false when a lone half of a surrogate pair became U+FFFD or a last odd byte was dropped
};

/// UTF-16 code units (no byte-order mark expected; one is kept as U+FEFF) as UTF-8. Never fails:
/// what is not UTF-16 becomes U+FFFD, and the result says so.
Utf16Text Utf16ToUtf8(std::string_view bytes, ByteOrder order);

/// UTF-8 text as UTF-16 code units, or nothing when the text is not valid UTF-8.
std::optional<std::string> Utf8ToUtf16(std::string_view text, ByteOrder order);

} // namespace Digbox
