// SPDX-License-Identifier: MIT
#include "runtime/encoding.h"

#include <gtest/gtest.h>

using namespace Digbox;

// Checks text conversion between Windows-1251, UTF-8 and UTF-16, and the UTF-8 validity test
// beneath it. The two failure styles differ: turning UTF-8 into another encoding gives nullopt
// when the input cannot be converted, while reading UTF-16 still gives text and clears a flag when
// something was lost.
TEST(Cp1251, EveryByteSurvivesTheRoundTrip)
{
    // An int counter, because an unsigned char would wrap from 255 to 0 and never end the loop.
    // Byte 0x98, unassigned in Windows-1251, must survive too.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Cp1251ToUtf8(one);
        ASSERT_TRUE(IsValidUtf8(utf8)) << b;
        EXPECT_EQ(Utf8ToCp1251(utf8), one) << b;
    }
}

TEST(Cp1251, RussianText)
{
    EXPECT_EQ(Cp1251ToUtf8("\xD2\xE5\xF1\xF2"), "Тест");
    // The letters А to я fill 0xC0 to 0xFF, but Ё and ё lie outside that run, at 0xA8 and 0xB8.
    EXPECT_EQ(Utf8ToCp1251("Ёё№ А-я"), "\xA8\xB8\xB9 \xC0-\xFF");
    EXPECT_EQ(UnicodeToCp1251(U'А'), 192);
    EXPECT_EQ(UnicodeToCp1251(U'я'), 255);
    EXPECT_EQ(UnicodeToCp1251(U'€'), 0x88);
    // -1 lies outside 0 to 255, so it cannot be mistaken for a byte.
    EXPECT_EQ(UnicodeToCp1251(U'中'), -1);
    EXPECT_EQ(Cp1251ToUnicode(0xC0), U'А');
}

TEST(Cp1251, RefusesWhatItCannotHold)
{
    EXPECT_EQ(Utf8ToCp1251("中"), std::nullopt);
    EXPECT_EQ(Utf8ToCp1251("\xC0"), std::nullopt); // not UTF-8 at all
}

class Utf8Validity : public testing::TestWithParam<std::pair<std::string, bool>> {};

TEST_P(Utf8Validity, Classifies)
{
    EXPECT_EQ(IsValidUtf8(GetParam().first), GetParam().second);
}

// The last row is a continuation byte with no lead byte before it.
INSTANTIATE_TEST_SUITE_P(Examples, Utf8Validity,
                         testing::Values(std::pair<std::string, bool>{"", true}, std::pair<std::string, bool>{"abc", true},
                                         std::pair<std::string, bool>{"Тест 𝄞", true},
                                         std::pair<std::string, bool>{"\xD2\xE5\xF1\xF2", false}, // 1251 "Тест"
                                         std::pair<std::string, bool>{"\xC0\xAF", false},         // overlong "/"
                                         std::pair<std::string, bool>{"\xED\xA0\x80", false},     // surrogate
                                         std::pair<std::string, bool>{"\xF4\x90\x80\x80", false}, // above U+10FFFF
                                         std::pair<std::string, bool>{"\xE2\x82", false},         // cut short
                                         std::pair<std::string, bool>{"\x80", false}));

TEST(Utf16, BothByteOrdersAndSurrogatePairs)
{
    using namespace std::string_literals;
    // These characters take one, two, three and four bytes in UTF-8. The last, U+1F600, needs a
    // surrogate pair: 0xF600 above 0x10000 splits into D83D and DE00.
    const std::string text = "Aя€😀";
    // The s suffix keeps the zero bytes; a plain literal would end at the first one.
    const std::string little = "A\0\x4F\x04\xAC\x20\x3D\xD8\x00\xDE"s;
    const std::string big = "\0A\x04\x4F\x20\xAC\xD8\x3D\xDE\x00"s;
    EXPECT_EQ(Utf8ToUtf16(text, ByteOrder::LittleEndian), little);
    EXPECT_EQ(Utf8ToUtf16(text, ByteOrder::BigEndian), big);
    const Utf16Text read = Utf16ToUtf8(little, ByteOrder::LittleEndian);
    EXPECT_EQ(read.text, text);
    EXPECT_TRUE(read.exact);
    EXPECT_EQ(Utf16ToUtf8(big, ByteOrder::BigEndian).text, text);
}

TEST(Utf16, WhatIsNotUtf16ReadsAsReplacementAndSaysSo)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The first literal is split because A is a hex digit and would otherwise join the escape
    // \xD8. The odd last byte is dropped without a replacement character.
    for (const Case& c : {Case{"\x3D\xD8" "A\0"s, "\xEF\xBF\xBD" "A"}, // a high half without its low one
                          Case{"\x00\xDE"s, "\xEF\xBF\xBD"},            // a low half alone
                          Case{"A\0B"s, "A"}}) {                        // an odd last byte
        const Utf16Text read = Utf16ToUtf8(c.bytes, ByteOrder::LittleEndian);
        EXPECT_EQ(read.text, c.text);
        EXPECT_FALSE(read.exact);
    }
    EXPECT_EQ(Utf8ToUtf16("\xC0", ByteOrder::LittleEndian), std::nullopt);
}
