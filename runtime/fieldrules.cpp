// SPDX-License-Identifier: MIT
#include "runtime/fieldrules.h"

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Digbox::rules {

namespace {

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

// The significant digits of a float text.
constexpr int floatTextDigits = 15;

Reading repairing()
{
    return {Verdict::Repair, 0, {}};
}

} // namespace

bool passesAlways(char key) noexcept
{
    const auto k = static_cast<unsigned char>(key);
    return k == 8 || k == 13 || isAsciiDigit(k);
}

namespace {

// In an expression's single bytes: whether the byte at i stands between numbers (an operator, a
// parenthesis or a blank), a "-" right after "E" being part of its number.
bool separatesNumbers(std::string_view text, std::size_t i)
{
    const char c = text[i];
    if (c == '-')
        return i == 0 || (text[i - 1] != 'E' && text[i - 1] != 'e');
    return c == '+' || c == '*' || c == '/' || c == '(' || c == ')' || c == ' ';
}

} // namespace

char filterKey(char key, std::string_view text, int caret, const Options& options) noexcept
{
    const auto k = static_cast<unsigned char>(key);
    if (passesAlways(key))
        return key;
    const auto position = static_cast<std::size_t>(std::clamp<int>(caret, 0, static_cast<int>(text.size())));
    if (options.acceptsExpression) {
        // Operators and parentheses pass; a separator or a letter is judged within the number
        // the caret stands in, as if it stood alone.
        if (key == '+' || key == '-' || key == '*' || key == '/' || key == '(' || key == ')' || key == ' ')
            return key;
        std::size_t start = position;
        while (start > 0 && !separatesNumbers(text, start - 1))
            --start;
        std::size_t end = position;
        while (end < text.size() && !separatesNumbers(text, end))
            ++end;
        Options number = options;
        number.acceptsExpression = false;
        number.positiveOnly = false; // a sign is an operator here
        return filterKey(key, text.substr(start, end - start), static_cast<int>(position - start), number);
    }
    if (key == ',' || key == '.') {
        if (options.intOnly || text.find(options.separator) != std::string_view::npos)
            return 0;
        // Nor in the exponent: "12E5," reads as nothing, and its repair would wipe the number.
        if (text.substr(0, position).find('E') != std::string_view::npos)
            return 0;
        return options.separator;
    }
    if (key == '-') {
        if (position == 0)
            return options.positiveOnly ? 0 : '-';
        return text[position - 1] == 'E' ? '-' : 0;
    }
    if (isLetter(k)) {
        if (options.notExp || text.find('E') != std::string_view::npos || position == 0)
            return 0;
        if (position == 1 && text.front() == '-')
            return 0;
        return 'E';
    }
    return 0;
}

PasteReading readPaste(std::string_view pasted, const WrittenNumbers& locale, char separator)
{
    const auto at = [&pasted](std::size_t i, std::string_view what) {
        return !what.empty() && pasted.substr(i).starts_with(what);
    };
    int separators = 0;
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        if (pasted[i] == ',' || pasted[i] == '.') {
            ++separators;
        } else {
            for (const std::string_view mark : {locale.groupSeparator, locale.decimalPoint}) {
                if (at(i, mark)) {
                    ++separators;
                    i += mark.size() - 1;
                    break;
                }
            }
        }
    }
    if (separators <= 1)
        return {};

    // Blanks, and the direction marks some locales write around a sign, are left out at both ends
    // and after the sign.
    static constexpr std::string_view marks[] = {" ", "\t", "\n", "\r", "\u200E", "\u200F", "\u061C"};
    const auto skipMarks = [&](std::size_t& i) {
        for (bool skipped = true; skipped;) {
            skipped = false;
            for (const std::string_view mark : marks) {
                if (at(i, mark)) {
                    i += mark.size();
                    skipped = true;
                }
            }
        }
    };
    const PasteReading refused{PasteReading::Kind::Refused, {}};
    std::string number;
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < pasted.size() && isAsciiDigit(static_cast<unsigned char>(pasted[i])))
            number += pasted[i++];
        return i - start;
    };
    skipMarks(i);
    if (at(i, "-") || at(i, locale.negativeSign)) {
        i += at(i, "-") ? 1 : locale.negativeSign.size();
        number += '-';
        skipMarks(i);
    }
    // The whole part: a first group of one to three digits, then groups of exactly three.
    std::size_t group = digits();
    if (group == 0)
        return refused;
    bool grouped = false;
    while (at(i, locale.groupSeparator)) {
        if (grouped ? group != 3 : group > 3)
            return refused;
        grouped = true;
        i += locale.groupSeparator.size();
        group = digits();
    }
    if (grouped && group != 3)
        return refused;
    if (at(i, locale.decimalPoint)) {
        i += locale.decimalPoint.size();
        number += separator;
        digits();
    }
    if (i < pasted.size() && (pasted[i] == 'e' || pasted[i] == 'E')) {
        number += 'E';
        ++i;
        if (i < pasted.size() && (pasted[i] == '-' || pasted[i] == '+')) {
            if (pasted[i] == '-')
                number += '-';
            ++i;
        }
        if (digits() == 0)
            return refused;
    }
    skipMarks(i);
    if (i != pasted.size())
        return refused;
    return {PasteReading::Kind::Number, number};
}

Reading readIntegerStep(std::string_view text, char separator) noexcept
{
    if (text.find('E') == std::string_view::npos)
        return TryStrToInt(text) ? Reading{} : repairing();
    const FloatParseResult parsed = TryStrToFloat(text, separator);
    if (parsed.status != FloatParseStatus::Ok)
        return repairing();
    const double rounded = std::nearbyint(parsed.value); // ties to even, as RoundToInt32 rounds
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        return {Verdict::Raise, parsed.value, {}};
    if (text.find("E-") != std::string_view::npos)
        return {Verdict::Rewrite, rounded, IntToStr(static_cast<std::int64_t>(rounded))};
    return {};
}

Reading readNumberStep(std::string_view text, const Options& options) noexcept
{
    if (options.positiveOnly && text.starts_with('-'))
        return repairing();
    const FloatParseResult parsed = TryStrToFloat(text, options.separator);
    if (parsed.status != FloatParseStatus::Ok)
        return repairing();
    return {Verdict::Number, parsed.value, {}};
}

Reading readExpression(std::string_view text, const Options& options) noexcept
{
    const Evaluation result = evaluate(text, options.separator);
    if (result.error != ExpressionError::None)
        return {Verdict::Invalid, 0, {}, result.error};
    try {
        return {Verdict::Rewrite, result.value, writeText(Variant(result.value), options)};
    } catch (...) {
        return {Verdict::Invalid, 0, {}, ExpressionError::TooLarge}; // beyond 32 bits for integers
    }
}

const char* describe(ExpressionError error) noexcept
{
    switch (error) {
    case ExpressionError::None: return "";
    case ExpressionError::DivisionByZero: return "division by zero";
    case ExpressionError::TooLarge: return "a number too large";
    case ExpressionError::Incomplete: return "a number is missing";
    case ExpressionError::Unbalanced: return "the parentheses do not pair";
    case ExpressionError::TooDeep: return "nested too deep";
    case ExpressionError::Unexpected: return "a character that is no number or operator";
    }
    return "";
}

void raiseExpression(std::string_view text, ExpressionError error)
{
    throw EConvertError("'" + std::string(text) + "' is no expression with a value: " + describe(error));
}

Reading read(std::string_view text, const Options& options) noexcept
{
    if (options.allowEmpty && text.empty())
        return {Verdict::Empty, 0, {}};
    if (options.acceptsExpression && isExpression(text, options.separator)) {
        const Reading value = readExpression(text, options);
        if (value.verdict == Verdict::Invalid)
            return value;
        Options number = options;
        number.acceptsExpression = false;
        return read(value.text, number);
    }
    if (options.intOnly) {
        Reading first = readIntegerStep(text, options.separator);
        if (first.verdict == Verdict::Rewrite)
            return readNumberStep(first.text, options);
        if (first.verdict != Verdict::Number)
            return first;
    }
    return readNumberStep(text, options);
}

bool sameValue(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

Variant resultOf(const Reading& reading) noexcept
{
    switch (reading.verdict) {
    case Verdict::Number:
        return Variant(reading.number);
    case Verdict::Raise:
    case Verdict::Empty:
    case Verdict::Invalid:
        return {};
    default:
        return Variant(std::uint8_t{0});
    }
}

double valueOf(const Reading& reading) noexcept
{
    switch (reading.verdict) {
    case Verdict::Number:
        return reading.number;
    case Verdict::Raise:
    case Verdict::Empty:
    case Verdict::Invalid:
        return std::numeric_limits<double>::quiet_NaN();
    default:
        return 0;
    }
}

bool inRange(double x, double low, double high) noexcept
{
    return !(x < low) && !(x > high);
}

bool canBecomeNumber(std::string_view text, const Options& options) noexcept
{
    return (text.empty() && !options.allowEmpty) || (text == "-" && !options.positiveOnly);
}

std::string writeText(const Variant& value, const Options& options)
{
    if (options.allowEmpty && (value.isEmpty() || (value.type() == Variant::Type::Double && std::isnan(value.toDouble()))))
        return {};
    if (options.intOnly)
        return IntToStr(VarToInt(value));
    double number = VarToFloat(value);
    // Fifteen digits rounded away from zero would put the largest doubles past the largest double,
    // and the field would then read its own text as too large and repair it to "0".
    if (std::isfinite(number) && std::fabs(number) > LargestReadableFloat)
        number = std::copysign(LargestReadableFloat, number);
    return FloatToStr(number, options.separator);
}

double stepOf(double increment, const Options& options) noexcept
{
    return options.intOnly ? std::max(1.0, std::nearbyint(increment)) : increment;
}

double adaptiveIncrement(double value, int count, double smallest) noexcept
{
    const double magnitude = std::fabs(value);
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return smallest;
    // The decade of the leading digit, 10^decade <= magnitude < 10^(decade + 1), whatever the
    // logarithm rounded to.
    int decade = static_cast<int>(std::floor(std::log10(magnitude)));
    if (std::pow(10.0, decade) > magnitude)
        --decade;
    else if (std::pow(10.0, decade + 1) <= magnitude)
        ++decade;
    if ((value < 0) != (count < 0) && magnitude == std::pow(10.0, decade))
        --decade; // toward zero from a power of ten
    return std::max(std::pow(10.0, decade - 1), smallest);
}

ValueRange valueRange(const StepRange& range, const Options& options) noexcept
{
    if (range.limited)
        return {range.low, range.high};
    const double widest = options.intOnly ? double(std::numeric_limits<std::int32_t>::max()) : LargestReadableFloat;
    const double lowest = options.intOnly ? double(std::numeric_limits<std::int32_t>::min()) : -LargestReadableFloat;
    return {options.positiveOnly ? 0.0 : lowest, widest};
}

std::optional<std::string> stepText(double value, int count, double increment, const StepRange& range,
                                    const Options& options, std::string_view current)
{
    if (!(increment > 0) || count == 0)
        return std::nullopt;
    const double step = stepOf(increment, options);
    double low = range.limited ? range.low : -std::numeric_limits<double>::infinity();
    double high = range.limited ? range.high : std::numeric_limits<double>::infinity();
    if (options.positiveOnly)
        low = std::max(low, 0.0);
    if (options.intOnly) {
        low = std::ceil(low);
        high = std::floor(high);
    }
    // Inside the bounds a step stops at them; outside, it may only move toward them.
    double target = value + step * count;
    if (!std::isfinite(target))
        return std::nullopt; // past the largest double there is no number to step to
    if (count > 0) {
        if (value >= high)
            return std::nullopt;
        target = std::min(target, high);
    } else {
        if (value <= low)
            return std::nullopt;
        target = std::max(target, low);
    }
    std::string text;
    try {
        // Written through the float text, 15 digits: ten steps of 0.1 from 0 give "1".
        text = writeText(Variant(target), options);
    } catch (const Exception&) {
        return std::nullopt; // no integer of 32 bits holds it
    }
    const auto readsWithin = [&](const std::string& written) {
        const Reading reading = read(written, options);
        return reading.verdict == Verdict::Number && inRange(reading.number, low, high);
    };
    if (inRange(target, low, high) && !readsWithin(text)) {
        // The 15 digits rounded past the bound (1/3 written as 0.333333333333333): the text of the
        // number one unit of the last digit further in, which lies inside, or no step when the
        // bounds hold no such text.
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(target))) - (floatTextDigits - 1));
        text = writeText(Variant(count > 0 ? target - unit : target + unit), options);
        if (!readsWithin(text))
            return std::nullopt;
    }
    if (text == current)
        return std::nullopt;
    return text;
}

std::optional<std::string> nearestText(double value, const StepRange& range, const Options& options)
{
    if (std::isnan(value) || !range.limited)
        return std::nullopt;
    double low = options.positiveOnly ? std::max(range.low, 0.0) : range.low;
    double high = range.high;
    if (options.intOnly) {
        low = std::ceil(low);
        high = std::floor(high);
    }
    if (!(low <= high))
        return std::nullopt;
    std::string text;
    try {
        text = writeText(Variant(std::clamp(value, low, high)), options);
    } catch (const Exception&) {
        return std::nullopt; // no integer of 32 bits holds it
    }
    // Fifteen digits can round past a bound: such a text is no correction.
    if (!glance(text, options, range).acceptable)
        return std::nullopt;
    return text;
}

Glance glance(std::string_view text, const Options& options, const StepRange& range) noexcept
{
    if (options.allowEmpty && text.empty())
        return {std::numeric_limits<double>::quiet_NaN(), !options.required};
    if (options.acceptsExpression && isExpression(text, options.separator))
        return {valueOf(read(text, options)), false}; // its value, once it is evaluated
    if (options.intOnly) {
        const Reading first = readIntegerStep(text, options.separator);
        if (first.verdict == Verdict::Rewrite)
            return {valueOf(readNumberStep(first.text, options)), false};
        if (first.verdict != Verdict::Number)
            return {valueOf(first), false}; // repaired, or raising
    }
    const Reading last = readNumberStep(text, options);
    return {valueOf(last), last.verdict == Verdict::Number && (!range.limited || inRange(last.number, range.low, range.high))};
}

namespace {

// A recursive descent over the expression, in one pass; recursion only for parentheses and signs,
// which count against the depth limit.
class Evaluator {
public:
    Evaluator(std::string_view text, char separator) : m_text(text), m_separator(separator) {}

    Evaluation run()
    {
        double value = sum();
        if (m_error == ExpressionError::None && skipBlanks() < m_text.size())
            fail(m_text[m_at] == ')' ? ExpressionError::Unbalanced : ExpressionError::Unexpected);
        if (m_error == ExpressionError::None && !std::isfinite(value))
            fail(ExpressionError::TooLarge);
        return {m_error == ExpressionError::None ? value : 0, m_error, m_at};
    }

private:
    std::string_view m_text;
    char m_separator;
    std::size_t m_at = 0;
    int m_depth = 0;
    ExpressionError m_error = ExpressionError::None;

    double fail(ExpressionError error)
    {
        if (m_error == ExpressionError::None)
            m_error = error;
        return 0;
    }
    std::size_t skipBlanks()
    {
        while (m_at < m_text.size() && m_text[m_at] == ' ')
            ++m_at;
        return m_at;
    }
    // The operator at the caret, as its ASCII character, or 0; the caret goes past it when taken.
    char peekOperator(std::size_t* length)
    {
        *length = 1;
        if (skipBlanks() >= m_text.size())
            return 0;
        const std::string_view rest = m_text.substr(m_at);
        if (rest.starts_with("\u00D7")) {
            *length = 2;
            return '*';
        }
        if (rest.starts_with("\u00F7")) {
            *length = 2;
            return '/';
        }
        if (rest.starts_with("\u2212")) {
            *length = 3;
            return '-';
        }
        const char c = rest.front();
        return c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' ? c : 0;
    }
    double sum()
    {
        double value = product();
        std::size_t length = 0;
        for (char op = peekOperator(&length); m_error == ExpressionError::None && (op == '+' || op == '-');
             op = peekOperator(&length)) {
            m_at += length;
            const double term = product();
            value = op == '+' ? value + term : value - term;
        }
        return value;
    }
    double product()
    {
        double value = factor();
        std::size_t length = 0;
        for (char op = peekOperator(&length); m_error == ExpressionError::None && (op == '*' || op == '/');
             op = peekOperator(&length)) {
            m_at += length;
            const std::size_t at = m_at;
            const double divisor = factor();
            if (op == '/' && divisor == 0 && m_error == ExpressionError::None) {
                m_at = at;
                return fail(ExpressionError::DivisionByZero);
            }
            value = op == '*' ? value * divisor : value / divisor;
            if (!std::isfinite(value))
                return fail(ExpressionError::TooLarge);
        }
        return value;
    }
    double factor()
    {
        std::size_t length = 0;
        const char op = peekOperator(&length);
        if (op == '+' || op == '-' || op == '(') {
            if (++m_depth > maximumExpressionDepth)
                return fail(ExpressionError::TooDeep);
            m_at += length;
            double value = 0;
            if (op == '(') {
                value = sum();
                if (m_error != ExpressionError::None)
                    return 0;
                if (peekOperator(&length) != ')')
                    return fail(m_at < m_text.size() ? ExpressionError::Unexpected : ExpressionError::Unbalanced);
                m_at += length;
            } else {
                value = op == '-' ? -factor() : factor();
            }
            --m_depth;
            return value;
        }
        return number();
    }
    double number()
    {
        const std::size_t start = skipBlanks();
        const auto digit = [this](std::size_t i) { return i < m_text.size() && isAsciiDigit(static_cast<unsigned char>(m_text[i])); };
        while (digit(m_at) || (m_at < m_text.size() && m_text[m_at] == m_separator))
            ++m_at;
        if (m_at > start && m_at < m_text.size() && (m_text[m_at] == 'E' || m_text[m_at] == 'e')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '-' || m_text[m_at] == '+'))
                ++m_at;
            while (digit(m_at))
                ++m_at;
        }
        if (m_at == start)
            return fail(m_at < m_text.size() ? ExpressionError::Unexpected : ExpressionError::Incomplete);
        const FloatParseResult parsed = TryStrToFloat(m_text.substr(start, m_at - start), m_separator);
        if (parsed.status == FloatParseStatus::Overflow)
            return fail(ExpressionError::TooLarge);
        if (parsed.status != FloatParseStatus::Ok) {
            m_at = start;
            return fail(ExpressionError::Unexpected);
        }
        return parsed.value;
    }
};

} // namespace

Evaluation evaluate(std::string_view text, char separator) noexcept
{
    return Evaluator(text, separator).run();
}

bool isExpression(std::string_view text, char separator) noexcept
{
    if (TryStrToFloat(text, separator).status != FloatParseStatus::Ok) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80 || (separatesNumbers(text, i) && !(i == 0 && c == '-')))
                return true;
        }
    }
    return false;
}

std::string shownText(double value, int decimals, char separator, std::string_view group)
{
    if (!std::isfinite(value))
        return {};
    decimals = std::clamp(decimals, 0, 17);
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude >= 1e15 || (magnitude != 0 && magnitude < std::pow(10.0, -decimals) / 2);
    std::array<char, 64> buffer{};
    const std::to_chars_result written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed, decimals);
    const std::string_view plain(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    const std::size_t e = plain.find('e');
    const std::string_view mantissa = plain.substr(0, e);
    const bool negative = mantissa.front() == '-' && mantissa.find_first_of("123456789") != std::string_view::npos;
    const std::size_t first = mantissa.front() == '-' ? 1 : 0; // -0.00: no sign for a number shown as zero
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    if (group.find(separator) != std::string_view::npos)
        group = "\u202F"; // never a group that reads as the decimal separator
    std::string shown;
    if (negative)
        shown += '-';
    for (std::size_t i = first; i < point; ++i) {
        if (i > first && (point - i) % 3 == 0)
            shown.append(group);
        shown += mantissa[i];
    }
    if (point < mantissa.size()) {
        shown += separator;
        shown.append(mantissa.substr(point + 1));
    }
    if (e != std::string_view::npos) {
        int tens = 0;
        const std::string_view power = plain.substr(e + 1);
        std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(), tens);
        shown += 'E';
        shown.append(std::to_string(tens));
    }
    return shown;
}

std::string withSeparator(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

} // namespace Digbox::rules
