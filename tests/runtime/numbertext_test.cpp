// SPDX-License-Identifier: MIT
#include <Digbox/runtime/numbertext.h>

#include <Digbox/runtime/errors.h>

#include "expect_error.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using namespace Digbox;

namespace {

// Checks the conversions between numbers and text in both directions, plus rounding to integers.
// Most checks are table driven: a small case struct feeds a parameterised fixture, and one test
// body runs for each row of its tables. Float parsing is seen through two entrances, the status
// from TryStrToFloat and the value or exception from StrToFloat, which have to agree. The
// separator is passed explicitly except in the test of the current one, so the tables do not
// depend on that setting. That setting and the C and C++ locales outlive a single call, so the
// tests changing them end on '.' and the classic locale.
constexpr double dblMax = std::numeric_limits<double>::max();
// This is 2^-1074, the smallest positive double. A positive text up to and including half of it
// reads as zero, and anything above that half must round up to it.
constexpr double minDenormal = std::numeric_limits<double>::denorm_min();

// (2^54 - 1) x 2^970: exactly halfway between the largest double and 2^1024.
const std::string doubleOverflowTie =
    "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070"
    "9633028641669288791094655554785194040263065748867150582068190890200070838367627385484581771153176447"
    "5730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904"
    "174497792";

// 2^-1075: exactly half the smallest denormal.
const std::string halfMinDenormal =
    "0,00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000247032822920623272088284396434110686182529901307162382212792841250337753635"
    "1043759326499181808179961898982823477228588654633283551779698981993873980053909390631503565951557022"
    "6392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903"
    "7063119282795585513329278343384093519780155312465972635795746227664652728272200563740064854999770965"
    "9947045402082816622623785739345073633900796776193057750674017632467360096895134053553745851666113422"
    "3766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373"
    "2804238910186723484976682350898633885879256283027559956575244555072551893136908362547791869486679949"
    "68324049705821028513185451396213837722826145437693412532098591327667236328125";

struct ParseCase {
    std::string text;
    char separator;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Cutting at 60 characters keeps failure output readable, since some rows carry 100,000
// digits.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << "'" << c.text.substr(0, 60) << (c.text.size() > 60 ? "..." : "") << "' with '" << c.separator << "'";
}

class FloatParseValid : public testing::TestWithParam<ParseCase> {};

TEST_P(FloatParseValid, GivesTheCorrectlyRoundedDouble)
{
    const ParseCase& c = GetParam();
    const double value = StrToFloat(c.text, c.separator);
    EXPECT_EQ(value, c.expected);
    // -0.0 == 0.0 holds, so the comparison above cannot tell them apart. The sign bit can: "-,"
    // and "-1E-400" must give negative zero.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
}

// A lone separator counts as zero, digits may be missing on either side of it, and an exponent
// mark without digits means exponent zero, so "1E-" is 1. Leading zeros in the exponent do not
// count towards its size: "1E0000000000000000003" is 1000. Values too small for a double become
// zero with their sign kept, and are not errors.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FloatParseValid,
    testing::Values(ParseCase{"0", ',', 0.0}, ParseCase{"12", ',', 12.0}, ParseCase{"-1,5", ',', -1.5},
                    ParseCase{"+2", ',', 2.0}, ParseCase{"   7  ", ',', 7.0}, ParseCase{",", ',', 0.0},
                    ParseCase{"-,", ',', -0.0}, ParseCase{",5", ',', 0.5}, ParseCase{"5,", ',', 5.0},
                    ParseCase{"1E", ',', 1.0}, ParseCase{"1E-", ',', 1.0}, ParseCase{"1e+", ',', 1.0},
                    ParseCase{"1,5E3", ',', 1500.0}, ParseCase{"2e-3", ',', 0.002}, ParseCase{"-0", ',', -0.0},
                    ParseCase{"007", ',', 7.0}, ParseCase{"1.5", '.', 1.5}, ParseCase{"0,1", ',', 0.1},
                    ParseCase{"1E0000000000000000003", ',', 1000.0}, ParseCase{"0E4999", ',', 0.0},
                    ParseCase{"1E-4999", ',', 0.0}, ParseCase{"-1E-400", ',', -0.0},
                    ParseCase{"5|25", '|', 5.25}));

// The expected value is the nearest double to the full text, however long. 9007199254740993 is
// 2^53 + 1, halfway between two doubles, and goes to the even ...992; a single 1 far behind the
// separator lifts it to ...994. Likewise 2,4703282292062327E-324 lies just under half the smallest
// denormal and gives 0, while ...328 lies just over and gives the denormal. A parser that drops
// late digits fails these rows.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FloatParseValid,
    testing::Values(ParseCase{"123456789012345678901234567890", ',', 1.2345678901234568e29},
                    ParseCase{"9007199254740993", ',', 9007199254740992.0}, // tie to even
                    ParseCase{"9007199254740993,0000000000000000000001", ',', 9007199254740994.0},
                    ParseCase{"1,7976931348623157E308", ',', dblMax}, ParseCase{"1,7976931348623158E308", ',', dblMax},
                    ParseCase{"1E-320", ',', 1e-320}, ParseCase{"4,9406564584124654E-324", ',', minDenormal},
                    ParseCase{"2,4703282292062328E-324", ',', minDenormal},
                    ParseCase{"2,4703282292062327E-324", ',', 0.0},
                    // Exact halfway points decided by their last digit, hundreds of digits in.
                    ParseCase{halfMinDenormal, ',', 0.0}, ParseCase{halfMinDenormal + "1", ',', minDenormal},
                    ParseCase{doubleOverflowTie.substr(0, doubleOverflowTie.size() - 1) + "1", ',', dblMax},
                    // More than 19 digits: the first 19 significant ones, wherever the separator
                    // and the leading zeros stand among them.
                    ParseCase{"0000000001234567890,1234567890123", ',', 1234567890.1234567890123},
                    ParseCase{"0,0000000000123456789012345678901", ',', 1.23456789012345678901e-11},
                    ParseCase{"12345678901234567890123,45E-10", ',', 12345678901234567890123.45e-10},
                    ParseCase{"123456789,01234567890123456789E300", ',', 123456789.01234567890123456789e300},
                    ParseCase{"0," + std::string(100000, '0') + "1", ',', 0.0},
                    ParseCase{std::string(100000, '0') + "1E5", ',', 100000.0}));

// No expected value is needed, because the rows share one outcome: status Invalid and
// EConvertError.
struct BadCase {
    std::string text;
    char separator;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << "'" << c.text.substr(0, 60) << "' with '" << c.separator << "'";
}

class FloatParseInvalid : public testing::TestWithParam<BadCase> {};

TEST_P(FloatParseInvalid, RaisesTheConversionErrorWithTheWholeText)
{
    const BadCase& c = GetParam();
    EXPECT_EQ(TryStrToFloat(c.text, c.separator).status, FloatParseStatus::Invalid);
    // The message quotes the text as it was passed, surrounding spaces included, so the row of
    // three spaces must appear untrimmed between the quotes.
    EXPECT_THROW_MSG(StrToFloat(c.text, c.separator), EConvertError,
                     "'" + c.text + "' is not a valid floating point value");
}

// Only the space is skipped at the ends; a tab is an error, and so is a space inside the number. A
// point is not accepted when the separator is a comma, nor the reverse. "E5" fails for lack of a
// mantissa, although a lone separator would do as one. INF and NAN are rejected even though
// FloatToStr writes them, so those texts do not read back. The last row is a digit outside ASCII.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FloatParseInvalid,
    testing::Values(BadCase{"", ','}, BadCase{"   ", ','}, BadCase{"-", ','}, BadCase{"+", ','}, BadCase{"E5", ','},
                    BadCase{"-E5", ','}, BadCase{"--5", ','}, BadCase{"5-", ','}, BadCase{"1 000", ','},
                    BadCase{"1E5,5", ','}, BadCase{"1.5", ','}, BadCase{"1,5", '.'}, BadCase{"1,2,3", ','},
                    BadCase{"\t5", ','}, BadCase{"5\t", ','}, BadCase{"- 5", ','}, BadCase{"+-5", ','},
                    BadCase{"1E+-5", ','}, BadCase{"abc", ','}, BadCase{"INF", ','}, BadCase{"NAN", ','},
                    BadCase{"0x10", ','}, BadCase{"1 E5", ','}, BadCase{"1e5x", ','}, BadCase{"٣", ','}));

// The exponent is limited by itself, whatever the mantissa: "0E99999" is invalid though its value
// would be zero, and "1E-5000" is invalid where "1E-4999" reads as 0. At the top the limit is the
// 80-bit extended range. Its largest value is about 1,18973149535723176502E4932, and
// 1,189731495357231765054E4932 is past the point where rounding would leave that range.
INSTANTIATE_TEST_SUITE_P(
    ExponentAndRange, FloatParseInvalid,
    testing::Values(BadCase{"1E5000", ','}, BadCase{"1E-5000", ','}, BadCase{"0E99999", ','},
                    BadCase{"1E4999", ','}, BadCase{"1E4933", ','}, BadCase{"2E4932", ','},
                    BadCase{"1,189731495357231765054E4932", ','}, BadCase{std::string(5000, '9'), ','}));

// Numbers that fit the extended range but not a double are well-formed text, so they report
// Overflow and raise EOverflow, not EConvertError. The row ending in ...053E4932 still belongs
// here, while ...054E4932 is Invalid. 1,7976931348623159E308 lies above the halfway point to
// 2^1024, whereas ...158E308 lies below it and still reads as the largest double.
TEST(FloatParse, OverflowBeyondDoubleWithinExtended)
{
    for (const std::string& text : std::vector<std::string>{"1E400", "-1E400", "1E999", "1E0500", "1,7976931348623159E308", "1E4932",
                                   "1,189731495357231765053E4932", "1" + std::string(400, '0')}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TryStrToFloat(text, ',').status, FloatParseStatus::Overflow);
        EXPECT_THROW_MSG(StrToFloat(text, ','), EOverflow, "Floating point overflow");
    }
    // Exactly halfway to 2^1024 rounds to even, which is beyond the largest double.
    EXPECT_EQ(TryStrToFloat(doubleOverflowTie, ',').status, FloatParseStatus::Overflow);
}

TEST(NumberText, ANulByteIsNotTheEndOfTheText)
{
    // The explicit length 2 keeps the NUL in the string. Built from the literal alone, the string
    // would stop at the NUL and hold just "1", which is a valid number.
    EXPECT_EQ(TryStrToFloat(std::string("1\0", 2), ',').status, FloatParseStatus::Invalid);
    EXPECT_THROW(StrToFloat(std::string("1\0", 2), ','), EConvertError);
    EXPECT_FALSE(TryStrToInt(std::string("1\0", 2)).has_value());
}

TEST(FloatParse, UsesTheCurrentSeparatorWhenNoneIsGiven)
{
    // The setting governs reading and writing alike, and switching it must make the former
    // separator invalid. Setting '.' second also leaves that value behind for whatever runs later.
    SetDecimalSeparator(',');
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    SetDecimalSeparator('.');
    EXPECT_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
    EXPECT_EQ(FloatToStr(1.5), "1.5");
}

struct SettingCase {
    const char* setting;
    char separator;
};

class SeparatorSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(SeparatorSetting, SingleCharacterOrDot)
{
    EXPECT_EQ(DecimalSeparatorFromSetting(GetParam().setting), GetParam().separator);
}

// A single character is not enough: the space, the digit, the minus sign, the E and the tab all
// fall back to '.', and most of them already have a meaning in number text. The apostrophe is
// accepted. The Arabic decimal separator is one character to a reader but several bytes in UTF-8,
// so it falls back as well.
INSTANTIATE_TEST_SUITE_P(Settings, SeparatorSetting,
                         testing::Values(SettingCase{",", ','}, SettingCase{".", '.'}, SettingCase{"'", '\''},
                                         SettingCase{"", '.'}, SettingCase{",,", '.'}, SettingCase{"٫", '.'},
                                         SettingCase{" ", '.'}, SettingCase{"5", '.'}, SettingCase{"-", '.'},
                                         SettingCase{"E", '.'}, SettingCase{"\t", '.'}));

TEST(NumberText, IgnoresTheCLibraryLocale)
{
    // Qt programs take the C locale from the environment; under Russian, printf writes "1,5".
#ifdef _WIN32
    ASSERT_NE(std::setlocale(LC_ALL, "Russian_Russia.1251"), nullptr);
#else
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr) << "the test locale was not built";
#endif
    // Proves that the locale really took effect. If printf still wrote "1.5", the checks below
    // would pass without testing anything.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_STREQ(printed, "1,5");
#ifndef _WIN32
    std::locale::global(std::locale("ru_RU.UTF-8")); // MinGW's C++ library knows no named locale
#endif

    EXPECT_EQ(StrToFloat("1.5", '.'), 1.5);
    EXPECT_THROW(StrToFloat("1,5", '.'), EConvertError);
    EXPECT_EQ(FloatToStr(1234.5, '.'), "1234.5");
    EXPECT_EQ(FloatToStr(1e-5, '.'), "1E-5");
    // Seven digits are enough to show thousands grouping, which a stream using the global C++
    // locale could insert.
    EXPECT_EQ(IntToStr(-1234567), "-1234567");
    EXPECT_EQ(StrToInt("1234567"), 1234567);

    // Both locales belong to the whole process, so they are put back for the tests that run after
    // this one.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

// Shared by the 15-digit and the exact writer, which expect different texts for the same value:
// 0.1 + 0.2 is "0,3" for the first and "0,30000000000000004" for the second.
struct TextCase {
    double value;
    const char* text;
};

class FloatText : public testing::TestWithParam<TextCase> {};

TEST_P(FloatText, FifteenDigitsTiesAwayFromZero)
{
    EXPECT_EQ(FloatToStr(GetParam().value, ','), GetParam().text);
}

// Plain notation runs from 0.0001 up to 15 integer digits, with an exponent outside that range:
// 1e14 is written out, 1e15 is "1E15". The choice follows the rounded value, so 999999999999999.9,
// which rounds up to 10^15, also gives "1E15".
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FloatText,
    testing::Values(TextCase{1000, "1000"}, TextCase{-1.5, "-1,5"}, TextCase{0.0001, "0,0001"},
                    TextCase{0.00001, "1E-5"}, TextCase{0.000015, "1,5E-5"}, TextCase{1e14, "100000000000000"},
                    TextCase{1e15, "1E15"}, TextCase{999999999999999.9, "1E15"},
                    TextCase{1234567890123456.0, "1,23456789012346E15"}, TextCase{1.0 / 3, "0,333333333333333"},
                    TextCase{0.1 + 0.2, "0,3"}, TextCase{dblMax, "1,79769313486232E308"}));

// Negative zero loses its sign here, unlike in parsing. For the ties, 1234567890123445 has sixteen
// digits ending in 5: away from zero gives ...345, to even would give ...344. 13 / 2^20 is exactly
// 1.239776611328125E-5, the same kind of tie in a fraction.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FloatText,
    testing::Values(TextCase{0.0, "0"}, TextCase{-0.0, "0"}, TextCase{1, "1"}, TextCase{-5, "-5"},
                    TextCase{0.5, "0,5"}, TextCase{123.456, "123,456"}, TextCase{1e16, "1E16"},
                    TextCase{-2.5e-7, "-2,5E-7"}, TextCase{1.5e300, "1,5E300"},
                    TextCase{minDenormal, "4,94065645841247E-324"}, TextCase{999999999999999, "999999999999999"},
                    TextCase{123456789012345.6, "123456789012346"}, TextCase{0.001, "0,001"},
                    TextCase{0.00099999999999999999, "0,001"},
                    // Exact ties at the sixteenth digit: printf's "%.15G" rounds these to even.
                    TextCase{1234567890123445.0, "1,23456789012345E15"},
                    TextCase{-1234567890123445.0, "-1,23456789012345E15"},
                    TextCase{123456789012344.5, "123456789012345"}, TextCase{999999999999999.5, "1E15"},
                    TextCase{13.0 / (1 << 20), "1,23977661132813E-5"},
                    TextCase{12345678901234450000.0, "1,23456789012345E19"},
                    TextCase{std::numeric_limits<double>::infinity(), "INF"},
                    TextCase{-std::numeric_limits<double>::infinity(), "-INF"},
                    TextCase{std::numeric_limits<double>::quiet_NaN(), "NAN"}));

TEST(FloatText, WhatItWritesReadsBack)
{
    for (double value : {1.0 / 3, -2.5e-7, 1.5e300, 123.456, minDenormal, dblMax}) {
        const std::string text = FloatToStr(value, ',');
        SCOPED_TRACE(text);
        const FloatParseResult back = TryStrToFloat(text, ',');
        // 15 digits survive, so the largest double reads back one step beyond the range.
        ASSERT_NE(back.status, FloatParseStatus::Invalid);
        // The tolerance is relative because 15 digits do not identify a double. For the smallest
        // denormal the product underflows to zero, so that value has to come back exactly.
        if (back.status == FloatParseStatus::Ok)
            EXPECT_NEAR(back.value, value, std::fabs(value) * 1e-14);
    }
}

class ExactFloatText : public testing::TestWithParam<TextCase> {};

// The text an editor of a stored number starts from: the float text where that reads back, else
// the fewest digits that do, and always exactly the value.
TEST_P(ExactFloatText, ReadsBackAsTheSameDouble)
{
    const TextCase c = GetParam();
    EXPECT_EQ(ExactFloatToStr(c.value, ','), c.text);
    const FloatParseResult back = TryStrToFloat(c.text, ',');
    ASSERT_EQ(back.status, FloatParseStatus::Ok);
    // No tolerance here: unlike the 15-digit text, this one must lead back to the identical
    // double.
    EXPECT_EQ(back.value, c.value);
}

// The 15-digit text wins whenever it reads back, even if a shorter one would do: the smallest
// denormal keeps "4,94065645841247E-324". Otherwise digits are added only as needed, 16 for 1/3
// and 17 for 0.1 + 0.2. The literal 9007199254740993.0 is already ...992 once it is a double,
// hence its expected text.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExactFloatText,
    testing::Values(TextCase{23.976, "23,976"}, TextCase{0.1 + 0.2, "0,30000000000000004"},
                    TextCase{1.0 / 3, "0,3333333333333333"}, TextCase{-2.0 / 3, "-0,6666666666666666"},
                    TextCase{dblMax, "1,7976931348623157E308"}, TextCase{-dblMax, "-1,7976931348623157E308"},
                    TextCase{minDenormal, "4,94065645841247E-324"}, TextCase{1e23, "1E23"}, TextCase{0.0, "0"},
                    TextCase{9007199254740993.0, "9,007199254740992E15"}, TextCase{123456789012345.67, "123456789012345,67"},
                    TextCase{0.00012345678901234567, "0,00012345678901234567"},
                    TextCase{1234567890123456.7, "1,2345678901234568E15"}));

TEST(ExactFloatText, AFloatHasItsOwnFewestDigits)
{
    // Widened to double, 0.1f is about 0.10000000149, so handling it as a double would give a long
    // text. The digits have to be judged by what reads back as the same float.
    EXPECT_EQ(ExactFloatToStr(0.1f, ','), "0,1");
    EXPECT_EQ(ExactFloatToStr(16777217.0f, ','), "16777216");
    EXPECT_EQ(ExactFloatToStr(3.4028235e38f, ','), "3,4028235E38");
    EXPECT_EQ(ExactFloatToStr(std::numeric_limits<float>::infinity(), ','), "INF");
    for (const float value : {0.1f, 1.0f / 3, 1e-40f, -2.5e20f}) {
        const FloatParseResult back = TryStrToFloat(ExactFloatToStr(value, ','), ',');
        ASSERT_EQ(back.status, FloatParseStatus::Ok);
        // The text reads as the double nearest to it, which need not equal the widened float:
        // "0,1" gives 0.1, not 0.1f. Only after narrowing must the two match.
        EXPECT_EQ(static_cast<float>(back.value), value);
    }
}

struct IntCase {
    const char* text;
    std::int32_t expected;
};

class IntParseValid : public testing::TestWithParam<IntCase> {};

TEST_P(IntParseValid, Reads)
{
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().expected);
}

// Hexadecimal starts with $, x or 0x in either case and fills the whole 32-bit pattern, so
// $FFFFFFFF is -1. Leading zeros do not count towards the eight digits. A minus sign applies after
// that: -$1 is -1, and -$80000000 stays the lowest value. That value is written as -2147483647 - 1
// because 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Examples, IntParseValid,
    testing::Values(IntCase{"0", 0}, IntCase{"-5", -5}, IntCase{"+7", 7}, IntCase{"   12", 12}, IntCase{"007", 7},
                    IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483647 - 1},
                    IntCase{"$FF", 255}, IntCase{"$ff", 255}, IntCase{"$FFFFFFFF", -1}, IntCase{"-$1", -1},
                    IntCase{"x1F", 31}, IntCase{"X1f", 31}, IntCase{"0x1F", 31}, IntCase{"0X1F", 31},
                    IntCase{"$000000001", 1}, IntCase{"$0", 0}, IntCase{"-$80000000", -2147483647 - 1},
                    IntCase{"$7FFFFFFF", 2147483647}, IntCase{"-0", 0}));

class IntParseInvalid : public testing::TestWithParam<std::string> {};

TEST_P(IntParseInvalid, RaisesTheConversionError)
{
    EXPECT_FALSE(TryStrToInt(GetParam()).has_value());
    EXPECT_THROW_MSG(StrToInt(GetParam()), EConvertError, "'" + GetParam() + "' is not a valid integer value");
}

// Leading spaces are allowed but trailing ones are not, unlike in float text. Decimal text must
// fit the signed range, so 2147483648 fails, and $100000000 needs a 33rd bit. A sign goes before
// the hex prefix, not after it, and a prefix needs at least one digit.
INSTANTIATE_TEST_SUITE_P(Examples, IntParseInvalid,
                         testing::Values("", " ", "-", "+", "$", "0x", "x", "1,5", "1.5", "1E3", "5 ", "2147483648",
                                         "-2147483649", "99999999999", "$100000000", "12a", "0x1G", "--1", "00x5",
                                         "$-1", "- 1", "1" + std::string(1000, '0')));

struct RoundCase {
    double value;
    std::int64_t expected;
};

class RoundToInteger : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInteger, NearestTiesToEven)
{
    EXPECT_EQ(Round(GetParam().value), GetParam().expected);
}

// 0.49999999999999994 is the largest double below 0.5; adding 0.5 and cutting off would round it
// up to 1. The same trick would turn 2^52 + 1 into 2^52 + 2. The last two rows are the outermost
// doubles that fit: 2^63 - 1024 and -2^63.
INSTANTIATE_TEST_SUITE_P(Examples, RoundToInteger,
                         testing::Values(RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-2.5, -2}, RoundCase{0.5, 0},
                                         RoundCase{-0.5, 0}, RoundCase{1.5, 2}, RoundCase{-3.5, -4},
                                         RoundCase{0.49999999999999994, 0}, RoundCase{-0.7, -1},
                                         RoundCase{4503599627370497.0, 4503599627370497},
                                         RoundCase{9223372036854774784.0, 9223372036854774784},
                                         RoundCase{-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()}));

TEST(RoundToInteger, FailsBeyondSixtyFourBits)
{
    // The first two values are the nearest doubles outside the 64-bit range: 2^63 itself and -2^63
    // - 2048.
    for (double value : {9223372036854775808.0, -9223372036854777856.0, 1e30, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(value);
        EXPECT_THROW_MSG(Round(value), EInvalidOp, "Invalid floating point operation");
    }
}

TEST(RoundToInteger, ThirtyTwoBitResult)
{
    // Rounding comes before the 32-bit check. 2147483647.4 rounds into range and -2147483648.5
    // ties to the even -2147483648, but 2147483647.5 ties to 2147483648 and is out. A value beyond
    // even 64 bits fails in the rounding, with a different error.
    EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
    EXPECT_EQ(RoundToInt32(-2147483648.5), -2147483647 - 1);
    EXPECT_THROW_MSG(RoundToInt32(2147483647.5), ERangeError, "Range check error");
    EXPECT_THROW_MSG(RoundToInt32(3e9), ERangeError, "Range check error");
    EXPECT_THROW_MSG(RoundToInt32(1e30), EInvalidOp, "Invalid floating point operation");
}

TEST(IntegerAndBooleanText, Examples)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
    // The magnitude of this value has no positive counterpart in 64 bits, so a writer that negates
    // first and then prints would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(BoolToStr(true), "True");
    EXPECT_EQ(BoolToStr(false), "False");
}

} // namespace
