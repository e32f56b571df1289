// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/runtime/runtime_export.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace Digbox {

/// Base of every error the system raises. Its message is the text shown to the user.
class DIGBOX_RUNTIME_EXPORT Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A text that is not a number of the kind asked for.
class DIGBOX_RUNTIME_EXPORT EConvertError final : public Exception {
public:
    using Exception::Exception;
};

/// A number too large for a double.
class DIGBOX_RUNTIME_EXPORT EOverflow final : public Exception {
public:
    using Exception::Exception;
};

/// An integer outside the range of its destination.
class DIGBOX_RUNTIME_EXPORT ERangeError final : public Exception {
public:
    using Exception::Exception;
};

/// A floating-point operation without a result, such as rounding a value beyond 64 bits.
class DIGBOX_RUNTIME_EXPORT EInvalidOp final : public Exception {
public:
    using Exception::Exception;
};

/// A variant whose value does not fit the type it is converted to.
class DIGBOX_RUNTIME_EXPORT EVariantOverflowError final : public Exception {
public:
    using Exception::Exception;
};

/// An INI file that could not be written.
class DIGBOX_RUNTIME_EXPORT EIniFileException final : public Exception {
public:
    using Exception::Exception;
};

// The one place where each message is worded.

/// Throws EConvertError "'<text>' is not a valid floating point value".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowInvalidFloat(std::string_view text);
/// Throws EConvertError "'<text>' is not a valid integer value".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowInvalidInteger(std::string_view text);
/// Throws EOverflow "Floating point overflow".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowOverflow();
/// Throws ERangeError "Range check error".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowRangeError();
/// Throws EInvalidOp "Invalid floating point operation".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowInvalidOp();
/// Throws EVariantOverflowError "Overflow while converting variant of type (<from>) into type (<to>)".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowVariantOverflow(std::string_view fromType, std::string_view toType);
/// Throws EIniFileException "Unable to write to <fileName>: <reason>".
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowIniWriteError(std::string_view fileName, std::string_view reason);
/// Throws Exception "Динамический массив неопределен." (an array that must hold values is empty).
[[noreturn]] DIGBOX_RUNTIME_EXPORT void ThrowUndefinedArray();

} // namespace Digbox
