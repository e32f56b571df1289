// SPDX-License-Identifier: MIT
// The number as a field shows it while it is not edited (shownText), arithmetic typed into it
// (evaluate, isExpression, and the keystroke filter with acceptsExpression), and unit prefixes.
#include "runtime/fieldrules.h"

#include <Digbox/runtime/errors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

using namespace Digbox;

namespace {

struct Shown {
    double value;
    int decimals;
    char separator;
    const char* group;
    const char* text;
};

class ShownText : public testing::TestWithParam<Shown> {};

TEST_P(ShownText, RoundsOnlyWhatIsShown)
{
    const Shown& row = GetParam();
    EXPECT_EQ(rules::shownText(row.value, row.decimals, row.separator, row.group), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShownText,
    testing::Values(Shown{23.976, 2, '.', "", "23.98"}, Shown{23.976, 2, ',', "", "23,98"},
                    Shown{1234567.891, 1, ',', ".", "1.234.567,9"}, Shown{-1234567.0, 0, '.', ",", "-1,234,567"},
                    Shown{999.0, 2, '.', ",", "999.00"}, Shown{-0.0, 2, '.', "", "0.00"}, Shown{-0.001, 2, '.', "", "-1.00E-3"},
                    Shown{0.0, 3, '.', "", "0.000"}, Shown{1.5e-9, 2, '.', "", "1.50E-9"},
                    Shown{2.5e20, 1, ',', " ", "2,5E20"}, Shown{0.125, 2, '.', "", "0.12"}, // an exact tie goes to the even digit
                    Shown{7.0, 0, '.', "", "7"}, Shown{1234.5, 2, '.', ".", "1\u202F234.50"}, // groups never read as the point
                     Shown{std::numeric_limits<double>::quiet_NaN(), 2, '.', "", ""},
                    Shown{std::numeric_limits<double>::infinity(), 2, '.', "", ""}));

struct Expression {
    const char* text;
    double value;
    rules::ExpressionError error;
};

class Evaluate : public testing::TestWithParam<Expression> {};

TEST_P(Evaluate, GivesTheValueOrTheReason)
{
    const Expression& row = GetParam();
    const rules::Evaluation result = rules::evaluate(row.text, ',');
    EXPECT_EQ(result.error, row.error) << row.text;
    if (row.error == rules::ExpressionError::None)
        EXPECT_DOUBLE_EQ(result.value, row.value) << row.text;
}

using rules::ExpressionError;
INSTANTIATE_TEST_SUITE_P(
    Rows, Evaluate,
    testing::Values(Expression{"12,5*4", 50, ExpressionError::None}, Expression{"(3+4)/2", 3.5, ExpressionError::None},
                    Expression{"2+3*4-1", 13, ExpressionError::None}, Expression{"8/4/2", 1, ExpressionError::None},
                    Expression{"1E-2*3", 0.03, ExpressionError::None}, Expression{"-(2+3)*-2", 10, ExpressionError::None},
                    Expression{"1,5 \u00D7 2 \u2212 1 \u00F7 4", 2.75, ExpressionError::None},
                    Expression{"1/0", 0, ExpressionError::DivisionByZero},
                    Expression{"1E300*1E300", 0, ExpressionError::TooLarge},
                    Expression{"1E400+1", 0, ExpressionError::TooLarge}, Expression{"2*", 0, ExpressionError::Incomplete},
                    Expression{"(2+3", 0, ExpressionError::Unbalanced}, Expression{"2+3)", 0, ExpressionError::Unbalanced},
                    Expression{"(", 0, ExpressionError::Incomplete}, Expression{"((1)*", 0, ExpressionError::Incomplete},
                    Expression{"2+x", 0, ExpressionError::Unexpected}, Expression{"1,2,3+1", 0, ExpressionError::Unexpected}));

TEST(Evaluate, RefusesDeepNestingAndTakesLinearTime)
{
    const std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
    EXPECT_EQ(rules::evaluate(deep, '.').error, rules::ExpressionError::TooDeep);
    const std::string nested = std::string(rules::maximumExpressionDepth, '(') + "1" +
                               std::string(rules::maximumExpressionDepth, ')');
    EXPECT_EQ(rules::evaluate(nested, '.').value, 1);
    std::string long_sum = "1";
    for (int i = 0; i < 100000; ++i)
        long_sum += "+1";
    EXPECT_EQ(rules::evaluate(long_sum, '.').value, 100001);
}

TEST(IsExpression, NumbersAreNotOperations)
{
    for (const char* number : {"1E-2", "-5", "1,5", "", "-"})
        EXPECT_FALSE(rules::isExpression(number, ',')) << number;
    for (const char* expression : {"1-2", "2*3", "(1)", "--5", "1E-2*3", "2 \u00D7 3"})
        EXPECT_TRUE(rules::isExpression(expression, ',')) << expression;
}

// With acceptsExpression, operators pass anywhere, and a separator or the exponent letter is
// judged within the number the caret stands in.
TEST(FilterKey, ExpressionsJudgeEachNumberAlone)
{
    rules::Options options;
    options.separator = ',';
    options.acceptsExpression = true;
    const auto filter = [&](char key, std::string_view text) {
        return rules::filterKey(key, text, static_cast<int>(text.size()), options);
    };
    EXPECT_EQ(filter('+', "12"), '+');
    EXPECT_EQ(filter('-', "12*"), '-');
    EXPECT_EQ(filter('(', ""), '(');
    EXPECT_EQ(filter('.', "1,5*2"), ',');  // a separator for the second number
    EXPECT_EQ(filter(',', "1,5*2,2"), 0);  // but one each
    EXPECT_EQ(filter('e', "1E2*3"), 'E');  // an exponent for the second number
    EXPECT_EQ(filter('e', "1*"), 0);       // no number yet to take one
    EXPECT_EQ(filter('-', "1E"), '-');
    EXPECT_EQ(filter('x', "1+2"), 'E');
    EXPECT_EQ(filter('#', "1"), 0);
    options.notExp = true;
    EXPECT_EQ(filter('e', "1+2"), 0);
    options.acceptsExpression = false;
    EXPECT_EQ(filter('+', "12"), 0); // off: the keys of a number only
}

// Unit prefixes: what a text reads as, or why it gives no number and is kept as typed.
struct Prefixed {
    const char* text;
    bool intOnly;
    rules::Verdict verdict;
    double number;
    ExpressionError error;
};

class UnitPrefixes : public testing::TestWithParam<Prefixed> {};

TEST_P(UnitPrefixes, ScaleTheNumberOrSayWhyNot)
{
    const Prefixed& row = GetParam();
    rules::Options options;
    options.separator = ',';
    options.siPrefixes = true;
    options.intOnly = row.intOnly;
    options.unit = "mm";
    const rules::Reading reading = rules::read(row.text, options);
    EXPECT_EQ(reading.verdict, row.verdict) << row.text;
    EXPECT_EQ(reading.expression, row.error) << row.text;
    if (row.verdict == rules::Verdict::Number)
        EXPECT_EQ(reading.number, row.number) << row.text; // exactly: scaled as a decimal exponent
    const rules::Glance look = rules::glance(row.text, options, {});
    EXPECT_EQ(look.acceptable, row.verdict == rules::Verdict::Number) << row.text;
    // The read with effects raises for what gives no number, and writes nothing over it.
    std::string text = row.text;
    const auto applying = [&] {
        return rules::readApplying(options, [&] { return text; }, [&](std::string_view written) { text = written; });
    };
    if (row.verdict == rules::Verdict::Invalid) {
        EXPECT_THROW(applying(), EConvertError) << row.text;
        EXPECT_EQ(text, row.text);
    } else if (row.verdict == rules::Verdict::Number) {
        EXPECT_EQ(applying().number, row.number) << row.text;
    }
    options.siPrefixes = false; // off: letters are no prefixes, as always
    EXPECT_NE(rules::read(row.text, options).verdict, rules::Verdict::Invalid) << row.text;
}

using rules::Verdict;
INSTANTIATE_TEST_SUITE_P(
    Rows, UnitPrefixes,
    testing::Values(Prefixed{"4,7k", false, Verdict::Number, 4700, ExpressionError::None},
                    Prefixed{"5n", false, Verdict::Number, 5e-9, ExpressionError::None},
                    Prefixed{"2,2M", false, Verdict::Number, 2.2e6, ExpressionError::None},
                    Prefixed{"10\u00B5", false, Verdict::Number, 1e-5, ExpressionError::None},
                    Prefixed{"10u", false, Verdict::Number, 1e-5, ExpressionError::None},
                    Prefixed{"-0,1m", false, Verdict::Number, -1e-4, ExpressionError::None},
                    Prefixed{"3 G", false, Verdict::Number, 3e9, ExpressionError::None},
                    Prefixed{"12E3", false, Verdict::Number, 12000, ExpressionError::None}, // E stays the exponent
                    Prefixed{"12e3", false, Verdict::Number, 12000, ExpressionError::None},
                    Prefixed{"15k", true, Verdict::Number, 15000, ExpressionError::None},
                    Prefixed{"4,7q", false, Verdict::Invalid, 0, ExpressionError::UnknownPrefix},
                    Prefixed{"4,7K", false, Verdict::Invalid, 0, ExpressionError::UnknownPrefix}, // case tells them apart
                    Prefixed{"4kx", false, Verdict::Invalid, 0, ExpressionError::UnknownPrefix},
                    Prefixed{"4k7", false, Verdict::Invalid, 0, ExpressionError::MisplacedPrefix},
                    Prefixed{"1E3k", false, Verdict::Invalid, 0, ExpressionError::MisplacedPrefix},
                    Prefixed{"12mm", false, Verdict::Invalid, 0, ExpressionError::UnitTyped},
                    Prefixed{"12 mm", false, Verdict::Invalid, 0, ExpressionError::UnitTyped},
                    Prefixed{"1E308k", false, Verdict::Invalid, 0, ExpressionError::MisplacedPrefix},
                    Prefixed{"999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                             "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                             "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                             "99999999999999999999999999999999999999P",
                             false, Verdict::Invalid, 0, ExpressionError::PrefixTooLarge},
                    Prefixed{"k", false, Verdict::Repair, 0, ExpressionError::None})); // no number: repaired, as always

// A prefix types only at the end of a number, and only one; what is no prefix still passes, so
// that the read can say why, rather than be swallowed unheard.
TEST(FilterKey, UnitPrefixesEndTheNumber)
{
    rules::Options options;
    options.separator = ',';
    options.siPrefixes = true;
    const auto filter = [&](char key, std::string_view text, int caret = -1) {
        return rules::filterKey(key, text, caret < 0 ? static_cast<int>(text.size()) : caret, options);
    };
    const char micro = static_cast<char>(0xB5);
    EXPECT_EQ(filter('k', "4,7"), 'k');
    EXPECT_EQ(filter('k', "4,"), 'k');
    EXPECT_EQ(filter(micro, "10"), micro);
    EXPECT_EQ(filter('q', "4"), 'q');  // read then as an unknown prefix
    EXPECT_EQ(filter('m', "4m"), 'm'); // and "4mm" as the unit typed in
    EXPECT_EQ(filter('k', "47", 1), 0); // only at the end
    EXPECT_EQ(filter('k', ""), 0);
    EXPECT_EQ(filter('k', "-"), 0);
    EXPECT_EQ(filter('k', "1E3"), 0); // nor with an exponent
    EXPECT_EQ(filter('e', "4k"), 0);  // nor an exponent after one
    EXPECT_EQ(filter(',', "4k"), 0);
    EXPECT_EQ(filter('e', "4"), 'E');
    EXPECT_EQ(filter(static_cast<char>(0xE5), "4"), 'E'); // the Cyrillic "е" on a Cyrillic layout
    EXPECT_EQ(filter('x', "4", 0), 0);
    options.notExp = true;
    EXPECT_EQ(filter('e', "4"), 0);
    EXPECT_EQ(filter('k', "4"), 'k');
    options.intOnly = true;
    EXPECT_EQ(filter('m', "4"), 0); // no fraction for an integer
    EXPECT_EQ(filter('M', "4"), 'M');
    options.siPrefixes = false;
    EXPECT_EQ(filter('k', "4"), 0); // notExp: every letter, as always
    options.notExp = false;
    EXPECT_EQ(filter('k', "4"), 'E');
}

TEST(Evaluate, NumbersWithUnitPrefixes)
{
    rules::Options options;
    options.separator = ',';
    options.siPrefixes = true;
    options.acceptsExpression = true;
    EXPECT_EQ(rules::evaluate("4,7k*2", options).value, 9400);
    EXPECT_EQ(rules::evaluate("(1k+500)/1M", options).value, 0.0015);
    EXPECT_EQ(rules::evaluate("2 \u00D7 3m", options).value, 0.006);
    EXPECT_EQ(rules::evaluate("4q+1", options).error, ExpressionError::UnknownPrefix);
    EXPECT_EQ(rules::evaluate("1E3k+1", options).error, ExpressionError::MisplacedPrefix);
    EXPECT_FALSE(rules::isExpression("10\u00B5", options)); // a number, not an operation
    EXPECT_TRUE(rules::isExpression("10\u00B5+1", options));
    options.siPrefixes = false;
    EXPECT_EQ(rules::evaluate("4,7k*2", options).error, ExpressionError::Unexpected);
}

TEST(ShownText, WithUnitPrefixes)
{
    const auto shown = [](double value, int decimals) { return rules::shownPrefixedText(value, decimals, '.', ""); };
    EXPECT_EQ(shown(4700, 2), "4.70k");
    EXPECT_EQ(shown(1e-5, 1), "10.0\u00B5");
    EXPECT_EQ(shown(-2.2e6, 1), "-2.2M");
    EXPECT_EQ(shown(0.5, 3), "500.000m");
    EXPECT_EQ(shown(999.996, 2), "1.00k"); // rounds into the next prefix
    EXPECT_EQ(shown(999.994, 2), "999.99");
    EXPECT_EQ(shown(1000, 0), "1k");
    EXPECT_EQ(shown(0, 2), "0.00");
    EXPECT_EQ(shown(12.5, 1), "12.5");
    EXPECT_EQ(shown(3e20, 1), "3.0E20"); // beyond the prefixes
}

} // namespace

