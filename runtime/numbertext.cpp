// SPDX-License-Identifier: MIT
#include <Digbox/runtime/numbertext.h>

#include <Digbox/runtime/errors.h>

#include "runtime/fastfloat.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Digbox {

namespace {

std::atomic<char> currentSeparator{'.'};

bool isDigit(char c) noexcept
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Eight characters read as one word, the first in the lowest byte (compilers make this one load
// on little-endian machines), then checked and converted as eight digits in a few operations on
// all eight bytes at once (SWAR: Lemire, "Quickly identifying a sequence of digits in a string
// of characters", 2018, and Mula's conversion of eight digits).
std::uint64_t eightBytes(const char* p) noexcept
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return v;
}

bool areEightDigits(std::uint64_t v) noexcept
{
    return (((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080) == 0;
}

std::uint64_t eightDigitsValue(std::uint64_t v) noexcept
{
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8); // pairs of digits
    constexpr std::uint64_t pairs = 0x000000FF000000FF;
    constexpr std::uint64_t scale12 = 100 + (std::uint64_t{1'000'000} << 32);
    constexpr std::uint64_t scale34 = 1 + (std::uint64_t{10'000} << 32);
    return (((v & pairs) * scale12) + (((v >> 16) & pairs) * scale34)) >> 32;
}

// The exponent stops taking digits once it has reached this value, so "1E5000" is malformed
// while "1E4999" is merely too large.
constexpr int exponentDigitLimit = 500;

// Decimal magnitudes (D in 0.ddd x 10^D) that decide the range of a value without arithmetic.
// A double is at most 1.7976931348623157E308, the smallest denormal about 4.9E-324; the extended
// format reaches up to about 1.19E4932.
constexpr std::int64_t doubleMaxMagnitude = 309;
constexpr std::int64_t doubleZeroMagnitude = -324;
constexpr std::int64_t extendedMaxMagnitude = 4933;

// The powers of ten that a double holds exactly.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal digits of the smallest value that no longer fits the extended format: the largest
// extended value, (2^64 - 1) x 2^16320, plus half a unit in its last place, which is
// (2^65 - 1) x 2^16319. A tie rounds up there (the largest value's mantissa is odd), so every
// value from this one on is out of range. Needed only for the rare text of magnitude 4933.
const std::string& extendedLimitDigits()
{
    static const std::string digits = [] {
        constexpr std::uint32_t base = 1'000'000'000;
        std::vector<std::uint32_t> limbs; // little-endian, base 10^9
        // 2^65 - 1 = 36893488147419103231
        limbs = {419103231, 893488147, 36};
        auto shiftLeft = [&](int bits) {
            std::uint64_t carry = 0;
            for (std::uint32_t& limb : limbs) {
                const std::uint64_t v = (std::uint64_t{limb} << bits) + carry;
                limb = static_cast<std::uint32_t>(v % base);
                carry = v / base;
            }
            while (carry != 0) {
                limbs.push_back(static_cast<std::uint32_t>(carry % base));
                carry /= base;
            }
        };
        for (int remaining = 16319; remaining > 0; remaining -= 28)
            shiftLeft(std::min(remaining, 28));
        std::string text = std::to_string(limbs.back());
        for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
            const std::string part = std::to_string(*it);
            text.append(9 - part.size(), '0').append(part);
        }
        return text;
    }();
    return digits;
}

// Whether the significant digits, starting at first, of a value of magnitude 4933 reach the
// extended limit. The digits may be interrupted once by the separator.
bool reachesExtendedLimit(const char* first, const char* last, char separator)
{
    const std::string& limit = extendedLimitDigits();
    std::size_t i = 0;
    for (const char* p = first; p != last; ++p) {
        if (*p == separator)
            continue;
        const char limitDigit = i < limit.size() ? limit[i] : '0';
        if (*p != limitDigit)
            return *p > limitDigit;
        ++i;
    }
    // Equal so far: the rest of the value is zero, so it reaches the limit only if the limit
    // has nothing but zeros left.
    return std::all_of(limit.begin() + static_cast<std::ptrdiff_t>(std::min(i, limit.size())), limit.end(),
                       [](char c) { return c == '0'; });
}

double signedZero(bool negative)
{
    return negative ? -0.0 : 0.0;
}

} // namespace

char DecimalSeparator() noexcept
{
    return currentSeparator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char separator) noexcept
{
    currentSeparator.store(separator, std::memory_order_relaxed);
}

char DecimalSeparatorFromSetting(std::string_view setting) noexcept
{
    if (setting.size() != 1)
        return '.';
    const char c = setting.front();
    const bool printable = c > ' ' && c < 0x7F;
    if (!printable || isDigit(c) || c == '+' || c == '-' || c == 'E' || c == 'e')
        return '.';
    return c;
}

FloatParseResult TryStrToFloat(std::string_view text, char separator) noexcept
{
    const FloatParseResult invalid{0, FloatParseStatus::Invalid};
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // The digits are gathered as they are read, eight at a time where eight stand together; while
    // there are at most 19 of them, the integer they form is exact (beyond that it wraps, and the
    // rare long text is read again below).
    std::uint64_t w = 0;
    const auto takeDigits = [&p, end, &w] {
        const char* const start = p;
        while (end - p >= 8) {
            const std::uint64_t eight = eightBytes(p);
            if (!areEightDigits(eight))
                break;
            w = w * 100'000'000 + eightDigitsValue(eight);
            p += 8;
        }
        while (p != end && isDigit(*p))
            w = w * 10 + static_cast<unsigned>(*p++ - '0');
        return p - start;
    };
    const char* const mantissa = p;
    std::int64_t digitCount = takeDigits();
    std::int64_t fractionDigits = 0;
    if (p != end && *p == separator) {
        ++p;
        fractionDigits = takeDigits();
        digitCount += fractionDigits;
    }
    const char* const mantissaEnd = p;
    if (mantissaEnd == mantissa)
        return invalid; // neither a digit nor the separator

    int exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        // Digits are taken while the exponent is below the limit; none at all is exponent 0.
        while (p != end && isDigit(*p) && exponent < exponentDigitLimit) {
            exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (p != end && *p == ' ')
        ++p;
    if (p != end)
        return invalid;

    // The value is w x 10^q.
    std::int64_t q = exponent - fractionDigits;

    // Most texts are short: an integer of at most 2^53 scaled by an exact power of ten takes one
    // correctly rounded multiplication or division.
    if (digitCount <= 19 && w <= (std::uint64_t{1} << 53) && q >= -22 && q <= 22) {
        if (w == 0)
            return {signedZero(negative), FloatParseStatus::Ok};
        const auto value = static_cast<double>(w);
        const double scaled = q < 0 ? value / exactPowersOfTen[-q] : value * exactPowersOfTen[q];
        return {negative ? -scaled : scaled, FloatParseStatus::Ok};
    }

    // The significant digits, leading zeros not counted. Beyond 19 of them, w becomes the first 19
    // and the dropped ones raise q; the value then lies between w and w + 1 times 10^q.
    const char* first = mantissa;
    while (first != mantissaEnd && (*first == '0' || *first == separator))
        ++first;
    std::int64_t significant = mantissaEnd - first;
    const char* const separatorAt = mantissa + (digitCount - fractionDigits);
    if (mantissaEnd - mantissa > digitCount && first < separatorAt)
        --significant; // the separator stands among them
    if (significant == 0)
        return {signedZero(negative), FloatParseStatus::Ok};
    if (significant > 19) {
        w = 0;
        int taken = 0;
        for (const char* d = first; taken < 19; ++d) {
            if (*d != separator) {
                w = w * 10 + static_cast<unsigned>(*d - '0');
                ++taken;
            }
        }
        q += significant - 19;
    }

    // Magnitude D of 0.ddd x 10^D: w holds the first min(significant, 19) digits.
    const std::int64_t magnitude = std::min<std::int64_t>(significant, 19) + q;
    if (magnitude > extendedMaxMagnitude)
        return invalid;
    if (magnitude == extendedMaxMagnitude) {
        return reachesExtendedLimit(first, mantissaEnd, separator) ? invalid
                                                                  : FloatParseResult{0, FloatParseStatus::Overflow};
    }
    if (magnitude > doubleMaxMagnitude)
        return {0, FloatParseStatus::Overflow};
    if (magnitude <= doubleZeroMagnitude)
        return {signedZero(negative), FloatParseStatus::Ok};

    // The correctly rounded double of w x 10^q.
    const auto integerDigits = static_cast<std::size_t>(digitCount - fractionDigits);
    const double value = nearestDouble({w, q, significant > 19, {mantissa, integerDigits},
                                        {separatorAt + 1, static_cast<std::size_t>(fractionDigits)}});
    if (std::isinf(value))
        return {0, FloatParseStatus::Overflow};
    return {negative ? -value : value, FloatParseStatus::Ok};
}

double StrToFloat(std::string_view text, char separator)
{
    const FloatParseResult result = TryStrToFloat(text, separator);
    switch (result.status) {
    case FloatParseStatus::Ok:
        return result.value;
    case FloatParseStatus::Overflow:
        ThrowOverflow();
    case FloatParseStatus::Invalid:
        break;
    }
    ThrowInvalidFloat(text);
}

double StrToFloat(std::string_view text)
{
    return StrToFloat(text, DecimalSeparator());
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end)
        return std::nullopt;

    bool hex = false;
    if (*p == '$' || *p == 'x' || *p == 'X') {
        hex = true;
        ++p;
    } else if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    if (p == end)
        return std::nullopt;

    if (hex) {
        while (p != end && *p == '0')
            ++p;
        // Pass the leading zeros; a hexadecimal number that was all zeros still had its digit.
        if (end - p > 8)
            return std::nullopt;
        std::uint32_t pattern = 0;
        for (; p != end; ++p) {
            const char c = *p;
            std::uint32_t digit = 0;
            if (isDigit(c))
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else
                return std::nullopt;
            pattern = pattern << 4 | digit;
        }
        // Two's complement: "-" negates the 32-bit pattern, wrapping as the hardware does.
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }

    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (; p != end; ++p) {
        if (!isDigit(*p))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? 0 - value : value);
}

std::int32_t StrToInt(std::string_view text)
{
    if (const auto value = TryStrToInt(text))
        return *value;
    ThrowInvalidInteger(text);
}

std::int64_t Round(double value)
{
    // Both limits are powers of two, so the comparisons are exact; every double at or beyond
    // 2^52 in magnitude is already an integer.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (!(value >= -twoTo63 && value < twoTo63))
        ThrowInvalidOp(); // NaN lands here too
    const double floor = std::floor(value);
    const double diff = value - floor; // exact
    double result = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    if (result >= twoTo63)
        ThrowInvalidOp();
    return static_cast<std::int64_t>(result);
}

std::int32_t RoundToInt32(double value)
{
    const std::int64_t rounded = Round(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        ThrowRangeError();
    return static_cast<std::int32_t>(rounded);
}

std::string IntToStr(std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

constexpr int floatTextDigits = 15;

// The digits of a magnitude rounded to 15 significant places: digits[0..count), no trailing
// zeros, and the exponent D of 0.ddd x 10^D.
struct DecimalDigits {
    char digits[32]; // room to copy 16 bytes from any digit on
    int count = 0;
    int magnitude = 0;
};

// The powers of five up to 5^22, the largest that a tie candidate below can need.
constexpr std::uint64_t powersOfFive[] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull, 9765625ull,
    48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull, 152587890625ull,
    762939453125ull, 3814697265625ull, 19073486328125ull, 95367431640625ull, 476837158203125ull,
    2384185791015625ull};

// Writes a number of at most 15 digits into out, without its trailing zeros.
void setDigits(std::uint64_t number, int magnitude, DecimalDigits& out)
{
    while (number % 10 == 0)
        number /= 10;
    std::memset(out.digits, '0', sizeof out.digits);
    const auto result = std::to_chars(out.digits, out.digits + floatTextDigits, number);
    out.count = static_cast<int>(result.ptr - out.digits);
    out.magnitude = magnitude;
}

// A double, given by the bits of its magnitude, is an exact tie for 15-digit rounding only when
// its exact decimal value has exactly 16 significant digits, the last a 5. The standard
// conversions round such a tie to even (1234567890123445 to ...344); ours rounds it away from
// zero. Write the double as m x 2^e with m odd. For e >= 0 the value is an integer whose factor
// 2^e must be the 10^e of s x 10^e with s odd, so s = m / 5^e, at least 10^15 while m < 2^53: e is
// 0 or 1. For e < 0 the value is m x 5^-e / 10^-e, and m x 5^-e, odd and a multiple of 5, ends in
// 5: a tie when it has 16 digits, which needs -e <= 22.
bool exactTie(std::uint64_t bits, DecimalDigits& out)
{
    const int biased = static_cast<int>(bits >> 52);
    // With e between -22 and 1 once m is odd, the exponent before that lies in -74..1: most
    // doubles are out at this first look. Denormals (biased 0) are among them.
    if (biased < 1075 - 74 || biased > 1075 + 1)
        return false;
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int e = biased - 1075;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;

    constexpr std::uint64_t low16 = 1'000'000'000'000'000; // 10^15
    constexpr std::uint64_t high16 = 10'000'000'000'000'000; // 10^16
    std::uint64_t significant = 0;
    int exponent10 = 0; // value = significant x 10^exponent10
    if (e >= 0) {
        if (e > 1 || (e == 1 && m % 5 != 0)) // by a constant: no division instruction
            return false;
        significant = e == 1 ? m / 5 : m;
        exponent10 = e;
    } else {
        if (e < -22)
            return false;
        __extension__ using u128 = unsigned __int128;
        const u128 product = u128{m} * powersOfFive[-e];
        if (product >= high16)
            return false;
        significant = static_cast<std::uint64_t>(product);
        exponent10 = e;
    }
    if (significant < low16 || significant >= high16 || significant % 10 != 5)
        return false;

    std::uint64_t rounded = significant / 10 + 1; // 15 digits, away from zero
    int magnitude10 = exponent10 + 16;
    if (rounded == low16) { // 999999999999999|5 carried into a new digit
        rounded /= 10;
        ++magnitude10;
    }
    setDigits(rounded, magnitude10, out);
    return true;
}

// Writes count digits (at most 17, no trailing zeros) of magnitude D (0.ddd x 10^D): plain for D
// in -3..15, else scientific, as the float text is written. The 16 bytes from any digit on must be
// readable, and 32 when there are more than 16 digits.
std::string textOfDigits(bool negative, const char* digits, int count, int D, char separator)
{
    // Written into a buffer first: one string made at the end, without a heap block when short.
    // The longest text is "-0,000" and 17 digits, or "-d,ddddddddddddddddE-324". Runs of at most
    // 16 characters are copied as 16 bytes, which takes no call of the library's copy, longer
    // ones as 32, and the buffer has room for what lands past the run's end.
    char buffer[80];
    char* out = buffer;
    if (negative)
        *out++ = '-';
    const auto put = [&out](const char* from, int n) {
        std::memcpy(out, from, 16);
        if (n > 16)
            std::memcpy(out + 16, from + 16, 16);
        out += n;
    };
    const auto fill = [&out](char c, int n) {
        std::memset(out, c, 16);
        out += n;
    };
    if (D >= -3 && D <= 15) {
        if (D >= 1) {
            if (count <= D) {
                put(digits, count);
                fill('0', D - count);
            } else {
                put(digits, D);
                *out++ = separator;
                put(digits + D, count - D);
            }
        } else {
            *out++ = '0';
            *out++ = separator;
            fill('0', -D);
            put(digits, count);
        }
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = separator;
            put(digits + 1, count - 1);
        }
        *out++ = 'E';
        out = std::to_chars(out, buffer + sizeof buffer, D - 1).ptr;
    }
    return std::string(buffer, out);
}

} // namespace

std::string FloatToStr(double value, char separator)
{
    // Zero, infinities and NaN told apart by the bits, with no comparison of doubles.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    if ((bits << 1) == 0)
        return "0";
    if ((~bits & (std::uint64_t{0x7FF} << 52)) == 0) {
        if ((bits << 12) != 0)
            return "NAN";
        return negative ? "-INF" : "INF";
    }

    DecimalDigits tie;
    if (exactTie(bits & ~(std::uint64_t{1} << 63), tie))
        return textOfDigits(negative, tie.digits, tie.count, tie.magnitude, separator);
    // Otherwise the standard conversion's 15 digits in scientific notation are ours, correctly
    // rounded: "d.dddddddddddddde", the sign of the exponent and its two or three digits. The
    // first digit moved onto the point makes the 15 one run.
    char text[64];
    const char* const end = std::to_chars(text, text + 32, value, std::chars_format::scientific,
                                          floatTextDigits - 1).ptr;
    char* const digits = (negative ? text + 1 : text) + 1;
    digits[0] = digits[-1];
    int count = floatTextDigits;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    const char* const exponent = digits + floatTextDigits + 2; // past "e" and its sign
    int magnitude = 0;
    for (const char* p = exponent; p != end; ++p)
        magnitude = magnitude * 10 + (*p - '0');
    return textOfDigits(negative, digits, count, (exponent[-1] == '-' ? -magnitude : magnitude) + 1, separator);
}

std::string FloatToStr(double value)
{
    return FloatToStr(value, DecimalSeparator());
}

std::string ExactFloatToStr(double value, char separator)
{
    std::string text = FloatToStr(value, separator);
    const FloatParseResult back = TryStrToFloat(text, separator);
    if (!std::isfinite(value) || (back.status == FloatParseStatus::Ok && back.value == value))
        return text;
    // The standard conversion's shortest text that reads back, "-d.ddde-XX", laid out as the
    // float text is: plain for a magnitude in -3..15, else scientific.
    char shortest[64];
    const char* const end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    const std::string_view all(shortest, static_cast<std::size_t>(end - shortest));
    const std::size_t e = all.find('e');
    char digits[48] = {}; // 32 bytes readable past any of the 17
    int count = 0;
    for (const char c : all.substr(0, e))
        if (c >= '0' && c <= '9')
            digits[count++] = c;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    std::string_view exponent = all.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    int power = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
    return textOfDigits(value < 0, digits, count, power + 1, separator);
}

std::string ExactFloatToStr(float value, char separator)
{
    char shortest[32];
    const char* const end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    const FloatParseResult decimal =
        TryStrToFloat(std::string_view(shortest, static_cast<std::size_t>(end - shortest)), '.');
    return ExactFloatToStr(decimal.status == FloatParseStatus::Ok ? decimal.value : static_cast<double>(value), separator);
}

std::string BoolToStr(bool value)
{
    return value ? "True" : "False";
}

} // namespace Digbox
