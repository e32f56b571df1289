// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/component/widgets_export.h>

#include <Digbox/runtime/color.h>

#include <QtWidgets/QLineEdit>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMenu;

namespace Digbox {

struct FieldState;

class TDigbox;

/// An event handler that takes the sender.
using TNotifyEvent = std::function<void(QObject* sender)>;
/// A key handler: the typed character by reference, as a code page 1251 byte; 0 swallows it.
using TKeyPressEvent = std::function<void(QObject* sender, char& key)>;

/// A single-line edit with two hooks that a subclass overrides: KeyPress, called for every typed
/// character before it is inserted, and Change, called after every change of the text.
///
/// Typed characters reach KeyPress one at a time as code page 1251 bytes: letters as themselves,
/// the Cyrillic А to я as 192 to 255, a character the code page lacks as "?", Backspace as 8, Enter
/// as 13, Ctrl with any other letter as its control code (Ctrl+B is 2). Keys that type no
/// character (arrows, Home, End, Delete, Tab, Escape, anything with Alt or Meta) are not its
/// business, and neither are the standard editing keys (select all, copy, paste, cut, undo and
/// redo: Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z and Ctrl+Shift+Z here), which do what they do in
/// every line edit. What KeyPress leaves in the key is what the edit then does: nothing for 0, the
/// edit's own action for a control code (8 deletes backwards, 3 copies, 22 pastes, 24 cuts, 26
/// undoes), else the character is inserted. An insertion of several characters (a key event that
/// carries several, an input method's commit, a paste, a drop, the middle button's paste of the
/// selection) passes them one at a time, each seeing the text as the ones before it left it, with
/// no change handling in between, and inserts what passed as one edit. A character swallowed by
/// KeyPress raises QLineEdit::inputRejected: once for a key of one character, and once for an
/// insertion that lost any.
///
/// A read-only edit is changed only by the program: nothing typed, committed, pasted, dropped or
/// undone reaches its text, and KeyPress is not called.
///
/// Change runs after every change: typed, pasted, dropped, undone from the context menu, or
/// written by program. A write through SetText runs it before SetText returns, in our own frames,
/// so its errors reach the writer. A change that Qt makes runs it inside Qt's frames; an error
/// there is held until Qt's handling of the event has returned and then handed to
/// HandleException. So is an error of KeyPress, which also drops the key and the characters
/// typed with it. No error of either hook, or of the owner's handlers they call, ever unwinds
/// through Qt.
///
/// SetText and the inherited setText() write the text alike and run the same change handling.
/// They differ only in where an error of that handling goes: SetText is ours and throws it to its
/// caller; setText() is QLineEdit's, whose frames no error may cross, so it hands the error to
/// HandleException. A program that wants to see the error writes through SetText.
///
/// Which notice of a change to follow: Changed (or OnChange), not QLineEdit::textChanged. A change
/// that the change handling itself answers with another write (a subclass that repairs the text)
/// runs nested inside Qt's announcement of the first one, so a slot connected to textChanged after
/// the edit's own connection hears the later text first and the earlier one last, and is left
/// holding a text the edit has already replaced. Changed is raised by the change handling, after
/// the nested one has run: at each raise, text() is the edit's text.
class DIGBOX_WIDGETS_EXPORT TEdit : public QLineEdit {
    Q_OBJECT

public:
    /// An empty edit, 121 pixels wide.
    explicit TEdit(QWidget* parent = nullptr);
    ~TEdit() override;

    /// The text, as UTF-8.
    std::string Text() const;
    /// Replaces the text when it differs from the current one, then runs Change before returning.
    /// Whatever Change throws reaches the caller.
    void SetText(std::string_view text);

    /// How many characters lie before the caret, or before the selection when there is one. While
    /// an input method's characters pass KeyPress, the caret of the text as they leave it.
    int CaretPosition() const;

    /// The colour of the text; system colours follow the palette. Starts as clWindowText.
    TColor FontColor() const;
    /// Sets the colour of the text; writing the colour it already has changes nothing.
    void SetFontColor(TColor color);

    /// @name Undo and paste
    /// The edit keeps its own history, grouped as in Qt's line edit: a run of typing (or of
    /// committed characters) is one step, as is a run of Backspace or of Delete; a paste, a drop, a
    /// cut, a step of the number, a repair as the field is left, and every edit after the caret
    /// moved or a selection was made start a new one. Undoing a step brings back the text, the
    /// caret and the selection as they were before it, with whatever the change handling then
    /// wrote included; redo brings back the edit as undo found it. A write by the program
    /// (SetText, setText()) clears the history, as in every line edit. The keys (Ctrl+Z,
    /// Ctrl+Shift+Z or Ctrl+Y, and the control code 26), the context menu and these members walk
    /// it; they hide QLineEdit's of the same names, whose history such writes cut short, so call
    /// them through a TEdit, not through a QLineEdit pointer.
    ///@{

    /// Whether undo() has a step to take back.
    bool isUndoAvailable() const;
    /// Whether redo() has a step to take again.
    bool isRedoAvailable() const;
    /// The context menu of Qt's line edit, in Qt's words, whose Undo, Redo and Paste are the
    /// edit's own (undo(), redo(), paste()). The caller owns it.
    QMenu* createStandardContextMenu();
    ///@}

    /// The owner's key handler, called by the base KeyPress for each typed character.
    TKeyPressEvent OnKeyPress;
    /// The owner's change handler, called by the base Change after every change of the text.
    TNotifyEvent OnChange;

public Q_SLOTS:
    /// Brings back the text shown before the last edit of the user's; nothing for a read-only edit.
    void undo();
    /// Takes the edit that undo() took back again; nothing for a read-only edit.
    void redo();
    /// Pastes the clipboard's text as if its characters were typed: each passes KeyPress against
    /// the text as the ones before it left it, and what passes replaces the selection, one edit.
    void paste();

Q_SIGNALS:
    /// The edit's own notice of a change, raised by Change right before the owner's OnChange, so a
    /// slot and the handler see the same state. A slot may read and write the edit, but must not
    /// delete it with delete, as with any sender that Qt is still calling. deleteLater() does it
    /// safely: the edit is never deleted while its own handling runs (a slot's modal loop
    /// included), and a deletion asked for meanwhile happens once that handling has returned.
    void Changed();

protected:
    /// Called for each typed character before insertion. The base passes it to OnKeyPress.
    virtual void KeyPress(char& key);
    /// Called after every change of the text. The base raises Changed, then OnChange.
    virtual void Change();

    /// Runs work that Qt started (an event, a slot, a request of assistive technology), where no
    /// error may unwind. An error it raises during Qt's handling of one of the edit's events is
    /// held and handed to HandleException once that handling is over; otherwise it is handed on
    /// before runHeld returns. Returns false when work raised.
    bool runHeld(const std::function<void()>& work);

    /// The text with one byte for each character, so that positions match CaretPosition: code
    /// page 1251 where the code page has the character, "?" where it has not. While an input
    /// method's characters pass KeyPress, the text as the ones before have left it.
    std::string textAsSingleBytes() const;

    /// The text as textAsSingleBytes gives it, without a copy: valid until the text changes.
    DIGBOX_WIDGETS_NO_EXPORT std::string_view singleBytes() const;

    /// Qt's handling of the event, after which the errors held during it are handed on.
    bool event(QEvent* event) override;
    /// Passes each character a key types through KeyPress.
    void keyPressEvent(QKeyEvent* event) override;
    /// Passes each character an input method commits through KeyPress.
    void inputMethodEvent(QInputMethodEvent* event) override;
    /// Keeps a system font colour in step with the application's palette.
    void changeEvent(QEvent* event) override;
    /// Passes the dropped text's characters through KeyPress, as a paste.
    void dropEvent(QDropEvent* event) override;
    /// Pastes the selection with the middle button, where the platform has one, as a paste.
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// Shows createStandardContextMenu().
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TDigbox;
    // What a paste or a drop becomes before its characters pass KeyPress, or nothing to refuse it
    // whole: set by TDigbox, which reads a number in its locale's form. A text taken whole is
    // refused whole when KeyPress swallows any of its characters.
    struct ReadInsertion {
        QString text;
        bool whole = false;
    };
    using InsertionReader = std::function<std::optional<ReadInsertion>(const QString& inserted)>;
    DIGBOX_WIDGETS_NO_EXPORT void setInsertionReader(InsertionReader reader);

    DIGBOX_WIDGETS_NO_EXPORT void onTextChanged();
    DIGBOX_WIDGETS_NO_EXPORT bool enterChange(); // true for a change on its own, not inside another
    DIGBOX_WIDGETS_NO_EXPORT void leaveChange(bool outermost);
    DIGBOX_WIDGETS_NO_EXPORT void restore(const std::optional<FieldState>& shown);
    // An edit the field makes for the user (a step, a repair as the field is left): a step of the
    // history, not the program's write that would clear it.
    DIGBOX_WIDGETS_NO_EXPORT void editForUser(const std::function<void()>& edit);
    // Whether the change being handled is the user's edit (typed, pasted, undone, stepped), not a
    // write of the program's.
    DIGBOX_WIDGETS_NO_EXPORT bool changeIsUsers() const;
    DIGBOX_WIDGETS_NO_EXPORT void pasteFrom(int mode);
    DIGBOX_WIDGETS_NO_EXPORT void insertFiltered(const QString& inserted);
    // What passes of an insertion; pasted: a paste or a drop, which the insertion reader sees
    // first, else an input method's commit. Nothing when KeyPress let the edit be deleted.
    DIGBOX_WIDGETS_NO_EXPORT std::optional<QString> filterInsertion(const QString& inserted, const QString& into,
                                                                    int caret, bool pasted);

    DIGBOX_WIDGETS_NO_EXPORT void perform(char key); // the edit's action for a control code
    DIGBOX_WIDGETS_NO_EXPORT void applyFontColor();

    struct Private;
    const std::unique_ptr<Private> d;
};

} // namespace Digbox
