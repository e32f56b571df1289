#pragma once

// Code page 1251, the single-byte Cyrillic code page of the original program's texts and files.
// Our own strings are UTF-8; these convert at the edges.

#include <optional>
#include <string>
#include <string_view>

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
