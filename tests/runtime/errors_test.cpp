// SPDX-License-Identifier: MIT
#include <Digbox/runtime/errors.h>

#include "expect_error.h"

using namespace Digbox;

// Calls the throwing helpers and compares each message in full, so a change of wording, quoting or
// argument order fails here. The macro catches by reference to the named type, which also matches
// derived types; the second test relies on that.
TEST(Errors, EachIsWordedOnceAndExactly)
{
    // The rejected text is quoted as given, outer spaces included.
    EXPECT_THROW_MSG(ThrowInvalidFloat(" 1.5 "), EConvertError, "' 1.5 ' is not a valid floating point value");
    EXPECT_THROW_MSG(ThrowInvalidInteger(""), EConvertError, "'' is not a valid integer value");
    EXPECT_THROW_MSG(ThrowOverflow(), EOverflow, "Floating point overflow");
    EXPECT_THROW_MSG(ThrowRangeError(), ERangeError, "Range check error");
    EXPECT_THROW_MSG(ThrowInvalidOp(), EInvalidOp, "Invalid floating point operation");
    // The source type comes first, then the target.
    EXPECT_THROW_MSG(ThrowVariantOverflow("Double", "Integer"), EVariantOverflowError,
                     "Overflow while converting variant of type (Double) into type (Integer)");
    EXPECT_THROW_MSG(ThrowIniWriteError("/tmp/x/test.ini", "permission denied"), EIniFileException,
                     "Unable to write to /tmp/x/test.ini: permission denied");
    EXPECT_THROW_MSG(ThrowUndefinedArray(), Exception, "Динамический массив неопределен.");
}

TEST(Errors, AllShareOneBaseThatCarriesTheMessage)
{
    // Caught as the base, the error still carries the message it was thrown with.
    EXPECT_THROW_MSG(ThrowRangeError(), Exception, "Range check error");
    EXPECT_THROW_MSG(ThrowIniWriteError("f", "file too large"), Exception, "Unable to write to f: file too large");
}
