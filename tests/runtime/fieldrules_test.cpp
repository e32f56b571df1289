// SPDX-License-Identifier: MIT
// The number as a field shows it while it is not edited (shownText), and arithmetic typed into it
// (evaluate, isExpression, and the keystroke filter with acceptsExpression).
#include "runtime/fieldrules.h"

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

} // namespace
