// SPDX-License-Identifier: MIT
#pragma once

// What the field's tests share: typing as a keyboard does, and catching the errors handed on.

#include <Digbox/component/ExceptionHandler.h>

#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

// Types text into a widget one key at a time, as a keyboard does: each character is a key press
// and release carrying that character, so Cyrillic letters arrive too (QTest::keyClicks only
// knows Latin-1). "\b" is the Backspace key, "<" the Home key.
inline void typeKeys(QWidget* widget, const QString& keys)
{
    for (QChar c : keys) {
        if (c == u'\b') {
            QTest::keyClick(widget, Qt::Key_Backspace);
        } else if (c == u'<') {
            QTest::keyClick(widget, Qt::Key_Home);
        } else {
            // Qt's codes for the printable ASCII keys are their upper-case characters.
            const auto key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
        }
    }
}

// Installs an exception handler that collects the messages of the errors handed to it.
inline void collectHandledErrors(QStringList& messages)
{
    messages.clear();
    Digbox::SetExceptionHandler([&messages](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            messages.push_back(e.what());
        }
    });
}
