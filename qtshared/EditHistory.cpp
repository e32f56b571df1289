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

std::optional<QString> EditHistory::undo(const QString& current)
{
    if (m_undo.empty())
        return std::nullopt;
    QString text = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(current);
    return text;
}

std::optional<QString> EditHistory::redo(const QString& current)
{
    if (m_redo.empty())
        return std::nullopt;
    QString text = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(current);
    return text;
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
