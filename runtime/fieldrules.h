// SPDX-License-Identifier: MIT
#pragma once

// The number field's rules on plain values: the keystroke filter, the read of a text with its
// repair, the range test and the step. Every decision of the Widgets field and of the Qt Quick
// field is made here, so that both behave alike; each caller applies the verdicts to its own
// text (a repair or rewrite is its own write, with its own change handling).

#include <Digbox/runtime/numbertext.h>
#include <Digbox/runtime/variant.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Digbox::rules {

/// The options a field's rules depend on.
struct Options {
    bool intOnly = false;      ///< integers only
    bool positiveOnly = false; ///< no negative numbers
    bool notExp = false;       ///< no exponent letter
    char separator = '.';      ///< the decimal separator of the field's texts
    bool allowEmpty = false;   ///< the empty text is no number, and is left as it is
    bool required = false;     ///< with allowEmpty, the empty text is not acceptable
    bool acceptsExpression = false; ///< arithmetic: + - * / and parentheses pass the filter
    bool siPrefixes = false;   ///< a unit prefix may end a number: "4.7k", "10u"
    std::string unit{};        ///< the unit shown after the number (UTF-8, blanks left out), if any
};

/// Why an expression has no value.
enum class ExpressionError : std::uint8_t {
    None,
    DivisionByZero, ///< a divisor is 0
    TooLarge,       ///< a number of it, or a result on the way, is beyond the largest double
    Incomplete,     ///< a number or a "(" is missing (at the end, or after an operator)
    Unbalanced,     ///< a ")" is missing, or one has no "("
    TooDeep,        ///< parentheses and signs nested deeper than maximumExpressionDepth
    Unexpected,     ///< a character that is no number, operator or parenthesis
    // Why a number that ends in letters has no value (siPrefixes):
    UnknownPrefix,   ///< the letters are no unit prefix
    MisplacedPrefix, ///< something follows the prefix, or the number has an exponent as well
    UnitTyped,       ///< the letters end with the unit, which the field shows on its own
    PrefixTooLarge,  ///< the number scaled by its prefix is beyond the largest double
};

/// The power of ten that a unit prefix (UTF-8) stands for: f p n u (or µ) m k M G T P, from -15
/// to 15. "E" is always the exponent, never exa; letters are told apart by case ("m" is milli,
/// "M" mega). Nothing for any other text.
std::optional<int> prefixPower(std::string_view prefix) noexcept;

/// A text (UTF-8) that may end in unit letters, as the read takes it (siPrefixes).
struct Unprefixed {
    enum class Kind : std::uint8_t {
        Plain,   ///< no number followed by letters other than the exponent: read as it stands
        Number,  ///< a number and a known prefix: text holds it with an exponent instead ("4.7E3")
        Invalid, ///< a number followed by letters that give it no value: error says why
    };
    Kind kind = Kind::Plain;
    std::string text;
    ExpressionError error = ExpressionError::None;
};

/// Why a field's text, a number followed by letters, has no value (siPrefixes), or None: for
/// a text the field takes as it stands, not for an expression it evaluates later.
ExpressionError unreadable(std::string_view text, const Options& options);

/// Reads a number followed by letters (blanks between them allowed): with a known prefix and
/// nothing after it, the number scaled by it; letters that end with options.unit are the unit typed
/// in (so where the unit is itself a prefix letter, metres, that letter alone is the unit typed
/// in); other letters, or anything after them, or a number with an exponent as well, give no
/// value, nor does a scaled value beyond the largest double. Number holds the exponent form, which
/// a read takes as it takes such a text: for integers, "5m" reads as "5E-3" does. A text that does not begin with a number
/// followed by such letters is Plain. Only with options.siPrefixes; Plain otherwise.
Unprefixed unprefixed(std::string_view text, const Options& options);

/// How deep parentheses and signs may nest in an expression.
inline constexpr int maximumExpressionDepth = 100;

/// The value of an arithmetic expression, or why it has none.
struct Evaluation {
    double value = 0;
    ExpressionError error = ExpressionError::None;
    std::size_t at = 0; ///< where the error lies, in bytes
};

/// Evaluates an expression (UTF-8) of numbers in the field's form (separator, an exponent with
/// "E" or "e"), the operators + - * / (and U+00D7, U+00F7, U+2212 for them), unary signs,
/// parentheses and blanks, with the usual precedence, left to right. Takes time linear in the
/// length of the text, and nesting is refused beyond maximumExpressionDepth.
Evaluation evaluate(std::string_view text, char separator) noexcept;

/// As evaluate(text, options.separator), a number of it also ending in a unit prefix with
/// options.siPrefixes ("4.7k*2").
Evaluation evaluate(std::string_view text, const Options& options) noexcept;

/// Whether a text is an expression rather than a number: it does not read as one, and holds an
/// operator or a parenthesis beyond a number's own signs (a leading "-", a "-" right after "E").
bool isExpression(std::string_view text, char separator) noexcept;

/// Whether a field with these options takes text as an expression: acceptsExpression is on, the
/// text is one, and it is not a number with a unit prefix (siPrefixes).
bool isExpression(std::string_view text, const Options& options) noexcept;

/// What a typed character becomes, given as a code page 1251 byte in a field holding text (one
/// byte per character) with the caret at caret: the character to insert (the typed one, the
/// separator for "," or ".", "E" for any letter), or 0 to swallow it. Digits, Backspace (8) and
/// Enter (13) always pass; a separator only once, never for integers and never after the
/// exponent letter (where it could only lead to a repair to "0"); "-" at the start (unless
/// positiveOnly) or right after "E"; one exponent letter, not at the start, not right after a
/// leading "-", not with notExp. Codes 192 to 255 count as letters; every other character,
/// control characters included, is swallowed.
/// With siPrefixes, a letter other than "E" and "e", or "µ" (181), typed at the end of the text
/// right after a digit, the separator or another such letter, passes as it is: a unit prefix, or
/// letters the read then shows to be none (see unprefixed). For integers only, the prefixes below
/// one are swallowed. The exponent letter is swallowed after such a letter, and so is a
/// separator.
char filterKey(char key, std::string_view text, int caret, const Options& options) noexcept;

/// What a pasted (or dropped, or committed) text becomes before its characters pass the filter.
struct PasteReading {
    enum class Kind : std::uint8_t {
        AsTyped, ///< at most one separator: each character is filtered as if typed, as it stands
        Number,  ///< a number in the locale's written form: text holds it in the field's own form
        Refused, ///< several separators that do not make such a number: nothing of it is inserted
    };
    Kind kind = Kind::AsTyped;
    std::string text;
};

/// How a locale writes numbers, as UTF-8 (a French group separator is the narrow no-break space,
/// a Swedish minus U+2212).
struct WrittenNumbers {
    std::string_view decimalPoint;
    std::string_view groupSeparator;
    std::string_view negativeSign;
};

/// Reads a paste (UTF-8) that holds more than one separator, counting ",", "." and the locale's
/// decimal point and group separator, as a number written in that locale: "-" or the locale's
/// minus, digits grouped by three with the group separator (or not grouped), optionally the
/// decimal point and digits, optionally an exponent, with blanks and direction marks around. Such a
/// number comes back in the field's own form, without groups and with separator ("1.234,56" in
/// German gives "1234,56" for separator ','); any other text with several separators is refused,
/// since filtering it key by key would silently make another number of it (so is a grouping of
/// another kind, such as India's, which is refused rather than guessed). A paste with at most one
/// separator is AsTyped, as every paste was.
PasteReading readPaste(std::string_view pasted, const WrittenNumbers& locale, char separator);

/// Whether a key passes the filter whatever the text, the caret and the options: digits,
/// Backspace and Enter. A caller may skip fetching the text for them.
bool passesAlways(char key) noexcept;

/// The verdict of one step of a read.
enum class Verdict : std::uint8_t {
    Number,  ///< number holds the result (or, for the integer step, the text reads on as it is)
    Rewrite, ///< the text is to be replaced by text, and read on from there
    Repair,  ///< the text does not read: it becomes "0", and the result is 0 as a Byte
    Raise,   ///< a read raises: number holds the value that does not round into 32 bits
    Empty,   ///< the empty text, which allowEmpty leaves as it is: no number
    Invalid, ///< an expression with no value (acceptsExpression): a read raises, the text stays
};

struct Reading {
    Verdict verdict = Verdict::Number;
    double number = 0;
    std::string text;                                  // for Rewrite
    ExpressionError expression = ExpressionError::None; // for Invalid
};

/// The step a read makes for an expression (acceptsExpression): its value written as the field
/// writes a number (Rewrite), or Invalid with the reason.
Reading readExpression(std::string_view text, const Options& options) noexcept;

/// The error of a read of an expression with no value: EConvertError "'<text>' is no expression
/// with a value: <reason>", or, for a number with letters, "'<text>' is no number: <reason>".
[[noreturn]] void raiseExpression(std::string_view text, ExpressionError error);

/// Why an expression, or a number with letters, has no value, in English.
const char* describe(ExpressionError error) noexcept;

/// The step a read makes first for integers only: a text holding "E" is read as a float and
/// rounded (ties to even), and one that also holds "E-" is rewritten as that integer; a text
/// that does not read so (or, without "E", as a 32-bit integer) is repaired; a rounded value
/// beyond 32 bits raises. Number: the text reads on as it is.
Reading readIntegerStep(std::string_view text, char separator) noexcept;

/// The read's last step: a negative text with positiveOnly, or a text that does not read as a
/// float, is repaired; otherwise Number.
Reading readNumberStep(std::string_view text, const Options& options) noexcept;

/// The whole read of one text, without effects: the integer step (with intOnly), then the last
/// step on the text as the first left it. Never Rewrite.
Reading read(std::string_view text, const Options& options) noexcept;

/// The read of a field's text with its effects: each step reads the text afresh through text(), so
/// that what an earlier step wrote through write(), and whatever the change handling of that write
/// did, is what the next step sees. An integer text with "E-" is rewritten; a text that does not
/// read is replaced by "0" (verdict Repair, number 0). Throws ERangeError or EInvalidOp, leaving the
/// text alone, for an integer beyond 32 bits, and EConvertError for an expression or a number with
/// letters that has no value; whatever write() throws goes on as it is.
template <typename Text, typename Write>
Reading readApplying(const Options& options, Text text, Write write)
{
    if (options.allowEmpty && text().empty())
        return {Verdict::Empty, 0, {}};
    if (options.acceptsExpression) {
        if (const std::string typed = text(); isExpression(typed, options)) {
            const Reading value = readExpression(typed, options);
            if (value.verdict == Verdict::Invalid)
                raiseExpression(typed, value.expression);
            write(std::string_view(value.text));
        }
    }
    // A number with a unit prefix is read as the same number with an exponent; its text stays.
    const auto current = [&]() -> std::string {
        std::string now = text();
        if (!options.siPrefixes)
            return now;
        Unprefixed plain = unprefixed(now, options);
        if (plain.kind == Unprefixed::Kind::Invalid)
            raiseExpression(now, plain.error);
        return plain.kind == Unprefixed::Kind::Number ? std::move(plain.text) : now;
    };
    if (options.intOnly) {
        const Reading first = readIntegerStep(current(), options.separator);
        switch (first.verdict) {
        case Verdict::Repair:
            write(std::string_view("0"));
            return first;
        case Verdict::Raise:
            RoundToInt32(first.number); // the error of a number beyond 32 bits
            break;
        case Verdict::Rewrite:
            write(std::string_view(first.text));
            break;
        case Verdict::Number:
        case Verdict::Empty: // never from the integer step
        case Verdict::Invalid:
            break;
        }
    }
    const Reading last = readNumberStep(current(), options);
    if (last.verdict == Verdict::Repair)
        write(std::string_view("0"));
    return last;
}

/// Whether an error is one of a number with letters (unprefixed) rather than of an expression.
bool isPrefixError(ExpressionError error) noexcept;

/// Whether a value moved: NaN, no number, counts as equal to itself.
bool sameValue(double a, double b) noexcept;

/// The result of a read as a field reports it: the number as a Double, 0 as a Byte for a repair,
/// empty for a read that raises and for the empty text that allowEmpty leaves.
Variant resultOf(const Reading& reading) noexcept;

/// The result of a read as a double: NaN for a read that raises and for the empty text.
double valueOf(const Reading& reading) noexcept;

/// Whether x lies within low..high, both included. No value passes when low > high.
bool inRange(double x, double low, double high) noexcept;

/// Whether a text that does not read can still become a number by typing: the empty text (unless
/// allowEmpty takes it as it is), and "-" unless negative numbers are refused.
bool canBecomeNumber(std::string_view text, const Options& options) noexcept;

/// The text a field writes for a value: the empty text for no number (an empty Variant, NaN) with
/// allowEmpty; integer text for integers only (throws
/// EVariantOverflowError or EInvalidOp for a value that does not round into 32 bits), else float
/// text. A double at the edge of the doubles, whose 15 digits rounded away from zero would read as
/// too large, is written rounded toward zero, so that the text reads back as a number.
std::string writeText(const Variant& value, const Options& options);
/// The text a field writes for a double given as its value (the spin boxes' setValue): as
/// writeText, but a float text that reads back as exactly the value (ExactFloatToStr), so that a
/// value written and read again is the same double.
std::string writeValueText(double value, const Options& options);

/// The bounds a step keeps to, and that an acceptable number lies in.
struct StepRange {
    bool limited = false; ///< range control on: low..high hold
    double low = 0;
    double high = 0;
};

/// The step that stepping makes of an increment: for integers rounded to a whole number, at least 1.
double stepOf(double increment, const Options& options) noexcept;

/// The increment of an adaptive decimal step from value, in the direction of count: one unit of the
/// decade below the value's leading digit (1234 steps by 100, 0.5 by 0.01), and toward zero from a
/// power of ten one unit of the decade below that (100 steps down to 99, 1 to 0.99); never less
/// than smallest, which is also the step from 0.
double adaptiveIncrement(double value, int count, double smallest) noexcept;

/// The lowest and highest numbers of a field: its bounds while they hold, else the widest numbers
/// the field writes and reads back (integers of 32 bits for integers only), from 0 with
/// positiveOnly.
struct ValueRange {
    double low;
    double high;
};
ValueRange valueRange(const StepRange& range, const Options& options) noexcept;

/// The text one step of count increments from value leads to, or nothing when no step can be
/// made: the increment is not above 0, the value is at its bound, or the result does not fit.
/// With intOnly the increment is rounded to a whole number, at least 1; with positiveOnly no step
/// goes below 0; within a limited range a step stops at the bound, and from outside it only moves
/// toward it. A result equal to current is no step. A text written inside the bounds reads back
/// inside them: where 15 digits would round past a bound, the text is the 15-digit number next to
/// it on the inside, or no step is made when there is none.
std::optional<std::string> stepText(double value, int count, double increment, const StepRange& range,
                                    const Options& options, std::string_view current);

/// Whether a step of count can be made from a field's text, as a step reads it: from its number,
/// from 0 for a text a read repairs or the empty text that allowEmpty leaves, and never from a text
/// whose read raises or that has no value. With adaptive, the increment is adaptiveIncrement's
/// from the number, increment the smallest.
bool canStep(std::string_view text, int count, double increment, bool adaptive, const StepRange& range,
             const Options& options);

/// The text of the acceptable number nearest to value, for a correction to the nearest bound: value
/// within the limited range (whole numbers for integers only, none below 0 with positiveOnly), or
/// nothing when the range is not limited, holds no such number, or value is no number.
std::optional<std::string> nearestText(double value, const StepRange& range, const Options& options);

/// What a look at a field's text tells, without a read's effects, in one pass.
struct Glance {
    double value;    ///< as valueOf(read(text)): 0 for a text a read repairs, NaN for one that raises
    bool acceptable; ///< the text reads as a number as it stands, with nothing to repair or rewrite
                     ///< and no error, and, within a limited range, lies in it; or it is empty,
                     ///< with allowEmpty and not required
};
Glance glance(std::string_view text, const Options& options, const StepRange& range) noexcept;

/// A number as a field shows it while it is not being edited: rounded to decimals digits after the
/// separator (0 to 17), to the nearest as printf rounds the exact binary value (a tie to even), with digits
/// grouped by three with group before the separator when group is not empty (a narrow no-break
/// space where group holds the separator itself). A number whose rounding would show no digit of
/// it (nonzero below half a unit of the last decimal), or of 1E15 or more, is shown in exponent
/// form, the mantissa with decimals digits ("1.50E-9").
/// No sign for a number that rounds to zero. The empty text for infinities and NaN.
std::string shownText(double value, int decimals, char separator, std::string_view group);

/// As shownText, with a unit prefix (siPrefixes) instead of a power of ten: the number scaled by
/// the prefix from f to P that leaves one to three digits before the separator once rounded
/// ("4.70k", "10.0µ", "0.00" for 0). A number beyond the prefixes' reach is shown as shownText
/// shows it.
std::string shownPrefixedText(double value, int decimals, char separator, std::string_view group);

/// The text with every old separator replaced by the new one.
std::string withSeparator(std::string text, char from, char to);

} // namespace Digbox::rules
