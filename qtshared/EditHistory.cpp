// SPDX-License-Identifier: MIT
#include "qtshared/EditHistory.h"

#include <algorithm>
#include <utility>

namespace Digbox {

void EditHistory::changed(const QString& before)
{
    if (!std::exchange(m_userEdit, false)) {
        clear();
        return;
    }
    constexpr std::size_t maximumSteps = 1000;
    if (m_undo.size() == maximumSteps)
        m_undo.pop_front();
    m_undo.push_back(before);
    m_redo.clear();
}

namespace {

// One step from one list to the other: the text to show, with current kept for the way back.
std::optional<QString> take(std::deque<QString>& from, std::deque<QString>& to, const QString& current)
{
    if (from.empty())
        return std::nullopt;
    QString text = std::move(from.back());
    from.pop_back();
    to.push_back(current);
    return text;
}

} // namespace

std::optional<QString> EditHistory::undo(const QString& current)
{
    return take(m_undo, m_redo, current);
}

std::optional<QString> EditHistory::redo(const QString& current)
{
    return take(m_redo, m_undo, current);
}

void EditHistory::clear() noexcept
{
    m_undo.clear();
    m_redo.clear();
}

int caretAfterRestore(const QString& from, const QString& to) noexcept
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from[prefix] == to[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    return static_cast<int>(to.size() - suffix);
}

} // namespace Digbox
