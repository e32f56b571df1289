// SPDX-License-Identifier: MIT
#include "qtshared/EditHistory.h"

#include <utility>

namespace Digbox {

void EditHistory::rest(const FieldState& state)
{
    // The rest that follows a change is where its edit left the caret; any other move ends the run.
    if (!std::exchange(m_settling, false) && state.cursor != m_rest.cursor)
        m_run.reset();
    m_rest = state;
}

bool EditHistory::changed()
{
    const EditKind kind = std::exchange(m_nextKind, EditKind::Other);
    m_settling = true;
    if (m_inAction && std::exchange(m_actionStepped, true)) {
        m_redo.clear();
        return true; // a later change of the same action: part of its step
    }
    if (!std::exchange(m_userEdit, false) && !m_inAction) {
        clear();
        return false;
    }
    m_redo.clear();
    // The next part of the run under way: typed (or deleted) where the last part left the caret,
    // over no selection.
    if (kind != EditKind::Other && m_run == kind && !m_rest.hasSelection() && !m_undo.empty())
        return true;
    constexpr std::size_t maximumSteps = 1000;
    if (m_undo.size() == maximumSteps)
        m_undo.pop_front();
    m_undo.push_back(m_rest);
    m_run = kind == EditKind::Other ? std::nullopt : std::optional(kind);
    return true;
}

namespace {

// One step from one list to the other: the state to show, with current kept for the way back.
std::optional<FieldState> take(std::deque<FieldState>& from, std::deque<FieldState>& to, const FieldState& current)
{
    if (from.empty())
        return std::nullopt;
    FieldState state = std::move(from.back());
    from.pop_back();
    to.push_back(current);
    return state;
}

} // namespace

std::optional<FieldState> EditHistory::undo(const FieldState& current)
{
    m_run.reset();
    return take(m_undo, m_redo, current);
}

std::optional<FieldState> EditHistory::redo(const FieldState& current)
{
    m_run.reset();
    return take(m_redo, m_undo, current);
}

void EditHistory::clear() noexcept
{
    m_undo.clear();
    m_redo.clear();
    m_run.reset();
}

} // namespace Digbox
