// SPDX-License-Identifier: MIT
#pragma once

// Conversions between numbers and text. None of them depends on the C library's locale: the
// decimal separator is either passed in or taken from DecimalSeparator(), and no conversion
// accepts or writes a thousands separator.

#include <Digbox/runtime/runtime_export.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Digbox {

/// The decimal separator that conversions use when the caller names none. It starts as "."; the
/// program sets it from the user's regional setting and again whenever that setting changes.
DIGBOX_RUNTIME_EXPORT char DecimalSeparator() noexcept;
/// Sets DecimalSeparator(); take it from the regional setting with DecimalSeparatorFromSetting.
DIGBOX_RUNTIME_EXPORT void SetDecimalSeparator(char separator) noexcept;

/// The separator that a regional setting gives: the setting itself when it is one printable ASCII
/// character that cannot be part of a number otherwise (not a digit, blank, sign or exponent
/// letter); "." for anything else, the empty or unreadable setting and multi-byte ones included.
DIGBOX_RUNTIME_EXPORT char DecimalSeparatorFromSetting(std::string_view setting) noexcept;

/// How TryStrToFloat's read of a text ended.
enum class FloatParseStatus {
    Ok,       ///< value holds the correctly rounded double
    Invalid,  ///< bad syntax, or a value beyond the extended range (about 1.19E4932)
    Overflow, ///< well formed, within the extended range, but too large for a double
};

/// What TryStrToFloat read.
struct FloatParseResult {
    double value = 0;                                     ///< meaningful only when status is Ok
    FloatParseStatus status = FloatParseStatus::Invalid; ///< whether the text was a number, and which failure
};

/// Reads the whole text as a number: spaces, an optional "+" or "-", digits with at most one
/// decimal separator (at least one digit or the separator), an optional exponent ("E" or "e", an
/// optional sign, digits taken while the exponent read so far is below 500), spaces, end. A lone
/// separator is zero, an exponent letter without digits is exponent 0. The result is the
/// correctly rounded double; a value below the smallest double becomes 0 or a denormal.
/// Takes time linear in the length of the text. Never throws.
DIGBOX_RUNTIME_EXPORT FloatParseResult TryStrToFloat(std::string_view text, char decimalSeparator) noexcept;

/// TryStrToFloat that throws: EConvertError "'<text>' is not a valid floating point value" for
/// bad syntax or a value beyond the extended range, EOverflow "Floating point overflow" for a
/// value beyond the largest double.
DIGBOX_RUNTIME_EXPORT double StrToFloat(std::string_view text, char decimalSeparator);
/// StrToFloat with the program's separator, DecimalSeparator().
DIGBOX_RUNTIME_EXPORT double StrToFloat(std::string_view text);

/// Reads the whole text as a signed 32-bit integer: spaces, an optional "+" or "-", then decimal
/// digits in -2147483648..2147483647, or a hexadecimal number introduced by "$", "x", "X", "0x"
/// or "0X" with one to eight significant digits, taken as a two's-complement pattern ($FFFFFFFF
/// is -1) and negated after a "-". Nothing may follow, not even a blank. Never throws.
DIGBOX_RUNTIME_EXPORT std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept;

/// TryStrToInt that throws EConvertError "'<text>' is not a valid integer value".
DIGBOX_RUNTIME_EXPORT std::int32_t StrToInt(std::string_view text);

/// The nearest integer, a half going to the even neighbour (2.5 gives 2, -3.5 gives -4).
/// Throws EInvalidOp when the result is outside the signed 64-bit range, or for NaN.
DIGBOX_RUNTIME_EXPORT std::int64_t Round(double value);

/// Round, then throws ERangeError "Range check error" when the result does not fit 32 bits.
DIGBOX_RUNTIME_EXPORT std::int32_t RoundToInt32(double value);

/// Decimal digits, "-" in front of a negative value, no leading zeros or grouping.
DIGBOX_RUNTIME_EXPORT std::string IntToStr(std::int64_t value);

/// The value rounded to 15 significant digits (a tie going away from zero), trailing zeros
/// dropped. Plain notation when the decimal exponent D of 0.ddd x 10^D lies in -3..15, else
/// scientific ("1,5E-5", "1E15"); zero is "0", infinities "INF" and "-INF", NaN "NAN".
DIGBOX_RUNTIME_EXPORT std::string FloatToStr(double value, char decimalSeparator);
/// FloatToStr with the program's separator, DecimalSeparator().
DIGBOX_RUNTIME_EXPORT std::string FloatToStr(double value);

/// A float text that reads back as exactly the value: FloatToStr's text where it does (every value
/// with at most 15 significant digits, 23.976 say), else the fewest digits that do, up to 17
/// ("0,30000000000000004", "1,7976931348623157E308"), in the same notation. Zero of either sign is
/// "0"; infinities and NaN as FloatToStr writes them.
DIGBOX_RUNTIME_EXPORT std::string ExactFloatToStr(double value, char decimalSeparator);
/// The same for a float: the fewest digits that read back as the float (0.1f as "0,1", where the
/// double it widens to needs 17), as ExactFloatToStr writes that decimal number.
DIGBOX_RUNTIME_EXPORT std::string ExactFloatToStr(float value, char decimalSeparator);

/// The largest number whose float text reads back as a number: 15 nines' worth of the largest
/// double, rounded toward zero (1,79769313486231E308). The largest double itself is written
/// 1,79769313486232E308, which reads as too large.
inline constexpr double LargestReadableFloat = 1.79769313486231e308;

/// "True" or "False".
DIGBOX_RUNTIME_EXPORT std::string BoolToStr(bool value);

} // namespace Digbox
