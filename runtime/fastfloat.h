// SPDX-License-Identifier: MIT
#pragma once

// The one place that speaks to fast_float. TryStrToFloat reads the text itself (its separator,
// signs, exponent limit and range rules are its own) and hands fast_float only the decimal it
// found, for the correctly rounded double.
//
// That takes fast_float's internal steps, called in the order its own from_chars calls them.
// Its public entries cost too much here: from_chars would read every long text a second time,
// and fast_float 8's from_chars_advanced(parsed_number_string&, double&), which takes a decimal
// read by another parser, is not inlined and put the parse 10% behind std::from_chars on long
// texts. The steps used below are the same in the two generations we build against, fast_float
// 3 (Debian 12, without version macros) and fast_float 8 (Debian 13); any other version is
// refused here until they have been checked against it. Nothing of fast_float reaches a public
// header.

#include <fast_float/fast_float.h>

#if defined(FASTFLOAT_VERSION_MAJOR) && FASTFLOAT_VERSION_MAJOR != 8
#error "runtime/fastfloat.h knows fast_float 3 and 8: check its internal steps against this version"
#endif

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

// The double nearest to the decimal, ties to even; infinity beyond the largest double. Eisel and
// Lemire's product; with digits dropped, they lie between w and w + 1, and when both do not give
// the same double, or the product cannot decide, the digits are compared in full.
[[gnu::always_inline]] inline double nearestDouble(const ParsedDecimal& decimal) noexcept
{
    using Binary = fast_float::binary_format<double>;
    fast_float::adjusted_mantissa rounded = fast_float::compute_float<Binary>(decimal.q, decimal.w);
    if (decimal.truncated && rounded.power2 >= 0
        && rounded != fast_float::compute_float<Binary>(decimal.q, decimal.w + 1))
        rounded = fast_float::compute_error<Binary>(decimal.q, decimal.w);
    if (rounded.power2 < 0) {
        fast_float::parsed_number_string number;
        number.exponent = decimal.q;
        number.mantissa = decimal.w;
        number.valid = true;
        number.too_many_digits = decimal.truncated;
        number.integer = fast_float::byte_span(decimal.integer.data(), decimal.integer.size());
        number.fraction = fast_float::byte_span(decimal.fraction.data(), decimal.fraction.size());
        rounded = fast_float::digit_comp<double>(number, rounded);
    }
    double value = 0;
    fast_float::to_float(false, rounded, value);
    return value;
}

} // namespace Digbox
