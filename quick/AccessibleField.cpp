// SPDX-License-Identifier: MIT
#include "quick/AccessibleField.h"

#include <Digbox/quick/FieldRules.h>

#include "qtshared/TypedKeys.h"
#include "runtime/fieldrules.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleObject>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace Digbox {

namespace {

// The fields whose value is offered, with their rules.
QHash<const QObject*, QPointer<FieldRules>>& offered()
{
    static QHash<const QObject*, QPointer<FieldRules>> fields;
    return fields;
}

class AccessibleField : public QAccessibleObject,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface,
                        public QAccessibleValueInterface {
public:
    AccessibleField(QQuickItem* field, FieldRules* rules)
        : QAccessibleObject(field)
        , m_rules(rules)
    {
    }

    bool isValid() const override { return QAccessibleObject::isValid() && m_rules; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::TextInterface: return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface: return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ValueInterface: return static_cast<QAccessibleValueInterface*>(this);
        default: return nullptr;
        }
    }

    // Where Qt Quick places an item: under its nearest accessible ancestor, the window's content
    // standing for the window.
    QWindow* window() const override { return field()->window(); }
    QAccessibleInterface* parent() const override
    {
        QQuickWindow* window = field()->window();
        for (QQuickItem* above = field()->parentItem(); above; above = above->parentItem()) {
            if (window && above == window->contentItem())
                return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(above))
                return accessible;
        }
        return nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QRect rect() const override
    {
        const QQuickWindow* window = field()->window();
        if (!window)
            return {};
        const QRectF scene = field()->mapRectToScene(QRectF(0, 0, field()->width(), field()->height()));
        return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    // A spin button while stepping is on; a field offered for its units alone is a text field.
    QAccessible::Role role() const override
    {
        return m_rules->increment() > 0 ? QAccessible::SpinBox : QAccessible::EditableText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = field()->hasActiveFocus();
        state.invisible = !field()->isVisible();
        state.disabled = !field()->isEnabled();
        state.readOnly = readOnly();
        state.editable = !readOnly();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Value: return m_rules->prefix() + fieldText() + m_rules->suffix(); // with its units
        case QAccessible::Name: return attached("name");
        case QAccessible::Description: return attached("description");
        default: return {};
        }
    }
    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind == QAccessible::Value)
            writeText(withoutUnits(text, m_rules->prefix(), m_rules->suffix()));
    }

    // The value: the number the text reads as, without a repair (asking changes nothing); the
    // bounds while range control is on, else the widest numbers the field writes and reads back;
    // the step.
    QVariant currentValue() const override
    {
        const double value = m_rules->value();
        return std::isnan(value) ? QVariant() : QVariant(value);
    }
    void setCurrentValue(const QVariant& value) override
    {
        if (!readOnly())
            m_rules->setValue(value.toDouble());
    }
    QVariant maximumValue() const override { return range().high; }
    QVariant minimumValue() const override { return range().low; }
    QVariant minimumStepSize() const override { return rules::stepOf(m_rules->increment(), options()); }

    // The text, as Qt Quick's text input offers it.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        const int start = field()->property("selectionStart").toInt();
        const int end = field()->property("selectionEnd").toInt();
        const bool selected = selectionIndex == 0 && start != end;
        *startOffset = selected ? start : 0;
        *endOffset = selected ? end : 0;
    }
    int selectionCount() const override
    {
        return field()->property("selectionStart") != field()->property("selectionEnd") ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            QMetaObject::invokeMethod(field(), "deselect");
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            QMetaObject::invokeMethod(field(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
    }
    int cursorPosition() const override { return field()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { field()->setProperty("cursorPosition", position); }
    QString text(int startOffset, int endOffset) const override
    {
        return fieldText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(fieldText().size()); }
    QRect characterRect(int offset) const override
    {
        QRectF caret;
        QMetaObject::invokeMethod(field(), "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, offset));
        const QRectF next = offset < characterCount() ? [&] {
            QRectF after;
            QMetaObject::invokeMethod(field(), "positionToRectangle", Q_RETURN_ARG(QRectF, after), Q_ARG(int, offset + 1));
            return after;
        }() : caret;
        const QRectF local(caret.left(), caret.top(), std::max<qreal>(next.left() - caret.left(), 1), caret.height());
        const QQuickWindow* window = field()->window();
        const QRectF scene = field()->mapRectToScene(local);
        return window ? QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize()) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QQuickWindow* window = field()->window();
        if (!window)
            return -1;
        // The text input's query of the position at a point, which its QML method positionAt uses.
        const QPointF local = field()->mapFromScene(window->mapFromGlobal(point));
        QVariant position;
        QMetaObject::invokeMethod(field(), "inputMethodQuery", Q_RETURN_ARG(QVariant, position),
                                  Q_ARG(Qt::InputMethodQuery, Qt::ImCursorPosition), Q_ARG(QVariant, local));
        return position.isValid() ? position.toInt() : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        setCursorPosition(endIndex);
        setCursorPosition(startIndex);
    }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editing: a change like a paste, which the field then reads and repairs.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        writeText(QString(fieldText()).replace(startOffset, endOffset - startOffset, text));
    }

private:
    QQuickItem* field() const { return static_cast<QQuickItem*>(object()); }
    QString fieldText() const { return field()->property("text").toString(); }
    bool readOnly() const { return field()->property("readOnly").toBool(); }
    // Assistive technology may change the field only as a person may: never while it is read-only.
    void writeText(const QString& text)
    {
        if (!readOnly())
            field()->setProperty("text", text);
    }
    // The field's Accessible properties, named in the rules' context, which imports Qt Quick (the
    // field's own may not).
    QString attached(const char* name) const
    {
        QQmlContext* context = qmlContext(m_rules);
        return QQmlProperty(field(), QStringLiteral("Accessible.") + QLatin1String(name), context ? context : qmlContext(field()))
            .read()
            .toString();
    }
    rules::Options options() const { return {m_rules->intOnly(), m_rules->positiveOnly(), m_rules->notExp(), '.'}; }
    rules::ValueRange range() const
    {
        return rules::valueRange({m_rules->granControl(), m_rules->hGran(), m_rules->vGran()}, options());
    }

    QPointer<FieldRules> m_rules;
};

QAccessibleInterface* accessibleField(const QString& className, QObject* object)
{
    // Asked for the most derived class first, before Qt Quick's factory, installed earlier.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const auto found = offered().constFind(object);
    if (found == offered().constEnd() || !*found || (*found)->field() != object)
        return nullptr; // (a field gone, and another made where it was, is not the one offered)
    return new AccessibleField(static_cast<QQuickItem*>(object), *found);
}

void dropAccessibleInterface(QObject* field)
{
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

} // namespace

void OfferAccessibleValue(QQuickItem* field, FieldRules* rules)
{
    // Installed at the first offer, after Qt Quick's own factory: the later one is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleField);
        return true;
    }();
    (void)installed;
    if (!field)
        return;
    const bool offering = offered().value(field) != nullptr;
    offered().removeIf([](const auto& entry) { return !entry.value(); });
    if (rules)
        offered().insert(field, rules);
    else
        offered().remove(field);
    if (offering != (rules != nullptr))
        dropAccessibleInterface(field);
}

} // namespace Digbox
