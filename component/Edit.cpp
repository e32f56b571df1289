// SPDX-License-Identifier: MIT
#include <Digbox/component/Edit.h>

#include <Digbox/component/ExceptionHandler.h>
#include <Digbox/component/QtColor.h>

#include "qtshared/EditHistory.h"
#include "qtshared/PostponedDeletion.h"
#include "qtshared/TypedKeys.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QStyleHints>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace Digbox {

namespace {

// Windows' edit box is 121 pixels wide at creation; the height follows the font.
constexpr int defaultWidth = 121;

// The text of a context menu's entry as Qt's line edit words it, with its key where the platform
// shows keys in menus.
QString menuText(const char* text, QKeySequence::StandardKey key)
{
    QString entry = QLineEdit::tr(text);
    const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
    if (!QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
        QGuiApplication::styleHints()->showShortcutsInContextMenus() && !keys.isEmpty())
        entry += u'\t' + keys;
    return entry;
}

// Where an insertion into the edit lands: the text without the selection, which it replaces, and
// the caret there.
Insertion insertionOf(const QLineEdit& edit)
{
    Insertion at{edit.text(), edit.cursorPosition()};
    if (edit.hasSelectedText()) {
        at.caret = edit.selectionStart();
        at.text.remove(at.caret, edit.selectedText().size());
    }
    return at;
}

// The edit's text, caret and selection.
FieldState stateOf(const QLineEdit& edit)
{
    const int cursor = edit.cursorPosition();
    int anchor = cursor;
    if (edit.hasSelectedText())
        anchor = cursor == edit.selectionStart() ? edit.selectionEnd() : edit.selectionStart();
    return {edit.text(), cursor, anchor};
}

// Hands the errors held during an event to the exception handler, which may delete the edit
// (with deleteLater() and a loop of its own): they are taken out of it first.
void deliverHeldErrors(std::vector<std::exception_ptr>& held)
{
    std::vector<std::exception_ptr> errors;
    errors.swap(held);
    for (const std::exception_ptr& error : errors)
        HandleException(error);
}

QAction* addMenuEntry(QMenu& menu, const char* text, QKeySequence::StandardKey key, const char* icon, bool enabled)
{
    QAction* action = menu.addAction(menuText(text, key));
    action->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    action->setEnabled(enabled);
    return action;
}

} // namespace

struct TEdit::Private {
    // The text and caret that an insertion (an input method's commit, a paste, a drop) has made so
    // far, while its characters pass KeyPress.
    struct Committing {
        std::string_view bytes;
        int caret;
    };

    TColor fontColor = clWindowText;
    std::optional<Committing> committing;
    mutable std::string bytes; // the text as single bytes, for textAsSingleBytes
    bool writingText = false;
    int eventDepth = 0;
    PostponedDeletion deletion; // never under a frame of the edit's own
    // Shared with the frames of event(), which hand the errors on even when the event deleted the
    // edit (deleteLater() is delivered as an event).
    std::shared_ptr<std::vector<std::exception_ptr>> heldErrors = std::make_shared<std::vector<std::exception_ptr>>();

    // A frame of the edit's own code (see PostponedDeletion).
    struct Running : PostponedDeletion::Frame {
        explicit Running(TEdit* edit) : Frame(edit, edit->d->deletion) {}
    };

    InsertionReader readInsertion;

    EditHistory history;
    int changeDepth = 0;   // change handlings under way; a change inside one belongs to it
    bool usersChange = false; // the change under way is the user's edit, not the program's write
    bool restoring = false; // undo or redo writes the text
};

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
    , d(std::make_unique<Private>())
{
    resize(defaultWidth, sizeHint().height());
    connect(this, &QLineEdit::textChanged, this, &TEdit::onTextChanged);
    // The caret and the selection at rest, which undo brings back and which end a run of typing.
    const auto moved = [this] {
        if (d->changeDepth == 0 && !d->writingText) // SetText's change handling is still to come
            d->history.rest(stateOf(*this));
    };
    connect(this, &QLineEdit::cursorPositionChanged, this, moved);
    connect(this, &QLineEdit::selectionChanged, this, moved);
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
    const Private::Running running(this);
    {
        // Qt announces the change from inside setText; we run the change handling ourselves,
        // below, so that its errors reach our caller instead of unwinding through Qt.
        const QScopedValueRollback writing(d->writingText, true);
        setText(value);
    }
    const bool outermost = enterChange();
    // The owner's handlers run in Change: one that lets a pending deletion of the edit happen (a
    // modal loop) leaves nothing here to settle.
    const QPointer<TEdit> alive(this);
    const auto leave = qScopeGuard([this, outermost, &alive] {
        if (alive)
            leaveChange(outermost);
    });
    Change();
}

bool TEdit::enterChange()
{
    // A change inside another's handling (a repair, a handler's write) is part of that one. On its
    // own, a change is the user's edit, one step of the history, or else the program's write,
    // after which there is nothing to undo, as in every line edit.
    const bool outermost = d->changeDepth++ == 0;
    if (outermost)
        d->usersChange = d->restoring || d->history.changed();
    return outermost;
}

void TEdit::leaveChange(bool outermost)
{
    --d->changeDepth;
    if (outermost)
        d->history.rest(stateOf(*this));
}

bool TEdit::changeIsUsers() const
{
    return d->changeDepth > 0 && d->usersChange;
}

bool TEdit::isUndoAvailable() const
{
    return d->history.canUndo();
}

bool TEdit::isRedoAvailable() const
{
    return d->history.canRedo();
}

void TEdit::undo()
{
    const Private::Running running(this);
    if (!isReadOnly())
        restore(d->history.undo(stateOf(*this)));
}

void TEdit::redo()
{
    const Private::Running running(this);
    if (!isReadOnly())
        restore(d->history.redo(stateOf(*this)));
}

void TEdit::restore(const std::optional<FieldState>& shown)
{
    if (!shown)
        return;
    const QPointer<TEdit> alive(this);
    {
        // A step of the history, not the program's write: the history stays. The change handling
        // runs as for any change that Qt makes.
        d->restoring = true;
        const auto restored = qScopeGuard([&] {
            if (alive)
                d->restoring = false;
        });
        setText(shown->text);
    }
    // The caret and the selection as they were, unless the change handling wrote another text.
    if (alive && text() == shown->text)
        setCursorPosition(shown->anchor);
    if (alive && text() == shown->text)
        cursorForward(true, shown->cursor - shown->anchor);
}

void TEdit::editForUser(const std::function<void()>& edit)
{
    d->history.userActionBegins();
    const QPointer<TEdit> alive(this);
    const auto ended = qScopeGuard([&] {
        if (alive)
            d->history.userActionEnded();
    });
    edit();
}

void TEdit::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void TEdit::pasteFrom(int mode)
{
    const Private::Running running(this);
    if (isReadOnly())
        return;
    insertFiltered(QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode)));
}

void TEdit::insertFiltered(const QString& inserted)
{
    const Insertion at = insertionOf(*this);
    const std::optional<QString> filtered = filterInsertion(inserted, at.text, at.caret, true);
    if (filtered && !filtered->isEmpty())
        insert(*filtered); // one edit, over the selection
}

void TEdit::setInsertionReader(InsertionReader reader)
{
    d->readInsertion = std::move(reader);
}

std::optional<QString> TEdit::filterInsertion(const QString& inserted, const QString& into, int at, bool pasted)
{
    ReadInsertion read{inserted, false};
    if (pasted && d->readInsertion) {
        std::optional<ReadInsertion> reading = d->readInsertion(inserted);
        if (!reading) {
            emit inputRejected(); // refused whole
            return QString();
        }
        read = *std::move(reading);
    }
    const QPointer<TEdit> alive(this);
    bool refused = false;
    bool cut = false;
    QString filtered = filteredInsertion(read.text, Insertion{into, at}, [&](char key, std::string_view bytes, int caret) -> std::optional<char> {
        d->committing = Private::Committing{bytes, caret};
        const bool passed = runHeld([&] { KeyPress(key); });
        if (!alive)
            return std::nullopt; // the key handler let the edit be deleted: nothing is inserted
        d->committing.reset();
        refused = refused || (passed && key == 0);
        cut = cut || !passed; // an error ends the insertion where it stands
        return passed ? std::optional<char>(key) : std::nullopt;
    });
    if (!alive)
        return std::nullopt;
    if ((refused || cut) && read.whole)
        filtered.clear(); // a number taken whole: without a part of it, it would be another number
    if (refused)
        emit inputRejected(); // as for a refused keystroke
    if (!alive)
        return std::nullopt;
    return filtered;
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
    const QPointer<TEdit> alive(this);
    emit Changed();
    if (alive && OnChange)
        OnChange(this);
}

std::string TEdit::textAsSingleBytes() const
{
    return std::string(singleBytes());
}

std::string_view TEdit::singleBytes() const
{
    if (d->committing)
        return d->committing->bytes;
    d->bytes = singleBytesOf(text());
    return d->bytes;
}

bool TEdit::event(QEvent* event)
{
    if (d->deletion.take(event, this))
        return true; // kept back, or the edit is gone
    // DeferredDelete deletes the edit, and so may a parent deleted meanwhile: nothing of it is
    // touched then, and the errors held so far are handed on at once.
    const QPointer<TEdit> alive(this);
    const std::shared_ptr<std::vector<std::exception_ptr>> held = d->heldErrors;
    // The exception handler runs inside the frame too: a message box of its own would otherwise
    // delete the edit in the middle of whatever sent this event.
    const Private::Running running(this);
    ++d->eventDepth;
    bool handled = false;
    {
        const auto leave = qScopeGuard([&] {
            if (alive)
                --d->eventDepth;
        });
        handled = QLineEdit::event(event);
    }
    if (!alive || d->eventDepth == 0)
        deliverHeldErrors(*held);
    return handled;
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    const QPointer<TEdit> alive(this);
    const std::optional<std::u32string> typed = typedCharacters(*event);
    d->history.nextEditKind(editKindOf(*event, typed));
    const auto ended = qScopeGuard([&] {
        if (alive)
            d->history.nextEditKind(EditKind::Other);
    });
    const EditingKey editing = editingKeyOf(*event);
    if (isReadOnly() || editing == EditingKey::Other) {
        QLineEdit::keyPressEvent(event); // a read-only edit still selects, copies and moves the caret
        return;
    }
    if (editing != EditingKey::None) {
        event->accept();
        if (editing == EditingKey::Paste)
            paste();
        else if (editing == EditingKey::Undo)
            undo();
        else
            redo();
        return;
    }
    if (!typed) {
        if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
            event->ignore(); // types nothing; left to shortcuts and the window
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (typed->size() > 1) {
        // Several characters at once (an input method, an on-screen keyboard): each judged against
        // the text as the ones before left it, and inserted as one edit, as a commit is.
        const Insertion at = insertionOf(*this);
        const std::optional<QString> filtered =
            filterInsertion(QString::fromUcs4(typed->data(), static_cast<qsizetype>(typed->size())), at.text, at.caret, false);
        if (filtered && !filtered->isEmpty())
            insert(*filtered);
        return;
    }
    const char original = toSingleByte(typed->front());
    char key = original;
    if (!runHeld([&] { KeyPress(key); }) || !alive)
        return; // as an error ends the key's handler, it ends the keystroke
    if (key == 0) {
        emit inputRejected(); // as a line edit tells of a key its validator refused
        return;
    }
    // A key left as it was typed gets Qt's own handling of the event (copy for Ctrl+C, overwrite
    // mode), unless the event carries control characters beside it; a replacement is inserted, or
    // performed.
    if (key == original && event->text().size() <= 1) {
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
    // The commit replaces the selection, or the stretch it names.
    Insertion at = insertionOf(*this);
    if (!hasSelectedText() && event->replacementLength() > 0) {
        at.caret = std::clamp(at.caret + event->replacementStart(), 0, static_cast<int>(at.text.size()));
        at.text.remove(at.caret, event->replacementLength());
    }
    const std::optional<QString> filtered = filterInsertion(committed, at.text, at.caret, false);
    if (!filtered)
        return; // the key handler let the edit be deleted
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(*filtered, event->replacementStart(), event->replacementLength());
    d->history.nextEditKind(EditKind::Typing);
    const QPointer<TEdit> alive(this);
    const auto ended = qScopeGuard([&] {
        if (alive)
            d->history.nextEditKind(EditKind::Other);
    });
    QLineEdit::inputMethodEvent(&replaced);
}

void TEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* dropped = event->mimeData();
    if (isReadOnly() || !dropped->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Filtered as if typed where it lands; Qt's line edit then drops what passed, as one edit.
    const std::optional<QString> filtered =
        filterInsertion(dropped->text(), text(), cursorPositionAt(event->position().toPoint()), true);
    if (!filtered || filtered->isEmpty()) {
        event->ignore(); // nothing passed, or the key handler let the edit be deleted
        return;
    }
    QMimeData passed;
    passed.setText(*filtered);
    QDropEvent drop(event->position(), event->possibleActions(), &passed, event->buttons(), event->modifiers());
    drop.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

void TEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection where the platform has one: filtered as any paste.
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* TEdit::createStandardContextMenu()
{
    // Qt's line edit's menu, with this edit's undo, redo and paste.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool editable = !isReadOnly();
    const bool shown = echoMode() == QLineEdit::Normal;
    const bool selected = hasSelectedText();
    connect(addMenuEntry(*menu, "&Undo", QKeySequence::Undo, "edit-undo", editable && isUndoAvailable()),
            &QAction::triggered, this, &TEdit::undo);
    connect(addMenuEntry(*menu, "&Redo", QKeySequence::Redo, "edit-redo", editable && isRedoAvailable()),
            &QAction::triggered, this, &TEdit::redo);
    menu->addSeparator();
    connect(addMenuEntry(*menu, "Cu&t", QKeySequence::Cut, "edit-cut", editable && selected && shown),
            &QAction::triggered, this, &QLineEdit::cut);
    connect(addMenuEntry(*menu, "&Copy", QKeySequence::Copy, "edit-copy", selected && shown),
            &QAction::triggered, this, &QLineEdit::copy);
    const bool pastable = editable && !QGuiApplication::clipboard()->text().isEmpty();
    connect(addMenuEntry(*menu, "&Paste", QKeySequence::Paste, "edit-paste", pastable),
            &QAction::triggered, this, &TEdit::paste);
    QAction* remove = menu->addAction(QLineEdit::tr("Delete"));
    remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    remove->setEnabled(editable && selected);
    connect(remove, &QAction::triggered, this, [this] { del(); });
    menu->addSeparator();
    const bool everything = selectedText().size() == text().size();
    connect(addMenuEntry(*menu, "Select All", QKeySequence::SelectAll, "edit-select-all",
                         !text().isEmpty() && !everything),
            &QAction::triggered, this, &QLineEdit::selectAll);
    return menu;
}

bool TEdit::runHeld(const std::function<void()>& work)
{
    // Outside our events nothing of Qt's handling is left to return to: the error goes on now,
    // not at the edit's next event.
    if (d->eventDepth == 0)
        return RunGuarded(work);
    const std::shared_ptr<std::vector<std::exception_ptr>> held = d->heldErrors; // outlives the edit
    try {
        work();
        return true;
    } catch (...) {
        held->push_back(std::current_exception());
        return false;
    }
}

void TEdit::onTextChanged()
{
    if (d->writingText)
        return; // SetText runs the change handling itself
    // The user's edits leave Qt's line edit modified; a write by the program (setText) does not.
    if (isModified())
        d->history.editedByUser();
    const Private::Running running(this);
    const bool outermost = enterChange();
    const QPointer<TEdit> alive(this);
    runHeld([this] { Change(); }); // holds every error
    if (alive)
        leaveChange(outermost);
}


} // namespace Digbox
