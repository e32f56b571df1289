// SPDX-License-Identifier: MIT
#include <Digbox/component/ExceptionHandler.h>

#include <QtCore/QDebug>

namespace Digbox {

namespace {

ExceptionHandler& installedHandler()
{
    static ExceptionHandler handler;
    return handler;
}

void logException(const std::exception_ptr& error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("Unhandled error: %s", e.what());
    } catch (...) {
        qWarning("Unhandled error of unknown type");
    }
}

} // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

void HandleException(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    // A copy: a handler may install another one while it runs (from inside a modal loop, say),
    // which would destroy the installed one under it.
    const ExceptionHandler handler = installedHandler();
    if (!handler) {
        logException(error);
        return;
    }
    try {
        handler(error);
    } catch (...) {
        logException(std::current_exception());
    }
}

} // namespace Digbox
