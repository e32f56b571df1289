// SPDX-License-Identifier: MIT
#include "runtime/encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Digbox {

namespace {

// Code points of the bytes 0x80 to 0xFF. 0x98 has no character; it maps to U+0098 both ways, as
// the Windows conversion functions do, so that every byte survives a round trip.
constexpr std::array<char16_t, 128> upperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Writes one code point as one to four bytes: the first branch that fits gives the shortest form,
// and the lead byte holds the bits the trailing bytes leave over. The value itself is not checked,
// so the caller must pass a code point up to U+10FFFF that is no surrogate.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+0410 the lead byte is 0xC0 | 0x10 = 0xD0 and the trailing one 0x80 | 0x10 = 0x90.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at text[i] and its length in bytes, or length 0 for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t i)
{
    // The cast matters where char is signed: 0xD0 would otherwise become negative and fail the
    // mask tests below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // rejected as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        // A lead of 0x80 to 0xBF is a trailing byte with nothing before it, and 0xF8 to 0xFF begin
        // no sequence.
        return {0, 0};
    }
    // Must precede the loop, which reads up to text[i + length - 1] without a bound of its own.
    if (i + length > text.size())
        return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, length};
}

} // namespace

char32_t Cp1251ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? byte : upperHalf[byte - 0x80];
}

int UnicodeToCp1251(char32_t c)
{
    if (c < 0x80)
        return static_cast<int>(c);
    // These 64 letters are contiguous in both sets, so an offset replaces the search: U+044F gives
    // 0x3F + 0xC0 = 0xFF.
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<int>(c - 0x0410 + 0xC0); // А to я, the bulk of any Russian text
    for (std::size_t i = 0; i < upperHalf.size(); ++i) {
        if (upperHalf[i] == c)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, thirty-two bytes at a time.
        if (i + 32 <= text.size()) {
            std::uint64_t words[4];
            // Copied rather than read through a cast pointer, since the text may start at any
            // alignment.
            std::memcpy(words, text.data() + i, 32);
            // An ASCII byte has its top bit clear, so one set bit in the combined words sends the
            // block to the decoder, which then advances a single character before the next block
            // is tried.
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) == 0) {
                i += 32;
                continue;
            }
        }
        const std::size_t length = decodeUtf8(text, i).second;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string Cp1251ToUtf8(std::string_view text)
{
    std::string out;
    // An estimate, not a bound: Cyrillic letters take two bytes, but U+20AC takes three, and the
    // string then grows.
    out.reserve(text.size() * 2);
    for (char c : text)
        appendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = decodeUtf8(text, i);
        // A malformed sequence and a character without a byte both become -1, so either one
        // abandons the whole conversion.
        const int byte = length == 0 ? -1 : UnicodeToCp1251(c);
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
        i += length;
    }
    return out;
}

namespace {

// Reads two bytes, so the caller must make sure that i + 1 is inside the text.
char16_t unitAt(std::string_view bytes, std::size_t i, ByteOrder order)
{
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(order == ByteOrder::LittleEndian ? first | second << 8 : first << 8 | second);
}

// Writes sixteen bits: a code point from 0x10000 up must be split into its two halves before it
// comes here.
void appendUnit(std::string& out, char32_t unit, ByteOrder order)
{
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    if (order == ByteOrder::LittleEndian)
        out.append({low, high});
    else
        out.append({high, low});
}

} // namespace

Utf16Text Utf16ToUtf8(std::string_view bytes, ByteOrder order)
{
    Utf16Text result;
    result.text.reserve(bytes.size());
    result.exact = bytes.size() % 2 == 0;
    constexpr char32_t replacement = 0xFFFD;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(bytes, i, order);
        if (unit < 0xD800 || unit > 0xDFFF) {
            appendUtf8(result.text, unit);
            continue;
        }
        // The bound i + 3 covers both bytes of the following unit. Without one, 0 stands in, which
        // is outside the low surrogates and so leads to the replacement branch.
        const char32_t next = i + 3 < bytes.size() ? unitAt(bytes, i + 2, order) : 0;
        if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            // Ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(result.text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            // Skips the second half; the loop's own increment skips the first.
            i += 2;
        } else {
            // The following unit is not consumed, so an ordinary character after a lone half is
            // still read.
            appendUtf8(result.text, replacement); // half of a pair
            result.exact = false;
        }
    }
    return result;
}

std::optional<std::string> Utf8ToUtf16(std::string_view text, ByteOrder order)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = decodeUtf8(text, i);
        if (length == 0)
            return std::nullopt;
        if (c < 0x10000) {
            appendUnit(out, c, order);
        } else {
            // The reverse of the pairing in Utf16ToUtf8: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            appendUnit(out, 0xD800 + ((c - 0x10000) >> 10), order);
            appendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), order);
        }
        i += length;
    }
    return out;
}

} // namespace Digbox
