#include "runtime/numbertext.h"

#include "runtime/errors.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::atomic<char> currentSeparator{'.'};

bool isDigit(char c) noexcept
{
    return static_cast<unsigned char>(c - '0') < 10;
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

    // The digits are gathered as they are read; while there are at most 19 of them, the integer
    // they form is exact (beyond that it wraps, and is not used).
    std::uint64_t digits = 0;
    const char* const mantissa = p;
    while (p != end && isDigit(*p))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    const char* const integerEnd = p;
    if (p != end && *p == separator)
        ++p;
    const char* const fraction = p;
    while (p != end && isDigit(*p))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    const char* const mantissaEnd = p;
    if (mantissaEnd == mantissa)
        return invalid; // neither a digit nor the separator

    int exponent = 0;
    const char* numberEnd = mantissaEnd; // what the digit conversion reads
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        const char* const exponentDigits = p;
        while (p != end && isDigit(*p) && exponent < exponentDigitLimit) {
            exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (p != exponentDigits)
            numberEnd = p; // an exponent letter without digits is exponent 0
        if (negativeExponent)
            exponent = -exponent;
    }
    while (p != end && *p == ' ')
        ++p;
    if (p != end)
        return invalid;

    // Most texts are short: an integer of at most 2^53 scaled by an exact power of ten takes one
    // correctly rounded multiplication or division.
    const auto digitCount = (integerEnd - mantissa) + (mantissaEnd - fraction);
    if (digitCount <= 19 && digits <= (std::uint64_t{1} << 53)) {
        const auto scale = exponent - (mantissaEnd - fraction);
        if (digits == 0)
            return {signedZero(negative), FloatParseStatus::Ok};
        if (scale >= -22 && scale <= 22) {
            const auto value = static_cast<double>(digits);
            const double scaled = scale < 0 ? value / exactPowersOfTen[-scale] : value * exactPowersOfTen[scale];
            return {negative ? -scaled : scaled, FloatParseStatus::Ok};
        }
    }

    // Magnitude D of 0.ddd x 10^D, from the first significant digit.
    const char* first = mantissa;
    while (first != integerEnd && *first == '0')
        ++first;
    std::int64_t magnitude = 0;
    if (first != integerEnd) {
        magnitude = integerEnd - first;
    } else {
        first = fraction;
        while (first != mantissaEnd && *first == '0')
            ++first;
        if (first == mantissaEnd)
            return {signedZero(negative), FloatParseStatus::Ok};
        magnitude = -(first - fraction);
    }
    magnitude += exponent;

    if (magnitude > extendedMaxMagnitude)
        return invalid;
    if (magnitude == extendedMaxMagnitude)
        return reachesExtendedLimit(first, mantissaEnd, separator) ? invalid
                                                                  : FloatParseResult{0, FloatParseStatus::Overflow};
    if (magnitude > doubleMaxMagnitude)
        return {0, FloatParseStatus::Overflow};
    if (magnitude <= doubleZeroMagnitude)
        return {signedZero(negative), FloatParseStatus::Ok};

    double value = 0;
    const auto parsed = fast_float::from_chars_advanced(
        mantissa, numberEnd, value, fast_float::parse_options{fast_float::chars_format::general, separator});
    if (parsed.ec != std::errc{} || parsed.ptr != numberEnd)
        return invalid; // cannot happen: the text was checked above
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
    char digits[floatTextDigits];
    int count = 0;
    int magnitude = 0;
};

// A double is an exact tie for 15-digit rounding only when its exact decimal value has exactly
// 16 significant digits, the last a 5. The standard conversions round such a tie to even
// (1234567890123445 to ...344); ours rounds it away from zero. Writing the double as m x 2^e with
// m odd, a tie needs -22 <= e (for e < 0 the 16 digits are m x 5^-e, which must stay below
// 10^16), so every candidate fits 128-bit arithmetic.
bool exactTie(double magnitude, DecimalDigits& out)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = 0;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;

    __extension__ using u128 = unsigned __int128;
    constexpr std::uint64_t low16 = 1'000'000'000'000'000; // 10^15
    constexpr std::uint64_t high16 = 10'000'000'000'000'000; // 10^16
    u128 significant = 0;
    int exponent10 = 0; // value = significant x 10^exponent10
    if (e >= 0) {
        if (static_cast<int>(std::bit_width(m)) + e > 127)
            return false;
        significant = u128{m} << e;
        if (significant < low16)
            return false;
        while (significant % 10 == 0) {
            significant /= 10;
            ++exponent10;
        }
    } else {
        if (e < -22)
            return false;
        significant = m;
        for (int i = 0; i < -e; ++i)
            significant *= 5;
        exponent10 = e;
    }
    if (significant < low16 || significant >= high16 || significant % 10 != 5)
        return false;

    std::uint64_t rounded = static_cast<std::uint64_t>(significant / 10) + 1; // 15 digits, away from zero
    int magnitude10 = exponent10 + 16;
    if (rounded == low16) { // 999999999999999|5 carried into a new digit
        rounded /= 10;
        ++magnitude10;
    }
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, rounded);
    out.count = static_cast<int>(result.ptr - text);
    std::memcpy(out.digits, text, static_cast<std::size_t>(out.count));
    out.magnitude = magnitude10;
    return true;
}

DecimalDigits roundTo15Digits(double magnitude)
{
    DecimalDigits out;
    if (!exactTie(magnitude, out)) {
        // "d.dddddddddddddde+XX": 15 digits, correctly rounded from the exact binary value.
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                          floatTextDigits - 1);
        out.digits[0] = text[0];
        std::memcpy(out.digits + 1, text + 2, floatTextDigits - 1);
        out.count = floatTextDigits;
        int exponent = 0;
        const char* e = text + floatTextDigits + 1; // at "e"
        std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
        out.magnitude = exponent + 1;
    }
    while (out.count > 1 && out.digits[out.count - 1] == '0')
        --out.count;
    return out;
}

} // namespace

std::string FloatToStr(double value, char separator)
{
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    const DecimalDigits d = roundTo15Digits(std::fabs(value));
    std::string text;
    text.reserve(24);
    if (value < 0)
        text += '-';
    const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
    const int D = d.magnitude;
    if (D >= -3 && D <= 15) {
        if (D >= 1) {
            const auto whole = static_cast<std::size_t>(D);
            if (digits.size() <= whole) {
                text.append(digits).append(whole - digits.size(), '0');
            } else {
                text.append(digits.substr(0, whole)).append(1, separator).append(digits.substr(whole));
            }
        } else {
            text.append(1, '0').append(1, separator).append(static_cast<std::size_t>(-D), '0').append(digits);
        }
    } else {
        text += digits.front();
        if (digits.size() > 1)
            text.append(1, separator).append(digits.substr(1));
        text += 'E';
        text += IntToStr(D - 1);
    }
    return text;
}

std::string FloatToStr(double value)
{
    return FloatToStr(value, DecimalSeparator());
}

std::string BoolToStr(bool value)
{
    return value ? "True" : "False";
}
