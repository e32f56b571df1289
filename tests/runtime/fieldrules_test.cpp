// SPDX-License-Identifier: MIT
// The number as a field shows it while it is not edited: shownText.
#include "runtime/fieldrules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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
                    Shown{7.0, 0, '.', "", "7"}, Shown{std::numeric_limits<double>::quiet_NaN(), 2, '.', "", ""},
                    Shown{std::numeric_limits<double>::infinity(), 2, '.', "", ""}));

} // namespace
