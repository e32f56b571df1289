// SPDX-License-Identifier: MIT
#pragma once

// The one place that speaks to fast_float. TryStrToFloat reads the text itself (its separator,
// signs, exponent limit and range rules are its own) and hands fast_float only the decimal it
// found, for the correctly rounded double. That step is chosen by fast_float's generation:
//
// - fast_float 8 and later (Debian 13) take a decimal read by a caller's own parser through
//   their public from_chars_advanced(parsed_number_string&, double&).
// - fast_float 3 (Debian 12) has no such entry and no version macros. Its internal steps are
//   called in the order its own from_chars calls them; re-reading the text through its public
//   from_chars instead would read every long text twice, which costs the parse its lead over
//   std::from_chars.
//
// Nothing of fast_float reaches a public header.

#include <fast_float/fast_float.h>

#include <cstdint>
#include <string_view>

namespace Digbox {

// A decimal w x 10^q. When more than 19 significant digits were given, w holds the first 19
// and truncated is set; the digits themselves, before and after the separator, decide the rare
// case that w and q alone cannot.
struct ParsedDecimal {
    std::uint64_t w;
    std::int64_t q;
    bool truncated;
    std::string_view integer;
    std::string_view fraction;
};

// The double nearest to the decimal, ties to even; infinity beyond the largest double.
inline double nearestDouble(const ParsedDecimal& decimal) noexcept
{
    fast_float::parsed_number_string number;
    number.exponent = decimal.q;
    number.mantissa = decimal.w;
    number.valid = true;
    number.too_many_digits = decimal.truncated;
    number.integer = fast_float::byte_span(decimal.integer.data(), decimal.integer.size());
    number.fraction = fast_float::byte_span(decimal.fraction.data(), decimal.fraction.size());
    double value = 0;
#if defined(FASTFLOAT_VERSION_MAJOR) && FASTFLOAT_VERSION_MAJOR >= 8
    fast_float::from_chars_advanced(number, value);
#else
    // Eisel and Lemire's product; with digits dropped, they lie between w and w + 1, and when
    // both do not give the same double, or the product cannot decide, the digits are compared
    // in full.
    using Binary = fast_float::binary_format<double>;
    fast_float::adjusted_mantissa rounded = fast_float::compute_float<Binary>(number.exponent, number.mantissa);
    if (number.too_many_digits && rounded.power2 >= 0
        && rounded != fast_float::compute_float<Binary>(number.exponent, number.mantissa + 1))
        rounded = fast_float::compute_error<Binary>(number.exponent, number.mantissa);
    if (rounded.power2 < 0)
        rounded = fast_float::digit_comp<double>(number, rounded);
    fast_float::to_float(false, rounded, value);
#endif
    return value;
}

} // namespace Digbox
