// SPDX-License-Identifier: MIT
#include <Digbox/runtime/color.h>

#include <gtest/gtest.h>

#include <type_traits>

using namespace Digbox;

// A colour is made on purpose only: neither an integer nor an enumerator (Qt::red is one, worth 7)
// turns into one unnoticed, and a colour is no integer either.
enum GlobalColor { red = 7 };
static_assert(std::is_constructible_v<TColor, std::int32_t>);
static_assert(!std::is_convertible_v<int, TColor>);
static_assert(!std::is_convertible_v<GlobalColor, TColor>);
static_assert(!std::is_constructible_v<TColor, GlobalColor>);
static_assert(!std::is_convertible_v<TColor, int>);

struct ColorCase {
    std::uint32_t value;
    const char* text;
};

class ColorName : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorName, NamedOrHexadecimal)
{
    EXPECT_EQ(ColorToString(static_cast<TColor>(GetParam().value)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ColorName,
    testing::Values(ColorCase{0x000000, "clBlack"}, ColorCase{0x0000FF, "clRed"}, ColorCase{0xFF0000, "clBlue"},
                    ColorCase{0xF0CAA6, "clSkyBlue"}, ColorCase{0xA4A0A0, "clMedGray"}, ColorCase{0x1FFFFFFF, "clNone"},
                    ColorCase{0x20000000, "clDefault"}, ColorCase{0xFF000000, "clScrollBar"},
                    ColorCase{0xFF000008, "clWindowText"}, ColorCase{0xFF00000F, "clBtnFace"},
                    ColorCase{0xFF00001A, "clHotLight"}, ColorCase{0xFF00001E, "clMenuBar"},
                    // No name: eight upper-case digits after "$", sign bit included.
                    ColorCase{0x00FF8000, "$00FF8000"}, ColorCase{0x00000001, "$00000001"},
                    ColorCase{0xFF000019, "$FF000019"}, ColorCase{0xFF00001F, "$FF00001F"},
                    ColorCase{0xFFFFFFFF, "$FFFFFFFF"}, ColorCase{0x80000000, "$80000000"}));

TEST(Color, SystemColors)
{
    EXPECT_TRUE(isSystemColor(clWindowText));
    EXPECT_TRUE(isSystemColor(clMenuBar));
    EXPECT_FALSE(isSystemColor(clRed));
    EXPECT_FALSE(isSystemColor(clNone));
    EXPECT_EQ(clWindowText, static_cast<TColor>(0xFF000008u));
}
