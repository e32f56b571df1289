// SPDX-License-Identifier: MIT
#include <Digbox/runtime/errors.h>

namespace Digbox {

namespace {

// Joins the parts in order into a string of its own. The views need to live only until the call
// returns.
std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

} // namespace

void ThrowInvalidFloat(std::string_view text)
{
    // The exception keeps its own copy of the message, so the text may be a view of a buffer that
    // unwinding destroys.
    throw EConvertError(concat({"'", text, "' is not a valid floating point value"}));
}

void ThrowInvalidInteger(std::string_view text)
{
    throw EConvertError(concat({"'", text, "' is not a valid integer value"}));
}

void ThrowOverflow()
{
    throw EOverflow("Floating point overflow");
}

void ThrowRangeError()
{
    throw ERangeError("Range check error");
}

void ThrowInvalidOp()
{
    throw EInvalidOp("Invalid floating point operation");
}

void ThrowVariantOverflow(std::string_view fromType, std::string_view toType)
{
    throw EVariantOverflowError(
        concat({"Overflow while converting variant of type (", fromType, ") into type (", toType, ")"}));
}

void ThrowIniWriteError(std::string_view fileName, std::string_view reason)
{
    throw EIniFileException(concat({"Unable to write to ", fileName, ": ", reason}));
}

void ThrowUndefinedArray()
{
    // Thrown as the base class itself, so a handler for one of the derived errors does not catch
    // it.
    throw Exception("Динамический массив неопределен.");
}

} // namespace Digbox
