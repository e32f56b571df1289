// SPDX-License-Identifier: MIT
#pragma once

// What a key event types, as the field's key hook sees it: shared by the Widgets and the Qt Quick
// fields, so that both hand the filter the same characters.

#include "runtime/encoding.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>

#include <optional>
#include <string>

namespace Digbox {

inline constexpr char backspaceKey = 8;
inline constexpr char enterKey = 13;

inline char toSingleByte(char32_t c)
{
    const int byte = UnicodeToCp1251(c);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

// The characters a key event types, or nothing when the key types none.
inline std::optional<std::u32string> typedCharacters(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const int key = event.key();
    if (key == Qt::Key_Backspace)
        return std::u32string(1, (modifiers & Qt::ControlModifier) ? U'\x7F' : char32_t(backspaceKey));
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return std::u32string(1, char32_t(enterKey));
    if (modifiers & Qt::ControlModifier) {
        // X11 delivers the control character itself, QtTest the plain letter: both mean the same.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return std::u32string(1, static_cast<char32_t>(key - Qt::Key_A + 1));
        return std::nullopt;
    }
    std::u32string characters;
    for (char32_t c : event.text().toUcs4()) {
        if (c < 0x20 || c == 0x7F)
            return std::nullopt; // Tab, Escape, Delete: keys, not characters
        characters += c;
    }
    if (characters.empty())
        return std::nullopt;
    return characters;
}

// Select all, copy, paste, cut, undo and redo: keys that every line edit understands. They are
// the edit's own business, never characters for KeyPress, whatever they arrive as.
inline bool isStandardEditingKey(const QKeyEvent& event)
{
    // Only with Ctrl could one of them type a character (its control code); the others are keys
    // already, and asking the platform's key bindings costs more than a plain keystroke's handling.
    if (!(event.modifiers() & Qt::ControlModifier))
        return false;
    for (const QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Paste,
                                                QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo}) {
        if (event.matches(key))
            return true;
    }
    return false;
}

inline bool isInsertable(char key)
{
    return static_cast<unsigned char>(key) >= 0x20 && key != 0x7F;
}

inline QChar unicodeOf(char key)
{
    return QChar(static_cast<char16_t>(Cp1251ToUnicode(static_cast<unsigned char>(key))));
}

// The text with one byte for each character, as the filter takes it.
inline std::string singleBytesOf(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text)
        bytes += toSingleByte(c.unicode());
    return bytes;
}

} // namespace Digbox
