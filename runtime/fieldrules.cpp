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

// Works on code page 1251 bytes, where 192 to 255 are the letters А to я. In UTF-8 text the same
// test matches the lead bytes of longer characters.
bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

// The micro sign in code page 1251, a unit prefix the keyboard can type.
constexpr unsigned char microSign = 0xB5;

// The exponent letter typed on a Cyrillic layout, which a field with unit prefixes takes for "E":
// the Cyrillic capital and small IE, in code page 1251.
bool isExponentLetter(unsigned char c)
{
    return c == 'E' || c == 'e' || c == 0xC5 || c == 0xE5;
}

// A letter that may begin a unit prefix (siPrefixes) in a text of single bytes.
bool isPrefixLetter(unsigned char c)
{
    return (isLetter(c) || c == microSign) && !isExponentLetter(c);
}

// In UTF-8: whether the text holds a letter other than the exponent's, or a character beyond ASCII.
std::size_t firstUnitLetter(std::string_view text)
{
    // Returns the position of that character, or npos. The signs ×, ÷ and − are beyond ASCII and
    // count too, so callers must tell them from letters themselves.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || (isLetter(c) && c != 'E' && c != 'e'))
            return i;
    }
    return std::string_view::npos;
}

// The length in bytes of the UTF-8 character that begins with lead.
std::size_t utf8Length(unsigned char lead)
{
    // Judges by the lead byte alone and does not look at what follows, so callers cap the result
    // at the bytes that are left.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Removes spaces but no other white space; the result is a view into the caller's text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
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
    // 8 is the backspace and 13 the carriage return, which edit or confirm rather than add a
    // character.
    const auto k = static_cast<unsigned char>(key);
    return k == 8 || k == 13 || isAsciiDigit(k);
}

namespace {

// In an expression's single bytes: whether the byte at i stands between numbers (an operator, a
// parenthesis or a blank), a "-" right after "E" being part of its number.
bool separatesNumbers(std::string_view text, std::size_t i)
{
    const char c = text[i];
    // In "2-3" the minus separates two numbers, while in "2E-3" it belongs to the exponent and the
    // number runs on.
    if (c == '-')
        return i == 0 || (text[i - 1] != 'E' && text[i - 1] != 'e');
    return c == '+' || c == '*' || c == '/' || c == '(' || c == ')' || c == ' ';
}

} // namespace

// Returns the character to insert, which may differ from the key typed, or 0 to refuse it. Text
// and key are single bytes of code page 1251, so the caret counts bytes as well as characters. The
// tests depend on their order: unit prefixes are taken out before the exponent rule, which would
// turn the letters it accepts into "E".
char filterKey(char key, std::string_view text, int caret, const Options& options) noexcept
{
    const auto k = static_cast<unsigned char>(key);
    if (passesAlways(key))
        return key;
    // A caret outside the text is moved to its nearer end, so that the indexing below stays in
    // bounds.
    const auto position = static_cast<std::size_t>(std::clamp<int>(caret, 0, static_cast<int>(text.size())));
    if (options.acceptsExpression) {
        // Operators and parentheses pass; a separator or a letter is judged within the number
        // the caret stands in, as if it stood alone.
        if (key == '+' || key == '-' || key == '*' || key == '/' || key == '(' || key == ')' || key == ' ')
            return key;
        // Widens from the caret to the nearest separators on both sides. With the caret at the end
        // of "12+3.5" the number is "3.5", so a second decimal separator is refused there, though
        // "12" could still take one.
        std::size_t start = position;
        while (start > 0 && !separatesNumbers(text, start - 1))
            --start;
        std::size_t end = position;
        while (end < text.size() && !separatesNumbers(text, end))
            ++end;
        Options number = options;
        number.acceptsExpression = false;
        number.positiveOnly = false; // a sign is an operator here
        // With acceptsExpression off, the nested call cannot come back here, so the recursion is
        // one level deep.
        return filterKey(key, text.substr(start, end - start), static_cast<int>(position - start), number);
    }
    // With unit prefixes, the letters after a number (see unprefixed) end the text: nothing but
    // more of them follows.
    const bool afterPrefix = options.siPrefixes && position > 0 && isPrefixLetter(static_cast<unsigned char>(text[position - 1]));
    if (options.siPrefixes && isPrefixLetter(k)) {
        // A prefix ends the text, so it is accepted at the very end and not in an empty field or
        // in the middle of a number.
        if (position == 0 || position != text.size())
            return 0;
        const auto before = static_cast<unsigned char>(text[position - 1]);
        if (!afterPrefix) {
            // The first letter must touch a digit or the separator, and a number with an exponent
            // takes no prefix. Looking for the capital suffices for typed text, since this filter
            // inserts the exponent letter as "E".
            if ((!isAsciiDigit(before) && before != static_cast<unsigned char>(options.separator)) ||
                text.find('E') != std::string_view::npos)
                return 0;
            // The key is a single byte, but prefixPower compares UTF-8, where the micro sign is
            // the two bytes C2 B5.
            const char utf8[] = {static_cast<char>(0xC2), static_cast<char>(microSign)};
            const std::optional<int> power = prefixPower(k == microSign ? std::string_view(utf8, 2) : std::string_view(&key, 1));
            // "5k" is a whole number and passes; "5m" would be 0.005. A letter that is no known
            // prefix has no power and passes as well, for unprefixed to report with a reason.
            if (options.intOnly && power && *power < 0)
                return 0; // no fraction for an integer
        }
        return key;
    }
    if (key == ',' || key == '.') {
        if (options.intOnly || afterPrefix || text.find(options.separator) != std::string_view::npos)
            return 0;
        // Nor in the exponent: "12E5," reads as nothing, and its repair would wipe the number.
        if (text.substr(0, position).find('E') != std::string_view::npos)
            return 0;
        // Comma and point are interchangeable at the keyboard: either one enters the separator
        // this field uses.
        return options.separator;
    }
    if (key == '-') {
        if (position == 0)
            return options.positiveOnly ? 0 : '-';
        // Past the start, a minus is accepted as the sign of an exponent, directly after the "E".
        return text[position - 1] == 'E' ? '-' : 0;
    }
    if (isLetter(k)) {
        // An exponent needs a number before it, and a text holds at most one.
        if (options.notExp || text.find('E') != std::string_view::npos || position == 0)
            return 0;
        // After a lone "-" there are still no digits for an exponent to scale.
        if (position == 1 && text.front() == '-')
            return 0;
        if (options.siPrefixes &&
            std::any_of(text.begin(), text.end(), [](char c) { return isPrefixLetter(static_cast<unsigned char>(c)); }))
            return 0; // a number scaled by a prefix takes no exponent as well
        // Whatever letter was typed becomes "E". In a field with unit prefixes the other letters
        // were dealt with above, so just the Latin and Cyrillic exponent letters come this far.
        return 'E';
    }
    return 0;
}

// Takes one whole prefix in UTF-8 and compares it exactly, so case counts: "m" is -3 and "M" is 6.
// The micro sign and the Greek mu are distinct characters that look alike, and both mean -6.
std::optional<int> prefixPower(std::string_view prefix) noexcept
{
    static constexpr std::pair<std::string_view, int> prefixes[] = {
        {"f", -15}, {"p", -12}, {"n", -9}, {"u", -6}, {"\u00B5", -6}, {"\u03BC", -6},
        {"m", -3},  {"k", 3},   {"M", 6},  {"G", 9},  {"T", 12},     {"P", 15},
    };
    for (const auto& [letter, power] : prefixes) {
        if (letter == prefix)
            return power;
    }
    return std::nullopt;
}

ExpressionError unreadable(std::string_view text, const Options& options)
{
    // An expression is left out because evaluating it gives an error of its own; here it could be
    // mistaken for a number with a bad prefix.
    if (!options.siPrefixes || isExpression(text, options))
        return ExpressionError::None;
    const Unprefixed read = unprefixed(text, options);
    return read.kind == Unprefixed::Kind::Invalid ? read.error : ExpressionError::None;
}

// Turns a number with a unit prefix into plain exponent notation. Text without letters, or with no
// number before them, comes back as the default result for the ordinary reading to judge. Once a
// number is followed by letters, the outcome is either the rewritten number or the reason it
// cannot be read.
Unprefixed unprefixed(std::string_view text, const Options& options)
{
    if (!options.siPrefixes)
        return {};
    const std::size_t at = firstUnitLetter(text);
    if (at == std::string_view::npos)
        return {};
    // Trimmed on both sides of the split, so "12 k" reads like "12k".
    const std::string_view number = trimmed(text.substr(0, at));
    // Overflow is let through here, so that a number too large is reported as such by the last
    // test and not as a missing number.
    if (number.empty() || TryStrToFloat(number, options.separator).status == FloatParseStatus::Invalid)
        return {}; // no number before the letters
    const auto invalid = [](ExpressionError error) { return Unprefixed{Unprefixed::Kind::Invalid, {}, error}; };
    const std::string_view letters = trimmed(text.substr(at));
    // Must come before the prefix lookup: in a field whose unit is "m", the text "5m" is reported
    // as a typed unit and not read as 5E-3.
    if (!options.unit.empty() && letters.ends_with(options.unit))
        return invalid(ExpressionError::UnitTyped);
    if (number.find_first_of("Ee") != std::string_view::npos)
        return invalid(ExpressionError::MisplacedPrefix);
    // There is a first character: the text from that position starts with a letter or a byte
    // beyond ASCII, which trimming does not remove. The minimum guards against a character cut
    // short at the end.
    const std::size_t length = std::min(utf8Length(static_cast<unsigned char>(letters.front())), letters.size());
    const std::string_view rest = letters.substr(length);
    if (!rest.empty()) {
        // Tells the two mistakes apart: "5km" leaves "m", a prefix that does not exist, while
        // "5k3" leaves a digit, a prefix in the wrong place.
        const bool lettersOnly = firstUnitLetter(rest) == 0 &&
                                 std::none_of(rest.begin(), rest.end(), [](char c) { return isAsciiDigit(static_cast<unsigned char>(c)); });
        return invalid(lettersOnly ? ExpressionError::UnknownPrefix : ExpressionError::MisplacedPrefix);
    }
    const std::optional<int> power = prefixPower(letters.substr(0, length));
    if (!power)
        return invalid(ExpressionError::UnknownPrefix);
    // The power is appended as text instead of multiplied, so the value is rounded once, when
    // parsed: "2.2k" becomes "2.2E3" and "5m" becomes "5E-3".
    std::string scaled(number);
    scaled += 'E';
    scaled += std::to_string(*power);
    if (TryStrToFloat(scaled, options.separator).status != FloatParseStatus::Ok)
        return invalid(ExpressionError::PrefixTooLarge);
    return {Unprefixed::Kind::Number, std::move(scaled), ExpressionError::None};
}

// Reads a pasted number by the locale's marks and writes it with the field's own separator. With
// at most one mark it returns the default result, because a text such as "1,234" does not tell
// whether the mark groups or divides. From two marks on, the text must fit the locale's form
// completely or it is refused.
PasteReading readPaste(std::string_view pasted, const WrittenNumbers& locale, char separator)
{
    const auto at = [&pasted](std::size_t i, std::string_view what) {
        // A locale may lack a mark, and starts_with accepts an empty text at every position, so an
        // empty mark must count as no match.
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
                    // A mark can be several bytes long in UTF-8. It counts once, and the loop's
                    // increment supplies the last byte of the skip.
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
        // Repeats until a whole pass over the marks finds none, because they may come in any order
        // and number.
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
    // The shared answer for text that breaks the locale's form at some point.
    const PasteReading refused{PasteReading::Kind::Refused, {}};
    std::string number;
    std::size_t i = 0;
    // Copies a run of digits to the result and returns how many there were; the group checks
    // depend on that count.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < pasted.size() && isAsciiDigit(static_cast<unsigned char>(pasted[i])))
            number += pasted[i++];
        return i - start;
    };
    skipMarks(i);
    // Either sign is written as an ASCII minus, which the parsers of this file look for.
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
        // Checks the group that ended just before this mark: up to three digits for the first,
        // exactly three for a later one. "1234,567,890" is refused at its first comma.
        if (grouped ? group != 3 : group > 3)
            return refused;
        grouped = true;
        i += locale.groupSeparator.size();
        group = digits();
    }
    // The last group has no mark after it, so the loop did not check it: "1,234,56" is refused
    // here.
    if (grouped && group != 3)
        return refused;
    // The digits after the point may be missing. With comma groups and a field separator of ",",
    // "1,234.50" becomes "1234,50".
    if (at(i, locale.decimalPoint)) {
        i += locale.decimalPoint.size();
        number += separator;
        digits();
    }
    if (i < pasted.size() && (pasted[i] == 'e' || pasted[i] == 'E')) {
        // Brought to the form the field uses: a capital "E", and no plus sign.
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
    // Anything left over means the paste held more than one number, so no part of it is used.
    if (i != pasted.size())
        return refused;
    return {PasteReading::Kind::Number, number};
}

// Decides how an integer field treats its text before readNumberStep takes the value. Text without
// "E" is judged by TryStrToInt alone; an exponent needs the float parser and a range check.
Reading readIntegerStep(std::string_view text, char separator) noexcept
{
    if (text.find('E') == std::string_view::npos)
        return TryStrToInt(text) ? Reading{} : repairing();
    const FloatParseResult parsed = TryStrToFloat(text, separator);
    if (parsed.status != FloatParseStatus::Ok)
        return repairing();
    const double rounded = std::nearbyint(parsed.value); // ties to even, as RoundToInt32 rounds
    // The comparison is made on the rounded value and written negated, so that a value that
    // compares with nothing would be raised as well. The reading carries the number before
    // rounding.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        return {Verdict::Raise, parsed.value, {}};
    // A negative exponent can leave a fraction, so the text is replaced by the integer: "25E-1" is
    // 2.5 and becomes "2", "35E-1" becomes "4". An exponent such as in "2E3" keeps its text.
    if (text.find("E-") != std::string_view::npos)
        return {Verdict::Rewrite, rounded, IntToStr(static_cast<std::int64_t>(rounded))};
    return {};
}

Reading readNumberStep(std::string_view text, const Options& options) noexcept
{
    // Tests the sign and not the value, so "-0" is repaired too.
    if (options.positiveOnly && text.starts_with('-'))
        return repairing();
    const FloatParseResult parsed = TryStrToFloat(text, options.separator);
    if (parsed.status != FloatParseStatus::Ok)
        return repairing();
    return {Verdict::Number, parsed.value, {}};
}

// Evaluates and then writes the result in the field's own form, so that rounding and the digits
// kept are those of a typed number. The caller reads that text again.
Reading readExpression(std::string_view text, const Options& options) noexcept
{
    const Evaluation result = evaluate(text, options);
    if (result.error != ExpressionError::None)
        return {Verdict::Invalid, 0, {}, result.error};
    // The function is noexcept, so an exception from writing the value must be turned into a
    // verdict here.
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
    case ExpressionError::UnknownPrefix: return "an unknown unit prefix";
    case ExpressionError::MisplacedPrefix: return "a unit prefix ends a number without exponent";
    case ExpressionError::UnitTyped: return "the field shows the unit: type the number alone";
    case ExpressionError::PrefixTooLarge: return "a number too large";
    }
    // Reached just for a value outside the enumeration; the switch has no default, which lets
    // compilers warn about an enumerator without a text.
    return "";
}

bool isPrefixError(ExpressionError error) noexcept
{
    return error == ExpressionError::UnknownPrefix || error == ExpressionError::MisplacedPrefix ||
           error == ExpressionError::UnitTyped || error == ExpressionError::PrefixTooLarge;
}

// Joins the quoted text, an opening that depends on the kind of error, and the reason: "'1/0' is
// no expression with a value: division by zero".
void raiseExpression(std::string_view text, ExpressionError error)
{
    throw EConvertError("'" + std::string(text) + (isPrefixError(error) ? "' is no number: " : "' is no expression with a value: ") +
                        describe(error));
}

// Tries the forms from the most special to the plainest: empty, expression, unit prefix, integer,
// number. Expressions and prefixed numbers are first turned into plain text and read again with
// the option that led there switched off, which ends the recursion.
Reading read(std::string_view text, const Options& options) noexcept
{
    if (options.allowEmpty && text.empty())
        return {Verdict::Empty, 0, {}};
    if (isExpression(text, options)) {
        const Reading value = readExpression(text, options);
        if (value.verdict == Verdict::Invalid)
            return value;
        Options number = options;
        number.acceptsExpression = false;
        // Read again so that the field's rules also hold for the result: with positiveOnly, "2-5"
        // gives "-3" and is repaired.
        return read(value.text, number);
    }
    if (const Unprefixed plain = unprefixed(text, options); plain.kind != Unprefixed::Kind::Plain) {
        if (plain.kind == Unprefixed::Kind::Invalid)
            return {Verdict::Invalid, 0, {}, plain.error};
        Options number = options;
        number.siPrefixes = false;
        return read(plain.text, number);
    }
    if (options.intOnly) {
        Reading first = readIntegerStep(text, options.separator);
        // The rewritten text supplies the value, so "25E-1" reads as the number 2. A text to
        // repair or to raise is returned as it is.
        if (first.verdict == Verdict::Rewrite)
            return readNumberStep(first.text, options);
        if (first.verdict != Verdict::Number)
            return first;
    }
    return readNumberStep(text, options);
}

bool sameValue(double a, double b) noexcept
{
    // NaN equals nothing, itself included, yet here it stands for a field without a value, and two
    // such fields hold the same.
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
    // Repair and Rewrite come here: a text that gets repaired counts as zero, held as a byte.
    default:
        return Variant(std::uint8_t{0});
    }
}

double valueOf(const Reading& reading) noexcept
{
    switch (reading.verdict) {
    case Verdict::Number:
        return reading.number;
    // Raise carries a number, but it lies outside 32 bits and is not offered as the field's value.
    // These cases match those for which resultOf gives an empty variant.
    case Verdict::Raise:
    case Verdict::Empty:
    case Verdict::Invalid:
        return std::numeric_limits<double>::quiet_NaN();
    default:
        return 0;
    }
}

// Both bounds are inclusive. Being negated, the tests let NaN through, so callers that must
// exclude it check the verdict first.
bool inRange(double x, double low, double high) noexcept
{
    return !(x < low) && !(x > high);
}

// Covers the two beginnings of a number that do not read as one yet: nothing at all, and a lone
// minus where negative values are allowed.
bool canBecomeNumber(std::string_view text, const Options& options) noexcept
{
    return (text.empty() && !options.allowEmpty) || (text == "-" && !options.positiveOnly);
}

std::string writeText(const Variant& value, const Options& options)
{
    // With allowEmpty, a NaN is written as no text, the counterpart of valueOf giving NaN for an
    // empty field.
    if (options.allowEmpty && (value.isEmpty() || (value.type() == Variant::Type::Double && std::isnan(value.toDouble()))))
        return {};
    // VarToInt can throw when the value does not fit, and that exception passes to the caller;
    // stepText, nearestText and readExpression catch it.
    if (options.intOnly)
        return IntToStr(VarToInt(value));
    double number = VarToFloat(value);
    // Fifteen digits rounded away from zero would put the largest doubles past the largest double,
    // and the field would then read its own text as too large and repair it to "0".
    if (std::isfinite(number) && std::fabs(number) > LargestReadableFloat)
        number = std::copysign(LargestReadableFloat, number);
    return FloatToStr(number, options.separator);
}

std::string writeValueText(double value, const Options& options)
{
    // Integers and values that are not finite keep the rules of writeText; other numbers are
    // written exactly and not cut to fifteen digits.
    if (options.intOnly || !std::isfinite(value))
        return writeText(Variant(value), options);
    return ExactFloatToStr(value, options.separator);
}

double stepOf(double increment, const Options& options) noexcept
{
    // An integer field moves by at least one whole unit: 0.3 rounds to 0 and is raised to 1, while
    // 2.5 rounds to the even 2.
    return options.intOnly ? std::max(1.0, std::nearbyint(increment)) : increment;
}

// Gives a step of one unit in the second significant digit, but not less than the smallest step:
// 250 has decade 2 and steps by 10.
double adaptiveIncrement(double value, int count, double smallest) noexcept
{
    const double magnitude = std::fabs(value);
    // Zero has no leading digit, and neither has NaN or infinity, so the logarithm below would be
    // useless for them.
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return smallest;
    // The decade of the leading digit, 10^decade <= magnitude < 10^(decade + 1), whatever the
    // logarithm rounded to.
    int decade = static_cast<int>(std::floor(std::log10(magnitude)));
    // The rounded logarithm can land one decade off near a power of ten; comparing with the powers
    // themselves settles it.
    if (std::pow(10.0, decade) > magnitude)
        --decade;
    else if (std::pow(10.0, decade + 1) <= magnitude)
        ++decade;
    // The signs differ when the step goes toward zero. From 100 downward the step is 1 and gives
    // 99, while upward it is 10 and gives 110; -100 stepped up gives -99 likewise.
    if ((value < 0) != (count < 0) && magnitude == std::pow(10.0, decade))
        --decade; // toward zero from a power of ten
    return std::max(std::pow(10.0, decade - 1), smallest);
}

ValueRange valueRange(const StepRange& range, const Options& options) noexcept
{
    if (range.limited)
        return {range.low, range.high};
    // Without limits the range is what the field can hold: 32-bit integers, or the largest float
    // that writeText will write.
    const double widest = options.intOnly ? double(std::numeric_limits<std::int32_t>::max()) : LargestReadableFloat;
    const double lowest = options.intOnly ? double(std::numeric_limits<std::int32_t>::min()) : -LargestReadableFloat;
    return {options.positiveOnly ? 0.0 : lowest, widest};
}

// Works out the text after a step, or nothing when no step is possible. The steps are bounded
// first as numbers and then as text, because the fifteen digits written can lie on the other side
// of a bound from the number itself.
std::optional<std::string> stepText(double value, int count, double increment, const StepRange& range,
                                    const Options& options, std::string_view current)
{
    // Written negated so that a NaN increment is turned away with zero and negative ones.
    if (!(increment > 0) || count == 0)
        return std::nullopt;
    const double step = stepOf(increment, options);
    // Infinities stand for missing limits, so the minimum and maximum below need no separate case.
    double low = range.limited ? range.low : -std::numeric_limits<double>::infinity();
    double high = range.limited ? range.high : std::numeric_limits<double>::infinity();
    if (options.positiveOnly)
        low = std::max(low, 0.0);
    if (options.intOnly) {
        // The limits move inward to whole numbers: 0.5 to 3.7 allows 1 to 3.
        low = std::ceil(low);
        high = std::floor(high);
    }
    // Inside the bounds a step stops at them; outside, it may only move toward them.
    double target = value + step * count;
    if (!std::isfinite(target))
        return std::nullopt; // past the largest double there is no number to step to
    // With a high limit of 10 and a step of 1, 9.5 goes up to 10 and 10 goes no further. From 12 a
    // step up is refused, but a step down to 11 is allowed although it is still outside.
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
    // Reads the text as the field itself would, so a step is offered just when its own text gives
    // a number within the limits.
    const auto readsWithin = [&](const std::string& written) {
        const Reading reading = read(written, options);
        return reading.verdict == Verdict::Number && inRange(reading.number, low, high);
    };
    // A target still outside the limits, on its way back to them, is exempt from this check.
    if (inRange(target, low, high) && !readsWithin(text)) {
        // The 15 digits rounded past the bound (1/3 written as 0.333333333333333): the text of the
        // number one unit of the last digit further in, which lies inside, or no step when the
        // bounds hold no such text.
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(target))) - (floatTextDigits - 1));
        // Stepping down to a low limit of 1/3, the unit is 10^(-1 - 14) = 1e-15, and adding it
        // gives "0.333333333333334", which lies inside.
        text = writeText(Variant(count > 0 ? target - unit : target + unit), options);
        if (!readsWithin(text))
            return std::nullopt;
    }
    // A step too small to show in fifteen digits would leave the field unchanged, so it counts as
    // none.
    if (text == current)
        return std::nullopt;
    return text;
}

// Tries the step with stepText and throws the text away, so the answer agrees with what a step
// would do. Text that would raise or is invalid has no value to step from; empty or repairable
// text steps from zero.
bool canStep(std::string_view text, int count, double increment, bool adaptive, const StepRange& range,
             const Options& options)
{
    if (!(increment > 0) || count == 0)
        return false;
    const Reading reading = read(text, options);
    if (reading.verdict == Verdict::Raise || reading.verdict == Verdict::Invalid)
        return false;
    const double value = reading.verdict == Verdict::Number ? reading.number : 0;
    // For text without a number the comparison is made with an empty string, so that a step whose
    // result is "0" still counts as a change.
    const std::string repaired = reading.verdict == Verdict::Number ? std::string(text) : std::string();
    try {
        // With adaptive steps the given increment becomes the smallest one allowed.
        return stepText(value, count, adaptive ? adaptiveIncrement(value, count, increment) : increment, range, options,
                        repaired)
            .has_value();
    } catch (...) {
        return false;
    }
}

// Offers the text of the closest value within the limits, or nothing when there are no limits or
// no writable value between them.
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
    // Whole numbers between 1.2 and 1.8 give 2 to 1, an empty range. The test must come before
    // std::clamp, whose behaviour is undefined when low exceeds high.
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

// Judges text while it is being typed: the value it would have, and whether it could stay as it
// stands. It follows the order of read, but text that read would rewrite or repair is reported as
// not acceptable.
Glance glance(std::string_view text, const Options& options, const StepRange& range) noexcept
{
    if (options.allowEmpty && text.empty())
        return {std::numeric_limits<double>::quiet_NaN(), !options.required};
    if (isExpression(text, options))
        return {valueOf(read(text, options)), false}; // its value, once it is evaluated
    if (const Unprefixed plain = unprefixed(text, options); plain.kind != Unprefixed::Kind::Plain) {
        if (plain.kind == Unprefixed::Kind::Invalid)
            return {std::numeric_limits<double>::quiet_NaN(), false};
        Options number = options;
        number.siPrefixes = false;
        // Judged through its plain form: "2k" is checked as "2E3" and can be acceptable without
        // being rewritten.
        return glance(plain.text, number, range);
    }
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
    // Holds a view, so the text must outlive the evaluator; one object serves for one run, as the
    // position and error are not reset.
    Evaluator(std::string_view text, char separator, bool prefixes)
        : m_text(text), m_separator(separator), m_prefixes(prefixes) {}

    // The result has the value, or 0 with the first error, and the position where reading stopped.
    Evaluation run()
    {
        double value = sum();
        // A complete sum must use up the text: "2)" leaves a parenthesis that nothing opened, "2
        // 3" leaves a second number.
        if (m_error == ExpressionError::None && skipBlanks() < m_text.size())
            fail(m_text[m_at] == ')' ? ExpressionError::Unbalanced : ExpressionError::Unexpected);
        // Additions are not checked one by one, so a sum that became infinite is caught here.
        if (m_error == ExpressionError::None && !std::isfinite(value))
            fail(ExpressionError::TooLarge);
        return {m_error == ExpressionError::None ? value : 0, m_error, m_at};
    }

private:
    std::string_view m_text;
    char m_separator;
    bool m_prefixes;
    std::size_t m_at = 0;
    int m_depth = 0;
    ExpressionError m_error = ExpressionError::None;

    double fail(ExpressionError error)
    {
        // The first error wins, since later ones are mere consequences of it. The 0 lets callers
        // write "return fail(...)" while they unwind.
        if (m_error == ExpressionError::None)
            m_error = error;
        return 0;
    }
    // Moves the position itself and returns it, so a mere look for an operator also passes the
    // blanks before it.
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
        // The end of the text counts as no operator, which ends the loops in sum and product.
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
    // Takes terms from left to right, so "8-3-2" is 3. Each term is a whole product, which makes
    // "2+3*4" equal 14.
    double sum()
    {
        double value = product();
        std::size_t length = 0;
        for (char op = peekOperator(&length); m_error == ExpressionError::None && (op == '+' || op == '-');
             op = peekOperator(&length)) {
            // peekOperator reports the operator without taking it; its length in bytes is added
            // here, as "−" has three.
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
            // Remembered so that a division by zero points at the divisor and not behind it.
            const std::size_t at = m_at;
            const double divisor = factor();
            // A divisor that failed to read is 0 as well; the error test keeps its own error from
            // being replaced by a division by zero.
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
    // A sign applies to the next factor alone and may follow another operator, so "2*-3" is -6.
    double factor()
    {
        std::size_t length = 0;
        const char op = peekOperator(&length);
        if (op == '+' || op == '-' || op == '(') {
            // Checked before going deeper, to bound the use of the stack. On failure the depth is
            // not restored, because the error ends the evaluation anyway.
            if (++m_depth > maximumExpressionDepth)
                return fail(ExpressionError::TooDeep);
            m_at += length;
            double value = 0;
            if (op == '(') {
                value = sum();
                if (m_error != ExpressionError::None)
                    return 0;
                // "(2" ends before its parenthesis closes and is unbalanced; "(2 3" meets
                // something else in that place, which is unexpected.
                if (peekOperator(&length) != ')')
                    return fail(m_at < m_text.size() ? ExpressionError::Unexpected : ExpressionError::Unbalanced);
                m_at += length;
            } else {
                value = op == '-' ? -factor() : factor();
            }
            // Counts nesting and not the total, so a long row of separate parentheses stays within
            // the limit.
            --m_depth;
            return value;
        }
        return number();
    }
    double number()
    {
        const std::size_t start = skipBlanks();
        const auto digit = [this](std::size_t i) { return i < m_text.size() && isAsciiDigit(static_cast<unsigned char>(m_text[i])); };
        // Collects digits and separators loosely and leaves the judgement to TryStrToFloat, so
        // "1.2.3" is taken as one piece and refused as a whole.
        while (digit(m_at) || (m_at < m_text.size() && m_text[m_at] == m_separator))
            ++m_at;
        if (m_at > start && m_at < m_text.size() && (m_text[m_at] == 'E' || m_text[m_at] == 'e')) {
            ++m_at;
            // A sign right after the exponent letter belongs to the number; left behind, it would
            // be taken for an operator.
            if (m_at < m_text.size() && (m_text[m_at] == '-' || m_text[m_at] == '+'))
                ++m_at;
            while (digit(m_at))
                ++m_at;
        }
        // "2+" ends where a number is due and is incomplete, while "2+)" has something else there.
        if (m_at == start)
            return fail(m_at < m_text.size() ? ExpressionError::Unexpected : ExpressionError::Incomplete);
        std::string scaled(m_text.substr(start, m_at - start));
        if (m_prefixes && !prefixed(scaled))
            return 0;
        const FloatParseResult parsed = TryStrToFloat(scaled, m_separator);
        if (parsed.status == FloatParseStatus::Overflow)
            return fail(ExpressionError::TooLarge);
        if (parsed.status != FloatParseStatus::Ok) {
            // Goes back so that the reported position is the beginning of the bad number.
            m_at = start;
            return fail(ExpressionError::Unexpected);
        }
        return parsed.value;
    }
    // A unit prefix right after a number without exponent: taken, and the number scaled by it.
    bool prefixed(std::string& number)
    {
        const std::string_view rest = m_text.substr(m_at);
        const std::size_t length = rest.empty() ? 0 : std::min(utf8Length(static_cast<unsigned char>(rest.front())), rest.size());
        // The three operator signs are beyond ASCII, so firstUnitLetter takes them for letters;
        // without this test "2×3" would fail with an unknown prefix.
        if (length == 0 || firstUnitLetter(rest) != 0 || rest.starts_with("\u00D7") || rest.starts_with("\u00F7") ||
            rest.starts_with("\u2212"))
            return true; // no letter follows
        const std::optional<int> power = prefixPower(rest.substr(0, length));
        // "2x" names no known prefix; in "1E3k" the prefix is known, but the number already has an
        // exponent.
        if (!power || number.find_first_of("Ee") != std::string::npos) {
            fail(power ? ExpressionError::MisplacedPrefix : ExpressionError::UnknownPrefix);
            return false;
        }
        m_at += length;
        // Scaled as text, the same way as in unprefixed, so "2.2k" has the same value alone and
        // within an expression.
        number += 'E';
        number += std::to_string(*power);
        return true;
    }
};

} // namespace

Evaluation evaluate(std::string_view text, char separator) noexcept
{
    return Evaluator(text, separator, false).run();
}

Evaluation evaluate(std::string_view text, const Options& options) noexcept
{
    return Evaluator(text, options.separator, options.siPrefixes).run();
}

// Text that reads as a number is no expression. Otherwise it takes a separator or a character
// beyond ASCII; a minus at the very start does not count, so "-" alone is still an unfinished
// number.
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

bool isExpression(std::string_view text, const Options& options) noexcept
{
    // "2 k" holds a blank and looks like an expression, but unprefixed reads it as a number, and
    // that reading has priority.
    return options.acceptsExpression && isExpression(text, options.separator) &&
           unprefixed(text, options).kind != Unprefixed::Kind::Number;
}

std::string shownText(double value, int decimals, char separator, std::string_view group)
{
    if (!std::isfinite(value))
        return {};
    decimals = std::clamp(decimals, 0, 17);
    const double magnitude = std::fabs(value);
    // With two decimals, values below 0.005 would show as zero, so they are written with an
    // exponent, as are values from 1e15 up.
    const bool exponent = magnitude >= 1e15 || (magnitude != 0 && magnitude < std::pow(10.0, -decimals) / 2);
    // Large enough for the longest fixed form: a sign, sixteen digits, a point and seventeen
    // decimals, 35 characters.
    std::array<char, 64> buffer{};
    const std::to_chars_result written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed, decimals);
    const std::string_view plain(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    const std::size_t e = plain.find('e');
    const std::string_view mantissa = plain.substr(0, e);
    const bool negative = mantissa.front() == '-' && mantissa.find_first_of("123456789") != std::string_view::npos;
    const std::size_t first = mantissa.front() == '-' ? 1 : 0; // -0.00: no sign for a number shown as zero
    // Without decimals there is no point, and the whole part then reaches to the end of the
    // mantissa.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    if (group.find(separator) != std::string_view::npos)
        group = "\u202F"; // never a group that reads as the decimal separator
    std::string shown;
    if (negative)
        shown += '-';
    for (std::size_t i = first; i < point; ++i) {
        // Counts the digits left before the point: in 1234567 a mark goes in where six and where
        // three remain.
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
        // from_chars does not accept a plus sign, so it is skipped. Reading the number also drops
        // leading zeros: "e+20" becomes "E20" and "e-07" becomes "E-7".
        std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(), tens);
        shown += 'E';
        shown.append(std::to_string(tens));
    }
    return shown;
}

std::string shownPrefixedText(double value, int decimals, char separator, std::string_view group)
{
    const double magnitude = std::fabs(value);
    // Outside the range from f to P there is no letter to use, and zero has no logarithm.
    if (!std::isfinite(value) || magnitude == 0 || magnitude < 1e-15 || magnitude >= 1e18)
        return shownText(value, decimals, separator, group);
    decimals = std::clamp(decimals, 0, 17);
    // Rounds down to a multiple of three: 47000 has the logarithm 4.67, which gives 3, and 0.002
    // has -2.7, which gives -3.
    int power = static_cast<int>(std::floor(std::log10(magnitude) / 3)) * 3;
    const auto scaledBy = [value](int tens) { // exact powers of ten, the larger one divided by
        return tens >= 0 ? value / std::pow(10.0, tens) : value * std::pow(10.0, -tens);
    };
    double scaled = scaledBy(power);
    if (std::fabs(scaled) < 1 && power > -15) // the logarithm rounded up
        scaled = scaledBy(power -= 3);
    std::string shown = shownText(scaled, decimals, separator, group);
    // Counts the digits of the rounded text before the separator, leaving out the sign and the
    // group marks.
    const auto wholeDigits = [&shown, separator] {
        const std::string_view whole = std::string_view(shown).substr(0, shown.find(separator));
        return std::count_if(whole.begin(), whole.end(), [](char c) { return isAsciiDigit(static_cast<unsigned char>(c)); });
    };
    if (wholeDigits() > 3 && power < 15) // 999.996 rounds to 1000: shown as 1.00k
        shown = shownText(scaled = scaledBy(power += 3), decimals, separator, group);
    static constexpr std::string_view letters[] = {"f", "p", "n", "\u00B5", "m", "", "k", "M", "G", "T", "P"};
    // The powers run from -15 in steps of three: 3 gives index 6, so 47000 with two decimals shows
    // as "47.00k".
    shown.append(letters[static_cast<std::size_t>((power + 15) / 3)]);
    return shown;
}

// Replaces each occurrence, so the text must not also use the old character for something else,
// such as grouping.
std::string withSeparator(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

} // namespace Digbox::rules
