// SPDX-License-Identifier: MIT
#pragma once

// What key and wheel events mean to the field: the characters a key types, as the key hook sees
// them, and the steps of the stepping keys and the wheel. Shared by the Widgets and the Qt Quick
// fields, so that both hear the same.

#include "qtshared/EditHistory.h"
#include "runtime/encoding.h"
#include "runtime/fieldrules.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QWheelEvent>

#include <optional>
#include <string>
#include <string_view>

namespace Digbox {

inline constexpr char backspaceKey = 8;
inline constexpr char enterKey = 13;

inline char toSingleByte(char32_t c)
{
    if (c == U'\u03BC')
        c = U'\u00B5'; // the Greek small mu, which keyboards type for micro, is the micro sign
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
    const QList<uint> text = event.text().toUcs4();
    std::u32string characters;
    for (char32_t c : text) {
        if (c >= 0x20 && c != 0x7F)
            characters += c;
        else if (text.size() == 1)
            return std::nullopt; // Tab, Escape, Delete: keys, not characters
        // A control character among others (an input method's "12\r") is no key of its own, and
        // nothing to insert: left out.
    }
    if (characters.empty())
        return std::nullopt;
    return characters;
}

// The kind of edit a key makes, as the history groups them (see EditHistory).
inline EditKind editKindOf(const QKeyEvent& event, const std::optional<std::u32string>& typed)
{
    // A cut takes the selection away as typing over it would: Qt's line edits make what is typed
    // next part of its step.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && event.matches(QKeySequence::Cut))
        return EditKind::Typing;
    if (!typed)
        return event.key() == Qt::Key_Delete && event.modifiers() == Qt::NoModifier ? EditKind::DeletingForward
                                                                                    : EditKind::Other;
    if (typed->size() == 1 && (typed->front() < 0x20 || typed->front() == 0x7F))
        return typed->front() == char32_t(backspaceKey) ? EditKind::DeletingBack : EditKind::Other;
    return EditKind::Typing;
}

// The keys that every line edit understands, never characters for the key hook, whatever they
// arrive as. Paste, undo and redo are the field's own (a paste is filtered as typing; undo walks
// the field's history); select all, copy and cut are left to the edit.
enum class EditingKey { None, Paste, Undo, Redo, Other };

inline EditingKey editingKeyOf(const QKeyEvent& event)
{
    // Shift+Insert pastes too. Otherwise only with Ctrl could one of them type a character (its
    // control code); asking the platform's key bindings costs more than a plain keystroke's handling.
    if (!(event.modifiers() & Qt::ControlModifier) && event.key() != Qt::Key_Insert)
        return EditingKey::None;
    if (event.matches(QKeySequence::Paste))
        return EditingKey::Paste;
    if (event.matches(QKeySequence::Undo))
        return EditingKey::Undo;
    if (event.matches(QKeySequence::Redo))
        return EditingKey::Redo;
    for (const QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut}) {
        if (event.matches(key))
            return EditingKey::Other;
    }
    return EditingKey::None;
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

inline bool isInsertable(char key)
{
    return static_cast<unsigned char>(key) >= 0x20 && key != 0x7F;
}

inline QChar unicodeOf(char key)
{
    return QChar(static_cast<char16_t>(Cp1251ToUnicode(static_cast<unsigned char>(key))));
}

// The steps a stepping key makes: Up and Down one, Page Up and Page Down ten, without modifiers
// (the keypad's aside); 0 for any other key.
inline int stepsOfKey(const QKeyEvent& event)
{
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    switch (event.key()) {
    case Qt::Key_Up: return 1;
    case Qt::Key_Down: return -1;
    case Qt::Key_PageUp: return 10;
    case Qt::Key_PageDown: return -10;
    default: return 0;
    }
}

// The steps of a wheel event: one for each whole notch it completes (a wheel with a finer
// resolution sends parts of one, which add up in pending, eighths of a degree, until they make a
// step), ten for each with Ctrl held, as Page Up and Page Down step.
inline int stepsOfWheel(const QWheelEvent& event, int& pending)
{
    pending += event.angleDelta().y();
    const int notches = pending / QWheelEvent::DefaultDeltasPerStep;
    pending -= notches * QWheelEvent::DefaultDeltasPerStep;
    return (event.modifiers() & Qt::ControlModifier) ? notches * 10 : notches;
}

// Where an insertion (a paste, a drop, an input method's commit) lands: the text without the
// stretch it replaces, and the caret there.
struct Insertion {
    QString text;
    int caret = 0;
};

// The characters of an insertion that the key filter lets through, each judged as if typed at the
// caret into the text as the ones before it left it: the separator mapping, the letter rule and
// the refused characters left out. filter(key, bytes, caret) returns the character to insert, 0
// to leave the key out, or nothing to stop there. The bytes grow as the insertion does, so a long
// paste costs time in proportion to its length.
template <typename Filter>
QString filteredInsertion(const QString& inserted, const Insertion& at, Filter filter)
{
    std::string bytes = singleBytesOf(at.text);
    std::size_t caret = static_cast<std::size_t>(at.caret);
    QString filtered;
    for (char32_t c : inserted.toUcs4()) {
        const std::optional<char> key = filter(toSingleByte(c), std::string_view(bytes), static_cast<int>(caret));
        if (!key)
            break;
        if (isInsertable(*key)) {
            filtered += unicodeOf(*key);
            bytes.insert(caret++, 1, *key);
        }
    }
    return filtered;
}

// A paste into a field that takes expressions, whose signs U+00D7, U+00F7 and U+2212 pass the
// filter as the keys "*", "/" and "-".
inline QString withAsciiOperators(QString pasted)
{
    return pasted.replace(u'\u00D7', u'*').replace(u'\u00F7', u'/').replace(u'\u2212', u'-');
}

// A paste without the units a field shows around its number: the prefix at its start and the
// suffix at its end, blanks aside, as a copy of the whole field's "12.5 mm" holds them.
// A unit that holds a character of a number (a digit, a sign, a separator) is left in place:
// taking it away could leave another number ("122" with the suffix "2").
inline QString withoutUnits(const QString& pasted, const QString& prefix, const QString& suffix)
{
    if (prefix.isEmpty() && suffix.isEmpty())
        return pasted;
    const auto apart = [](const QString& unit) {
        const QString bare = unit.trimmed();
        for (QChar c : bare) {
            if (c.isDigit() || c == u'-' || c == u'+' || c == u',' || c == u'.' || c == u'\u2212')
                return QString();
        }
        return bare;
    };
    QString number = pasted.trimmed();
    const QString before = apart(prefix);
    const QString after = apart(suffix);
    if (!before.isEmpty() && number.startsWith(before))
        number.remove(0, before.size());
    if (!after.isEmpty() && number.endsWith(after))
        number.chop(after.size());
    return number.trimmed();
}

// A paste read first as a number written in the locale (see rules::readPaste).
inline rules::PasteReading readPasteIn(const QString& pasted, const QLocale& locale, char separator)
{
    return rules::readPaste(pasted.toStdString(), {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString(),
                                                   locale.negativeSign().toStdString()},
                            separator);
}

} // namespace Digbox
