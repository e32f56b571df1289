// SPDX-License-Identifier: MIT
#include <Digbox/component/Edit.h>

#include <Digbox/component/ExceptionHandler.h>
#include <Digbox/component/QtColor.h>

#include "component/TypedKeys.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace Digbox {

namespace {

// Windows' edit box is 121 pixels wide at creation; the height follows the font.
constexpr int defaultWidth = 121;

} // namespace

struct TEdit::Private {
    // The text and caret that an input method's commit has made so far, while it passes KeyPress.
    struct Committing {
        QString text;
        int caret;
    };

    TColor fontColor = clWindowText;
    std::optional<Committing> committing;
    bool writingText = false;
    int eventDepth = 0;
    std::vector<std::exception_ptr> heldErrors;
};

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
    , d(std::make_unique<Private>())
{
    resize(defaultWidth, sizeHint().height());
    connect(this, &QLineEdit::textChanged, this, &TEdit::onTextChanged);
}

TEdit::~TEdit() = default;

std::string TEdit::Text() const
{
    return text().toStdString();
}

void TEdit::SetText(std::string_view text)
{
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (value == QLineEdit::text())
        return;
    {
        // Qt announces the change from inside setText; we run the change handling ourselves,
        // below, so that its errors reach our caller instead of unwinding through Qt.
        const QScopedValueRollback writing(d->writingText, true);
        setText(value);
    }
    Change();
}

int TEdit::CaretPosition() const
{
    if (d->committing)
        return d->committing->caret;
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

TColor TEdit::FontColor() const
{
    return d->fontColor;
}

void TEdit::SetFontColor(TColor color)
{
    if (d->fontColor == color)
        return;
    d->fontColor = color;
    applyFontColor();
}

void TEdit::applyFontColor()
{
    QPalette p = palette();
    const QColor color = ToQColor(d->fontColor, QPalette());
    p.setColor(QPalette::Active, QPalette::Text, color);
    p.setColor(QPalette::Inactive, QPalette::Text, color);
    setPalette(p);
}

void TEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A system colour follows a change of the application's palette.
    if (event->type() == QEvent::ApplicationPaletteChange && isSystemColor(d->fontColor))
        applyFontColor();
}

void TEdit::KeyPress(char& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TEdit::Change()
{
    emit Changed();
    if (OnChange)
        OnChange(this);
}

std::string TEdit::textAsSingleBytes() const
{
    return singleBytesOf(d->committing ? d->committing->text : text());
}

bool TEdit::event(QEvent* event)
{
    bool handled = false;
    {
        const QScopedValueRollback depth(d->eventDepth, d->eventDepth + 1);
        handled = QLineEdit::event(event);
    }
    if (d->eventDepth == 0)
        deliverHeldErrors();
    return handled;
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() || isStandardEditingKey(*event)) {
        QLineEdit::keyPressEvent(event); // a read-only edit still selects, copies and moves the caret
        return;
    }
    const std::optional<std::u32string> typed = typedCharacters(*event);
    if (!typed) {
        if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
            event->ignore(); // types nothing; left to shortcuts and the window
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    for (char32_t c : *typed) {
        const char original = toSingleByte(c);
        char key = original;
        if (!runHeld([&] { KeyPress(key); }))
            return; // as an error ends the key's handler, it ends the keystroke
        if (key == 0)
            continue;
        // A key left as it was typed gets Qt's own handling of the event (copy for Ctrl+C,
        // undo grouping, overwrite mode); a replacement is inserted, or performed.
        if (key == original && typed->size() == 1) {
            QLineEdit::keyPressEvent(event);
        } else if (isInsertable(key)) {
            insert(QString(unicodeOf(key)));
        } else if (key == enterKey) {
            QKeyEvent enterEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QLineEdit::keyPressEvent(&enterEvent);
            event->setAccepted(enterEvent.isAccepted());
        } else {
            perform(key);
        }
    }
}

void TEdit::perform(char key)
{
    switch (key) {
    case backspaceKey:
        backspace();
        break;
    case 3:
        copy();
        break;
    case 22:
        paste();
        break;
    case 24:
        cut();
        break;
    case 26:
        undo();
        break;
    default:
        break; // other control codes do nothing in an edit
    }
}

void TEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        event->ignore(); // Qt's line edit would still take the commit
        return;
    }
    const QString committed = event->commitString();
    if (committed.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Each committed character goes through the key hook, one at a time, against the text as the
    // characters before it leave it: the commit replaces the selection, or the stretch it names.
    Private::Committing committing{text(), cursorPosition()};
    if (hasSelectedText()) {
        committing.caret = selectionStart();
        committing.text.remove(committing.caret, selectedText().size());
    } else if (event->replacementLength() > 0) {
        committing.caret = std::clamp(committing.caret + event->replacementStart(), 0,
                                      static_cast<int>(committing.text.size()));
        committing.text.remove(committing.caret, event->replacementLength());
    }
    QString filtered;
    for (char32_t c : committed.toUcs4()) {
        char key = toSingleByte(c);
        d->committing = committing;
        const bool passed = runHeld([&] { KeyPress(key); });
        d->committing.reset();
        if (!passed)
            break;
        if (isInsertable(key)) {
            filtered += unicodeOf(key);
            committing.text.insert(committing.caret++, unicodeOf(key));
        }
    }
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(filtered, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&replaced);
}

bool TEdit::runHeld(const std::function<void()>& work)
{
    // Outside our events nothing of Qt's handling is left to return to: the error goes on now,
    // not at the edit's next event.
    if (d->eventDepth == 0)
        return RunGuarded(work);
    try {
        work();
        return true;
    } catch (...) {
        d->heldErrors.push_back(std::current_exception());
        return false;
    }
}

void TEdit::onTextChanged()
{
    if (d->writingText)
        return; // SetText runs the change handling itself
    runHeld([this] { Change(); });
}

void TEdit::deliverHeldErrors()
{
    std::vector<std::exception_ptr> errors;
    errors.swap(d->heldErrors);
    for (const std::exception_ptr& error : errors)
        HandleException(error);
}

} // namespace Digbox
