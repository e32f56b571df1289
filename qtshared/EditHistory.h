// SPDX-License-Identifier: MIT
#pragma once

// The history that undo and redo walk in both fields, kept as Qt's line edits keep theirs: a run
// of typing is one step, and so is a run of Backspace or of Delete; a caret moved or a selection
// made between two keys, a paste, a cut, a drop, a step or a repair at leave starts a new one.
// Undoing a step brings back the text, the caret and the selection as they were right before it,
// repairs included: the field's own repairs of an edit belong to the edit. Redo brings back the
// field as it stood when undo took the step back. Qt's line edits keep a history of their own that
// a repair, a write by the program, clears.

#include <QtCore/QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace Digbox {

/// What a field shows: its text, its caret, and the other end of its selection (the caret itself
/// when nothing is selected).
struct FieldState {
    QString text;
    int cursor = 0;
    int anchor = 0;

    bool hasSelection() const noexcept { return anchor != cursor; }
    bool operator==(const FieldState&) const = default;
};

/// What kind of edit of the user's a change is. Edits of one of the first three kinds that follow
/// each other, with the caret left where the last one put it, make one step.
enum class EditKind : std::uint8_t {
    Typing,          ///< characters typed, or committed by an input method
    DeletingBack,    ///< Backspace
    DeletingForward, ///< Delete
    Other,           ///< a paste, a cut, a drop, a step, a repair at leave: a step of its own
};

class EditHistory {
public:
    /// The change about to begin is the user's, of the kind last told by nextEditKind. Qt Quick's
    /// text input raises textEdited right before textChanged, and only for the user's edits; Qt's
    /// line edit is modified by them, and not by a write of the program's.
    void editedByUser() noexcept { m_userEdit = true; }
    /// The kind of the user's next edit: told as its key or event arrives, before Qt acts on it.
    /// The next change takes it; without one, it stands until another is told.
    void nextEditKind(EditKind kind) noexcept { m_nextKind = kind; }
    /// The user's action that was to change the text is over: a change from now on is the
    /// program's, unless told otherwise. (For edits that the field makes itself on the user's
    /// behalf, a step or a repair at leave, which may leave the text as it was.)
    void userActionEnded() noexcept
    {
        m_userEdit = false;
        m_inAction = false;
        m_nextKind = EditKind::Other;
    }
    /// An action of the user's that the field carries out itself begins (a step, a repair or a
    /// correction at leave): every change until userActionEnded is the user's, and together they
    /// are one step (a step from a text that a read repairs first writes twice).
    void userActionBegins() noexcept
    {
        m_userEdit = true;
        m_inAction = true;
        m_actionStepped = false;
        m_nextKind = EditKind::Other;
    }

    /// The field at rest, outside any change: after the change handling of an edit, and whenever
    /// the caret or the selection moves. A caret that leaves the place where the last edit put it
    /// ends the run of typing or deleting.
    void rest(const FieldState& state);
    /// A change of the text begins, not a step of undo or redo. The user's edit is a step (or the
    /// next part of the run under way), and the steps that redo would have walked are gone; the
    /// program's write clears the history, as in every line edit. The oldest steps go beyond a
    /// thousand. Returns whether the change is the user's.
    bool changed();
    /// The state to show for undo, or nothing when there is no step back; current is kept for redo.
    std::optional<FieldState> undo(const FieldState& current);
    /// The state to show for redo, or nothing when there is no step forward; current is kept for
    /// undo.
    std::optional<FieldState> redo(const FieldState& current);
    /// Forgets every step.
    void clear() noexcept;

    bool canUndo() const noexcept { return !m_undo.empty(); }
    bool canRedo() const noexcept { return !m_redo.empty(); }

private:
    std::deque<FieldState> m_undo;
    std::deque<FieldState> m_redo;
    FieldState m_rest;                 // the field as it stood when last at rest
    std::optional<EditKind> m_run;     // the kind of the run under way, while one is
    bool m_settling = false;           // a change began: its rest is where the run goes on from
    bool m_userEdit = false;
    bool m_inAction = false;      // between userActionBegins and userActionEnded
    bool m_actionStepped = false; // the action under way has made its step
    EditKind m_nextKind = EditKind::Other;
};

} // namespace Digbox
