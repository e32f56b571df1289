// SPDX-License-Identifier: MIT
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Digbox;

namespace {

// An unsigned integer of any size: 32-bit limbs, least significant first, no zero limb on top.
class BigUint {
public:
    BigUint() = default;
    // Zero is stored as no limbs at all, so a value of 0 skips the loop and keeps the rule that
    // the top limb is nonzero.
    explicit BigUint(std::uint64_t value)
    {
        while (value != 0) {
            m_limbs.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    // Takes each digit in turn as n = n * 10 + digit, so "120" goes through 1 and 12 to 120. The
    // characters must be digits already; leading zeros leave the number without limbs.
    static BigUint fromDecimal(std::string_view digits)
    {
        BigUint n;
        for (char c : digits) {
            n.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
        }
        return n;
    }

    static BigUint powerOfTen(std::int64_t exponent)
    {
        BigUint n(1);
        for (std::int64_t i = 0; i < exponent; ++i)
            n.multiplyAdd(10, 0);
        return n;
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : m_limbs) {
            // Cannot overflow: (2^32 - 1)^2 plus a carry of at most 2^32 - 1 is still below 2^64.
            const std::uint64_t v = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    BigUint& operator*=(const BigUint& other)
    {
        std::vector<std::uint32_t> product(m_limbs.size() + other.m_limbs.size(), 0);
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.m_limbs.size(); ++j) {
                // The largest sum here, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so 64
                // bits are just enough.
                const std::uint64_t v = std::uint64_t{m_limbs[i]} * other.m_limbs[j] + product[i + j] + carry;
                product[i + j] = static_cast<std::uint32_t>(v);
                carry = v >> 32;
            }
            product[i + other.m_limbs.size()] = static_cast<std::uint32_t>(carry);
        }
        m_limbs = std::move(product);
        // The product may be one limb shorter than the space reserved, and is all zeros if a
        // factor was zero; compare and bitLength need those top limbs gone.
        trim();
        return *this;
    }

    // Multiplies by 2^bits; bits must not be negative, so callers that need a division shift the
    // other operand instead.
    BigUint shifted(std::int64_t bits) const
    {
        if (isZero())
            return *this;
        BigUint r;
        const auto words = static_cast<std::size_t>(bits / 32);
        const int rest = static_cast<int>(bits % 32);
        r.m_limbs.assign(words, 0);
        std::uint32_t carry = 0;
        for (std::uint32_t limb : m_limbs) {
            // A whole-limb shift is handled apart because shifting a 32-bit value by 32 is
            // undefined. Shifting 0x80000001 by 1 gives the limb 2 and carries 1 into the next.
            r.m_limbs.push_back(rest == 0 ? limb : (limb << rest) | carry);
            carry = rest == 0 ? 0 : limb >> (32 - rest);
        }
        if (carry != 0)
            r.m_limbs.push_back(carry);
        return r;
    }

    // this -= other; requires this >= other.
    void subtract(const BigUint& other)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            std::int64_t v = std::int64_t{m_limbs[i]} - borrow - (i < other.m_limbs.size() ? other.m_limbs[i] : 0);
            borrow = v < 0 ? 1 : 0;
            if (v < 0)
                v += std::int64_t{1} << 32;
            m_limbs[i] = static_cast<std::uint32_t>(v);
        }
        trim();
    }

    friend int compare(const BigUint& a, const BigUint& b)
    {
        // More limbs means a larger number only because no number keeps a zero limb on top.
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() < b.m_limbs.size() ? -1 : 1;
        for (std::size_t i = a.m_limbs.size(); i-- > 0;) {
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        }
        return 0;
    }

    std::int64_t bitLength() const
    {
        if (isZero())
            return 0;
        std::int64_t bits = static_cast<std::int64_t>(m_limbs.size() - 1) * 32;
        for (std::uint32_t top = m_limbs.back(); top != 0; top >>= 1)
            ++bits;
        return bits;
    }

    bool isZero() const { return m_limbs.empty(); }

private:
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    std::vector<std::uint32_t> m_limbs;
};

struct FloatSyntax {
    bool negative = false;
    std::string digits; // integer and fraction digits together
    std::int64_t exponent = 0; // of the last digit
};

// The grammar, read position by position.
std::optional<FloatSyntax> readFloatSyntax(std::string_view text, char separator)
{
    FloatSyntax s;
    std::size_t i = 0;
    // Reads past the end as '\0', so the sign and exponent checks need no bounds test. A real NUL
    // byte in the text still fails the final check that everything was read.
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    const auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };

    while (i < text.size() && text[i] == ' ')
        i++;
    if (at(i) == '+' || at(i) == '-') {
        s.negative = at(i) == '-';
        i++;
    }
    bool any = false;
    while (digit(i)) {
        s.digits += text[i++];
        any = true;
    }
    std::int64_t fractionDigits = 0;
    if (i < text.size() && text[i] == separator) {
        i++;
        // The separator alone counts as a number, so "." passes with no digits and is later read
        // as zero.
        any = true;
        while (digit(i)) {
            s.digits += text[i++];
            fractionDigits++;
        }
    }
    if (!any)
        return std::nullopt;
    std::int64_t exponent = 0;
    if (at(i) == 'E' || at(i) == 'e') {
        i++;
        bool negative = false;
        if (at(i) == '+' || at(i) == '-') {
            negative = at(i) == '-';
            i++;
        }
        // Reading stops once the exponent reaches 500, and a digit left over makes the text
        // invalid below. So 4999 is the largest exponent accepted, and 5000 is refused with either
        // sign. No digits after the E means exponent 0.
        while (digit(i) && exponent < 500)
            exponent = exponent * 10 + (text[i++] - '0');
        if (negative)
            exponent = -exponent;
    }
    while (i < text.size() && text[i] == ' ')
        i++;
    if (i != text.size())
        return std::nullopt;
    // "12.34E5" gives digits 1234 and exponent 5 - 2 = 3, that is 1234 x 10^3.
    s.exponent = exponent - fractionDigits;
    return s;
}

} // namespace

FloatParseResult ReferenceStrToFloat(std::string_view text, char separator)
{
    const auto syntax = readFloatSyntax(text, separator);
    if (!syntax)
        return {0, FloatParseStatus::Invalid};

    std::string digits = syntax->digits;
    std::int64_t exponent = syntax->exponent;
    // Digits that are all zeros, or none, give npos here, which the min turns into erasing the
    // whole string.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        exponent++;
    }
    const double zero = syntax->negative ? -0.0 : 0.0;
    if (digits.empty())
        return {zero, FloatParseStatus::Ok};

    // value = digits x 10^exponent, in [10^(top-1), 10^top).
    const std::int64_t top = static_cast<std::int64_t>(digits.size()) + exponent;
    if (top > 4934)
        return {0, FloatParseStatus::Invalid}; // at least 10^4933, beyond the extended range
    if (top < -400)
        return {zero, FloatParseStatus::Ok}; // below 10^-401, far under half the smallest denormal

    // From here the value is the exact fraction num / den, with a negative power of ten moved into
    // den: "0.5" becomes 5 / 10. The bounds on top keep the power of ten, built one factor at a
    // time, from growing beyond what the length of the text accounts for.
    BigUint num = BigUint::fromDecimal(digits);
    BigUint den(1);
    if (exponent >= 0)
        num *= BigUint::powerOfTen(exponent);
    else
        den = BigUint::powerOfTen(-exponent);

    // The extended format ends at (2^65 - 1) x 2^16319, where a value rounds to infinity.
    BigUint extendedLimit(0xFFFFFFFFFFFFFFFFull);
    extendedLimit = extendedLimit.shifted(1);
    extendedLimit.multiplyAdd(1, 1); // 2^65 - 1
    BigUint limitTimesDen = extendedLimit.shifted(16319);
    // Scaling the limit by den compares num / den with it without a division, so nothing is
    // rounded.
    limitTimesDen *= den;
    if (compare(num, limitTimesDen) >= 0)
        return {0, FloatParseStatus::Invalid};

    // e = floor(log2(value)).
    std::int64_t e = num.bitLength() - den.bitLength();
    const bool atLeast = e >= 0 ? compare(num, den.shifted(e)) >= 0 : compare(num.shifted(-e), den) >= 0;
    if (!atLeast)
        e--;
    if (e >= 1024)
        return {0, FloatParseStatus::Overflow};

    // q = value x 2^scale has 53 bits for a normal result; a denormal has a fixed scale.
    const std::int64_t scale = std::min<std::int64_t>(52 - e, 1074);
    BigUint a = scale >= 0 ? num.shifted(scale) : num;
    const BigUint b = scale >= 0 ? den : den.shifted(-scale);
    std::uint64_t q = 0;
    // Binary long division, from the highest bit down. q is below 2^53 before rounding, so
    // starting at bit 54 leaves room to spare, and a ends as the remainder, less than b.
    for (int bit = 54; bit >= 0; --bit) {
        const BigUint part = b.shifted(bit);
        if (compare(a, part) >= 0) {
            a.subtract(part);
            q |= std::uint64_t{1} << bit;
        }
    }
    const int half = compare(a.shifted(1), b); // the remainder against half a unit
    // Ties go to the even q. For 9007199254740993, q is 2^52 with remainder 1 of b = 2, an exact
    // half; q is even and stays, giving 9007199254740992.
    if (half > 0 || (half == 0 && (q & 1) != 0))
        q++;
    // q is at most 2^53, so the conversion and the scaling are exact and nothing is rounded twice.
    // Rounding up to 2^53 at e = 1023 gives 2^1024, which becomes infinity and is reported as
    // overflow.
    const double magnitude = std::ldexp(static_cast<double>(q), static_cast<int>(-scale));
    if (std::isinf(magnitude))
        return {0, FloatParseStatus::Overflow};
    return {syntax->negative ? -magnitude : magnitude, FloatParseStatus::Ok};
}

std::optional<std::int32_t> ReferenceStrToInt(std::string_view text)
{
    // Only leading spaces are dropped; a trailing one fails the digit check below.
    std::string rest(text.substr(std::min(text.find_first_not_of(' '), text.size())));
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    int base = 10;
    for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
        if (rest.rfind(prefix, 0) == 0) {
            base = 16;
            rest.erase(0, std::string_view(prefix).size());
            // At most one prefix is taken, so "$x1" is left with "x1" and refused.
            break;
        }
    }
    const std::string_view valid = base == 16 ? "0123456789ABCDEFabcdef" : "0123456789";
    if (rest.empty() || rest.find_first_not_of(valid) != std::string::npos)
        return std::nullopt;
    // Keeps the last digit, so "000" becomes "0"; rest is not empty here, so size() - 1 cannot
    // wrap.
    rest.erase(0, std::min(rest.find_first_not_of('0'), rest.size() - 1));
    // Eight hex digits fill 32 bits, and ten decimal digits fit easily in 64, so stoll cannot
    // throw.
    if (rest.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    const std::int64_t magnitude = std::stoll(rest, nullptr, base);
    // Hex text is a 32-bit pattern, negated modulo 2^32: "$FFFFFFFF" gives -1 and "-$FFFFFFFF"
    // gives 1.
    if (base == 16) {
        const auto pattern = static_cast<std::uint32_t>(magnitude);
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The sign is applied in 64 bits first, so -2147483648 is accepted while 2147483648 is not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
