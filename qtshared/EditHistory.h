// SPDX-License-Identifier: MIT
#pragma once

// The history that undo and redo walk in both fields. Each edit of the user's (a typed key, a
// paste, a drop, a cut, a commit) is one step, and undoing it brings back the text the field
// showed before it, repairs included: the field's own repairs of an edit belong to the edit.
// Qt's line edits keep a history of their own that a repair, a write by the program, clears.

#include <QtCore/QString>

#include <deque>
#include <optional>

namespace Digbox {

class EditHistory {
public:
    /// The field told that the change about to begin is the user's: Qt Quick's text input raises
    /// textEdited right before textChanged, and only for the user's edits; Qt's line edit is
    /// modified by them, and not by a write of the program's.
    void editedByUser() noexcept { m_userEdit = true; }
    /// A change of the text begins, not a step of undo or redo: before is the text the field
    /// showed until then. The user's edit is one step, and the steps that redo would have walked
    /// are gone; the program's write clears the history, as in every line edit. The oldest steps
    /// go beyond a thousand.
    void changed(const QString& before);
    /// The text to show for undo, or nothing when there is no step back; current is kept for redo.
    std::optional<QString> undo(const QString& current);
    /// The text to show for redo, or nothing when there is no step forward; current is kept for undo.
    std::optional<QString> redo(const QString& current);
    /// Forgets every step.
    void clear() noexcept;

    bool canUndo() const noexcept { return !m_undo.empty(); }
    bool canRedo() const noexcept { return !m_redo.empty(); }

private:
    std::deque<QString> m_undo;
    std::deque<QString> m_redo;
    bool m_userEdit = false;
};

/// Where the caret goes when undo or redo turns the text from into to: right after the stretch of
/// to that differs from from, as after the edit that is brought back.
int caretAfterRestore(const QString& from, const QString& to) noexcept;

} // namespace Digbox
