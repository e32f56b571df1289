// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/component/widgets_export.h>

#include <exception>
#include <functional>

namespace Digbox {

/// Receives every error that ends a piece of work started by the event loop: a keystroke's change
/// handling, a button's click handler. A C++ exception must never unwind through Qt's own frames,
/// so our code catches it at that boundary and hands it here once Qt's frames are behind it.
using ExceptionHandler = std::function<void(std::exception_ptr)>;

/// Installs the program's handler (the test bench shows a message box) and returns the previous
/// one. An empty handler restores the default, which writes the message to Qt's log.
DIGBOX_WIDGETS_EXPORT ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

/// Hands an error to the installed handler. Never throws: an error raised by the handler itself
/// is written to Qt's log.
DIGBOX_WIDGETS_EXPORT void HandleException(std::exception_ptr error) noexcept;

/// Runs work where no error may unwind, because Qt's frames lie beyond (a slot, a handler of an
/// event or of a window's control): an error it raises is handed to HandleException before this
/// returns. Returns false when work raised.
template <typename Work>
bool RunGuarded(Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

} // namespace Digbox
