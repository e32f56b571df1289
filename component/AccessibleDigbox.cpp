// SPDX-License-Identifier: MIT
#include "component/AccessibleDigbox.h"

#include <Digbox/component/Digbox.h>

#include <Digbox/runtime/numbertext.h>
#include "qtshared/TypedKeys.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace Digbox {

class AccessibleDigbox : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface,
                         public QAccessibleValueInterface {
public:
    explicit AccessibleDigbox(TDigbox* field)
        // A spin button to assistive technology while stepping is on; a field offered for its units
        // alone is a text field.
        : QAccessibleWidget(field, field->Increment() > 0 ? QAccessible::SpinBox : QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::TextInterface: return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface: return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ValueInterface: return static_cast<QAccessibleValueInterface*>(this);
        default: return QAccessibleWidget::interface_cast(type);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // The value as read out: the number with its units.
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? field()->prefix() + field()->text() + field()->suffix() : QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        changeFromOutside([&] { field()->SetText(withoutUnits(text, field()->prefix(), field()->suffix()).toStdString()); });
    }

    // The value: the number the text reads as, without the repair a read of Numb makes (asking
    // must change nothing), and nothing for a text no read turns into a number; the bounds while
    // range control is on, else the widest numbers the field can write and read back; the step.
    QVariant currentValue() const override
    {
        const Variant value = field()->currentNumb();
        return value.isEmpty() ? QVariant() : QVariant(VarToFloat(value));
    }
    void setCurrentValue(const QVariant& value) override
    {
        changeFromOutside([&] { field()->SetNumb(Variant(value.toDouble())); });
    }
    QVariant maximumValue() const override { return range().high; }
    QVariant minimumValue() const override { return range().low; }
    QVariant minimumStepSize() const override { return rules::stepOf(field()->Increment(), options()); }

    // The text, as Qt's line edit offers it.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return field()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    QRect characterRect(int offset) const override
    {
        // Measured from the caret, which Qt places where the text is scrolled to.
        const QString text = field()->text();
        const QFontMetrics metrics = field()->fontMetrics();
        const QRect caret = field()->cursorRect();
        const int x = caret.center().x() + metrics.horizontalAdvance(text.left(offset)) -
                      metrics.horizontalAdvance(text.left(field()->cursorPosition()));
        const QRect local(x, caret.top(), metrics.horizontalAdvance(text.mid(offset, 1)), caret.height());
        return QRect(field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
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
        const QString changed = QString(field()->text()).replace(startOffset, endOffset - startOffset, text);
        changeFromOutside([&] { field()->SetText(changed.toStdString()); });
    }

private:
    rules::Options options() const { return OptionsOf(*field()); }
    rules::ValueRange range() const
    {
        return rules::valueRange({field()->GranControl(), field()->HGran(), field()->VGran()}, options());
    }

    TDigbox* field() const { return static_cast<TDigbox*>(widget()); }

    // Runs a change asked for by assistive technology, which may change the field only as a
    // person may: never while it is read-only. It comes through Qt's frames, so an error of the
    // change handling goes to the exception handler instead of unwinding.
    void changeFromOutside(const std::function<void()>& work) const
    {
        if (!field()->isReadOnly())
            field()->runHeld(work);
    }
};

void InstallAccessibleDigboxFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            auto* field = qobject_cast<TDigbox*>(object);
            if (className == QLatin1String(TDigbox::staticMetaObject.className()) && field &&
                (field->Increment() > 0 || !field->prefix().isEmpty() || !field->suffix().isEmpty()))
                return new AccessibleDigbox(field);
            return nullptr; // Qt's own interface of a line edit
        });
        return true;
    }();
    (void)installed;
}

void ResetAccessibleInterface(QWidget* widget)
{
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

} // namespace Digbox
