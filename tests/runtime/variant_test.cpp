// SPDX-License-Identifier: MIT
#include <Digbox/runtime/variant.h>

#include <Digbox/runtime/errors.h>

#include "expect_error.h"

using namespace Digbox;

// Checks a value that remembers which type it was built from, and its conversions to double and to
// 32-bit integer. The constructor argument's type decides the stored type, and equality compares
// that type as well as the value. Empty converts to zero in both directions, and integers and
// bytes pass through unchanged. Doubles are rounded first and range checked afterwards, which is
// why the failures come in two kinds.
TEST(Variant, KeepsTheTypeItWasGiven)
{
    EXPECT_EQ(Variant().type(), Variant::Type::Empty);
    EXPECT_EQ(Variant(std::int32_t{-5}).type(), Variant::Type::Integer);
    EXPECT_EQ(Variant(std::uint8_t{0}).type(), Variant::Type::Byte);
    EXPECT_EQ(Variant(0.0).type(), Variant::Type::Double);
    // Equal values of different types are different variants: the reset value is a Byte.
    EXPECT_NE(Variant(std::uint8_t{0}), Variant(0.0));
    EXPECT_EQ(Variant(12.0), Variant(12.0));
}

TEST(Variant, ToFloat)
{
    EXPECT_EQ(VarToFloat(Variant()), 0.0);
    // Written as a difference because 2147483648 does not fit a 32-bit int. A double holds every
    // 32-bit integer exactly, so plain equality is enough.
    EXPECT_EQ(VarToFloat(Variant(std::int32_t{-2147483647 - 1})), -2147483648.0);
    EXPECT_EQ(VarToFloat(Variant(std::uint8_t{255})), 255.0);
    EXPECT_EQ(VarToFloat(Variant(-1.5)), -1.5);
}

struct ToIntCase {
    double value;
    std::int32_t expected;
};

class VariantToInt : public testing::TestWithParam<ToIntCase> {};

TEST_P(VariantToInt, RoundsDoublesTiesToEven)
{
    EXPECT_EQ(VarToInt(Variant(GetParam().value)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Doubles, VariantToInt,
                         testing::Values(ToIntCase{2.5, 2}, ToIntCase{3.5, 4}, ToIntCase{-2.5, -2}, ToIntCase{0.7, 1},
                                         ToIntCase{2147483647.4, 2147483647}, ToIntCase{-2147483648.5, -2147483647 - 1}));

TEST(Variant, ToIntTakesIntegersUnchanged)
{
    EXPECT_EQ(VarToInt(Variant()), 0);
    EXPECT_EQ(VarToInt(Variant(std::int32_t{-7})), -7);
    EXPECT_EQ(VarToInt(Variant(std::uint8_t{200})), 200);
}

TEST(Variant, ToIntOverflow)
{
    // The text names the source and target types, not the value, so one message serves the three
    // cases that round to a 64-bit integer outside 32 bits. 2147483647.5 is among them because its
    // tie goes to the even 2147483648.
    const char* message = "Overflow while converting variant of type (Double) into type (Integer)";
    EXPECT_THROW_MSG(VarToInt(Variant(3e9)), EVariantOverflowError, message);
    EXPECT_THROW_MSG(VarToInt(Variant(2147483647.5)), EVariantOverflowError, message);
    EXPECT_THROW_MSG(VarToInt(Variant(-2147483649.0)), EVariantOverflowError, message);
    // Beyond 64 bits the rounding itself fails.
    EXPECT_THROW_MSG(VarToInt(Variant(1e30)), EInvalidOp, "Invalid floating point operation");
}
