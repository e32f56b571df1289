// SPDX-License-Identifier: MIT
#include <Digbox/component/ExceptionHandler.h>

#include <QtTest/QTest>

#include <stdexcept>
#include <string>

using namespace Digbox;

class tst_ExceptionHandler : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetExceptionHandler({}); }

    void aHandlerMayReplaceItselfWhileItRuns()
    {
        // The handler's own state must outlive its call even when, from inside it (a modal loop,
        // say), another handler takes its place.
        std::string seen;
        const std::string state(64, 'x'); // large enough to live on the heap inside the handler
        SetExceptionHandler([state, &seen](std::exception_ptr) {
            SetExceptionHandler([&seen](std::exception_ptr) { seen += "second;"; });
            seen += state.substr(0, 5) + ";";
        });
        HandleException(std::make_exception_ptr(std::runtime_error("one")));
        HandleException(std::make_exception_ptr(std::runtime_error("two")));
        QCOMPARE(seen, "xxxxx;second;");
    }

    void anErrorOfTheHandlerGoesToTheLog()
    {
        SetExceptionHandler([](std::exception_ptr error) { std::rethrow_exception(error); });
        QTest::ignoreMessage(QtWarningMsg, "Unhandled error: passed on");
        HandleException(std::make_exception_ptr(std::runtime_error("passed on")));
    }
};

QTEST_APPLESS_MAIN(tst_ExceptionHandler)
#include "ExceptionHandler_test.moc"
