// SPDX-License-Identifier: MIT
#include <Digbox/quick/FieldRules.h>

#include "quick/AccessibleField.h"

#include "qtshared/EditHistory.h"
#include "qtshared/FieldTranslation.h"
#include "qtshared/PostponedDeletion.h"
#include "qtshared/TypedKeys.h"
#include "runtime/fieldrules.h"

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QAccessible>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlProperty>
#include <QtQml/QQmlInfo>
#include <QtQuick/QQuickItem>

#include <cmath>
#include <limits>
#include <optional>

namespace Digbox {

namespace {

template <typename T>
bool assign(T& setting, T value)
{
    if (setting == value)
        return false;
    setting = value;
    return true;
}

// Whether JavaScript called us: an error made now has the caller's frames on its stack below the
// one of its own evaluation. (Only a failed read or write asks, so the evaluation costs little.)
bool calledFromJavaScript(QJSEngine& engine)
{
    return engine.evaluate(QStringLiteral("new Error().stack")).toString().contains(u'\n');
}

char separatorOf(const QLocale& locale)
{
    return DecimalSeparatorFromSetting(locale.decimalPoint().toStdString());
}

// The text field's properties and its change signal, looked up once for every field of a kind:
// TextField and TextInput have them from the one class that declares them.
struct TextInputMeta {
    const QMetaObject* owner = nullptr;
    QMetaProperty text, readOnly, selectionStart, selectionEnd, cursorPosition, inputMethodHints;
    QMetaMethod textChanged, textEdited;
    QMetaMethod moveCursorSelection; // moveCursorSelection(int), by characters
};

std::optional<TextInputMeta> textInputMetaOf(const QObject* field)
{
    static TextInputMeta last;
    for (const QMetaObject* kind = field->metaObject(); kind; kind = kind->superClass()) {
        if (kind == last.owner)
            return last;
    }
    const QMetaObject* kind = field->metaObject();
    const int text = kind->indexOfProperty("text");
    if (text < 0)
        return std::nullopt;
    TextInputMeta meta;
    meta.owner = kind->property(text).enclosingMetaObject();
    const auto property = [&](const char* name) { return meta.owner->property(meta.owner->indexOfProperty(name)); };
    meta.text = property("text");
    meta.readOnly = property("readOnly");
    meta.selectionStart = property("selectionStart");
    meta.selectionEnd = property("selectionEnd");
    meta.cursorPosition = property("cursorPosition");
    meta.inputMethodHints = property("inputMethodHints");
    meta.textChanged = meta.text.notifySignal();
    meta.moveCursorSelection = meta.owner->method(meta.owner->indexOfMethod("moveCursorSelection(int)"));
    if (const int edited = meta.owner->indexOfSignal("textEdited()"); edited >= 0)
        meta.textEdited = meta.owner->method(edited);
    last = meta;
    return meta;
}

} // namespace

struct FieldRules::Private {
    QPointer<QQuickItem> field;
    TextInputMeta meta;
    bool complete = false;
    rules::Options options;
    bool granControl = false;
    bool granError = false;
    double vGran = 0;
    double hGran = 0;
    double increment = 0;
    StepType stepType = DefaultStepType;
    QColor granColor{Qt::red};
    QString localeName; // set by the program; empty for the application's default locale
    double notifiedValue = 0;         // the value last raised by valueChanged (the empty text's at first)
    int wheelDelta = 0;               // wheel turns not yet a whole step, in eighths of a degree
    std::optional<double> pendingValue; // written before there was a field to write to
    QPointer<QObject> warningColour;  // a Binding of the field's colour, made at the first warning or cover
    QColor warningValue;              // the colour of the warning under way, taken as it began
    QPointer<QQuickItem> shownCover;  // the rounded number over the text, made when first needed
    bool covered = false;             // the cover shows, and the field's own text is hidden
    int displayDecimals = -1;
    // Why the warning shows: a text with no value (an expression, a number with letters), or None
    // for a number out of range.
    rules::ExpressionError badReason = rules::ExpressionError::None;
    QString prefix;
    QString suffix;
    QPointer<QQuickItem> units;       // the prefix, the suffix and the step buttons, made when first set
    ButtonSymbols buttonSymbols = NoButtons;
    bool groupSeparatorShown = false;
    QString lastShown;                // the text shownTextChanged last told of
    QVariant ownDescription;          // the field's accessible description, kept during a warning
    QQmlProperty description;         // the field's Accessible.description, once looked up
    bool repairOnLeave = false;
    bool acceptable = false;          // the answer last given by acceptableNumberChanged
    EditHistory history;
    int changeDepth = 0;              // change handlings under way; a change inside one belongs to it
    bool restoring = false;           // undo or redo writes the text
    bool usersChange = false;         // the change under way is the user's edit, not the program's write
    bool keyboardTracking = true;
    CorrectionMode correctionMode = KeepAndFlag;
    std::optional<QString> lastAcceptable; // the text at the last change that left an acceptable number
    bool inserting = false;           // a filtered insertion types into the field
    bool offering = false;            // assistive technology is offered the value
    std::uint64_t changes = 0;        // the change handlings begun, nested ones included
    PostponedDeletion deletion;       // the field's, never under a frame of the rules' own

    // A frame of the rules' own code: the field they watch, and the rules with it, are not
    // deleted under it (see PostponedDeletion).
    struct Running : PostponedDeletion::Frame {
        explicit Running(FieldRules* rules) : Frame(rules, rules->d->deletion) {}
    };

    QString text() const { return field ? meta.text.read(field).toString() : QString(); }
    std::string utf8() const { return text().toStdString(); }
    void write(const std::string& value) const
    {
        const QString text = QString::fromStdString(value);
        if (field && text != this->text())
            meta.text.write(field, text); // the field's textChanged runs the change handling
    }
    bool readOnly() const { return field && meta.readOnly.read(field).toBool(); }
    int cursor() const { return meta.cursorPosition.read(field).toInt(); }
    std::pair<int, int> selection() const
    {
        return {meta.selectionStart.read(field).toInt(), meta.selectionEnd.read(field).toInt()};
    }
    // The text, the caret and the selection's other end.
    FieldState state() const
    {
        const int position = cursor();
        const auto [start, end] = selection();
        // Qt Quick's text input tells of a new text before it moves the selection's ends, one by
        // one: an end beyond the text, or the ends crossed, is no selection yet.
        const QString shown = text();
        const bool selected = start < end && end <= shown.size() && (position == start || position == end);
        return {shown, position, selected ? (position == start ? end : start) : position};
    }
    // Shows a state of the history: the text is written by the caller, the caret and selection here.
    void show(const FieldState& state) const
    {
        meta.cursorPosition.write(field, state.anchor);
        if (state.hasSelection())
            meta.moveCursorSelection.invoke(field, Q_ARG(int, state.cursor));
    }
    int caret() const
    {
        const auto [start, end] = selection();
        return start != end ? start : cursor();
    }
    // The text and caret an insertion lands in: the selection is replaced.
    Insertion insertion() const
    {
        Insertion at{text(), cursor()};
        if (const auto [start, end] = selection(); start != end) {
            at.caret = start;
            at.text.remove(start, end - start);
        }
        return at;
    }
    rules::StepRange bounds() const { return {granControl, hGran, vGran}; }
    // The cover and the units go with the field they are drawn on; the padding the units took
    // goes back first.
    void dropOverlays()
    {
        delete shownCover;
        if (units)
            units->setProperty("active", false);
        delete units;
    }
    // The input method hints the rules give the field: numbers only, or numbers first where
    // operators or letters may be typed too (an expression, a unit prefix).
    Qt::InputMethodHints ownHints() const
    {
        return options.acceptsExpression || options.siPrefixes ? Qt::ImhPreferNumbers : Qt::ImhFormattedNumbersOnly;
    }
    // The rules' hints again after an option moved, unless the field asks for input of its own.
    void retakeHints(Qt::InputMethodHints before) const
    {
        if (field && meta.inputMethodHints.read(field).value<Qt::InputMethodHints>() == before)
            meta.inputMethodHints.write(field, QVariant::fromValue(ownHints()));
    }
    QLocale locale() const { return localeName.isEmpty() ? QLocale() : QLocale(localeName); }

    // What of an insertion passes the keystroke filter, each character as if typed, and whether
    // anything was refused. A paste (pasted) with several separators is first read as a number
    // written in the field's locale: taken whole, or refused whole. An input method's commit is
    // typing: filtered as it stands.
    std::pair<QString, bool> filtered(const QString& inserted, const Insertion& at, bool pasted) const
    {
        // An expression's paste is typing, its signs as keys; the units around a pasted number
        // are left out.
        const QString number = pasted ? withoutUnits(inserted, prefix, suffix) : inserted;
        const bool asTyped = !pasted || options.acceptsExpression;
        const rules::PasteReading read = asTyped ? rules::PasteReading{} : readPasteIn(number, locale(), options.separator);
        if (read.kind == rules::PasteReading::Kind::Refused)
            return {QString(), true};
        const bool whole = read.kind == rules::PasteReading::Kind::Number;
        bool refused = false;
        const QString typed = whole ? QString::fromStdString(read.text) : pasted ? withAsciiOperators(number) : inserted;
        const QString passed = filteredInsertion(typed, at,
                                                 [&](char key, std::string_view bytes, int caret) {
                                                     const char kept = rules::filterKey(key, bytes, caret, options);
                                                     refused = refused || kept == 0;
                                                     return std::optional<char>(kept);
                                                 });
        // A number taken whole: without a part of it, it would be another number.
        return {refused && whole ? QString() : passed, refused};
    }
};

FieldRules::FieldRules(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->options.separator = separatorOf(QLocale());
}

FieldRules::~FieldRules()
{
    // A field that outlives its rules keeps no warning of theirs. (One that goes with them, their
    // parent, is already past the point where anything could be written to it.)
    if (!d->field)
        return;
    if (d->offering)
        OfferAccessibleValue(d->field, nullptr);
    if (d->granError)
        writeDescription(d->ownDescription);
    if (d->warningColour)
        d->warningColour->setProperty("when", false);
    d->dropOverlays();
}

QQuickItem* FieldRules::field() const
{
    return d->field;
}

void FieldRules::setField(QQuickItem* field)
{
    if (field == d->field)
        return;
    const Private::Running running(this);
    if (d->field) {
        // The old field is left as it was before: no warning of ours stays on it.
        setGranError(false);
        if (std::exchange(d->offering, false))
            OfferAccessibleValue(d->field, nullptr);
        // The colour Binding let go before it goes, so that the style's colour comes back.
        d->covered = false;
        if (d->warningColour)
            d->warningColour->setProperty("when", false);
        delete d->warningColour;
        d->dropOverlays();
        d->field->removeEventFilter(this);
        d->description = QQmlProperty();
        disconnect(d->field, nullptr, this, nullptr);
        disconnect(this, nullptr, d->field, nullptr);
        d->history.clear();
    }
    const std::optional<TextInputMeta> meta = field ? textInputMetaOf(field) : std::nullopt;
    if (field && !meta) {
        qmlWarning(this) << "the field has no text: it is not a text field";
        field = nullptr;
    }
    d->field = field;
    if (field) {
        // The cover goes with the field it covers.
        connect(field, &QObject::destroyed, this, [this] { d->dropOverlays(); });
        d->meta = *meta;
        field->installEventFilter(this);
        // Numbers, unless the field asks for input of its own, given before or after this.
        if (d->meta.inputMethodHints.read(field).value<Qt::InputMethodHints>() == Qt::ImhNone)
            d->meta.inputMethodHints.write(field, QVariant::fromValue(d->ownHints()));
        static const QMetaMethod onTextChanged = staticMetaObject.method(staticMetaObject.indexOfSlot("onTextChanged()"));
        connect(field, d->meta.textChanged, this, onTextChanged);
        if (d->meta.textEdited.isValid()) {
            static const QMetaMethod onTextEdited = staticMetaObject.method(staticMetaObject.indexOfSlot("onTextEdited()"));
            connect(field, d->meta.textEdited, this, onTextEdited);
        }
        watchFocus();
        // The caret and the selection at rest, which undo brings back and which end a run of typing.
        static const QMetaMethod onCaretMoved = staticMetaObject.method(staticMetaObject.indexOfSlot("onCaretMoved()"));
        for (const QMetaProperty& moved : {d->meta.cursorPosition, d->meta.selectionStart, d->meta.selectionEnd})
            connect(field, moved.notifySignal(), this, onCaretMoved);
        d->history.rest(d->state());
        forwardSignals(field);
    }
    emit fieldChanged();
    if (d->complete) {
        readGivenText();
        describeStepping();
        showBeside();
        notifyAcceptable();
    }
}

void FieldRules::forwardSignals(QQuickItem* field)
{
    // changed and rangeOut are raised as the field's own signals of those names too, when it has
    // them (DigboxField does): a connection, cheaper than a handler in every field.
    static const int changedSignal = staticMetaObject.indexOfSignal("changed()");
    static const int rangeOutSignal = staticMetaObject.indexOfSignal("rangeOut()");
    static const int inputRejectedSignal = staticMetaObject.indexOfSignal("inputRejected()");
    const QMetaObject* kind = field->metaObject();
    if (const int changed = kind->indexOfSignal("changed()"); changed >= 0)
        QMetaObject::connect(this, changedSignal, field, changed);
    if (const int rangeOut = kind->indexOfSignal("rangeOut()"); rangeOut >= 0)
        QMetaObject::connect(this, rangeOutSignal, field, rangeOut);
    if (const int rejected = kind->indexOfSignal("inputRejected()"); rejected >= 0)
        QMetaObject::connect(this, inputRejectedSignal, field, rejected);
    static const int valueModifiedSignal = staticMetaObject.indexOfSignal("valueModified(double)");
    if (const int modified = kind->indexOfSignal("valueModified(double)"); modified >= 0)
        QMetaObject::connect(this, valueModifiedSignal, field, modified);
}

void FieldRules::readGivenText()
{
    if (d->field && !d->text().isEmpty())
        onTextChanged(); // the text the field was given is read as any change is
}

void FieldRules::classBegin() {}

void FieldRules::componentComplete()
{
    d->complete = true;
    if (!d->field)
        setField(qobject_cast<QQuickItem*>(parent()));
    else
        readGivenText();
    describeStepping();
    showBeside();
    if (d->pendingValue)
        setValue(*std::exchange(d->pendingValue, std::nullopt));
}

bool FieldRules::intOnly() const
{
    return d->options.intOnly;
}

void FieldRules::setIntOnly(bool on)
{
    if (!assign(d->options.intOnly, on))
        return;
    const Private::Running running(this);
    emit intOnlyChanged(on);
    notifyAcceptable();
}

bool FieldRules::positiveOnly() const
{
    return d->options.positiveOnly;
}

void FieldRules::setPositiveOnly(bool on)
{
    if (!assign(d->options.positiveOnly, on))
        return;
    const Private::Running running(this);
    emit positiveOnlyChanged(on);
    notifyAcceptable();
}

bool FieldRules::notExp() const
{
    return d->options.notExp;
}

void FieldRules::setNotExp(bool on)
{
    if (assign(d->options.notExp, on))
        emit notExpChanged(on);
}

bool FieldRules::granControl() const
{
    return d->granControl;
}

void FieldRules::setGranControl(bool on)
{
    if (!assign(d->granControl, on))
        return;
    const Private::Running running(this);
    emit granControlChanged(on);
    notifyAcceptable();
}

double FieldRules::vGran() const
{
    return d->vGran;
}

void FieldRules::setVGran(double bound)
{
    if (!assign(d->vGran, bound))
        return;
    const Private::Running running(this);
    emit vGranChanged(bound);
    if (d->granError)
        describeWarning();
    notifyAcceptable();
}

double FieldRules::hGran() const
{
    return d->hGran;
}

void FieldRules::setHGran(double bound)
{
    if (!assign(d->hGran, bound))
        return;
    const Private::Running running(this);
    emit hGranChanged(bound);
    if (d->granError)
        describeWarning();
    notifyAcceptable();
}

QColor FieldRules::granColor() const
{
    return d->granColor;
}

void FieldRules::setGranColor(const QColor& color)
{
    // As the Widgets field: the warning colour is taken on the way into the warning, so a new one
    // shows from the next warning on.
    if (assign(d->granColor, color))
        emit granColorChanged(color);
}

double FieldRules::increment() const
{
    return d->increment;
}

void FieldRules::setIncrement(double step)
{
    if (!assign(d->increment, std::isfinite(step) && step > 0 ? step : 0.0))
        return;
    const Private::Running running(this);
    updateButtons();
    emit incrementChanged(d->increment);
    describeStepping();
}

FieldRules::StepType FieldRules::stepType() const
{
    return d->stepType;
}

void FieldRules::setStepType(StepType type)
{
    if (!assign(d->stepType, type))
        return;
    updateButtons();
    emit stepTypeChanged(type);
}

QString FieldRules::localeName() const
{
    return d->localeName;
}

void FieldRules::setLocaleName(const QString& name)
{
    if (!assign(d->localeName, name))
        return;
    const Private::Running running(this);
    if (!takeSeparator())
        emit localeChanged(); // the name alone moved
}

bool FieldRules::takeSeparator()
{
    const char separator = separatorOf(d->localeName.isEmpty() ? QLocale() : QLocale(d->localeName));
    const char old = std::exchange(d->options.separator, separator);
    if (old == separator)
        return false;
    // The number stays as it was: its separator becomes the new one, with the change handling of
    // any other write. The signal comes once the text has it.
    d->write(rules::withSeparator(d->utf8(), old, separator));
    emit localeChanged();
    return true;
}

QString FieldRules::decimalSeparator() const
{
    return QString(QChar(d->options.separator));
}

bool FieldRules::granError() const
{
    return d->granError;
}

double FieldRules::value() const
{
    return rules::valueOf(rules::read(d->utf8(), d->options));
}

void FieldRules::setValue(double value)
{
    const Private::Running running(this);
    if (!d->field) {
        d->pendingValue = value;
        return;
    }
    try {
        d->write(rules::writeValueText(value, d->options));
    } catch (const Exception& error) {
        raise(error);
    }
}

QString FieldRules::rangeDescription() const
{
    if (!d->granError)
        return {};
    if (d->badReason != rules::ExpressionError::None)
        return badExpressionDescription(d->badReason);
    return outOfRangeDescription(QString::fromStdString(FloatToStr(d->hGran, d->options.separator)),
                                 QString::fromStdString(FloatToStr(d->vGran, d->options.separator)));
}

double FieldRules::numb()
{
    const Private::Running running(this);
    try {
        return read();
    } catch (const Exception& error) {
        raise(error);
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool FieldRules::numbInGran(double low, double high)
{
    const double number = numb();
    return !std::isnan(number) && rules::inRange(number, low, high);
}

bool FieldRules::step(int count)
{
    const Private::Running running(this);
    if (!(d->increment > 0) || count == 0 || !d->field)
        return false;
    double number = 0;
    try {
        number = read();
    } catch (const Exception&) {
        return false; // a text the field cannot read, such as an integer beyond 32 bits
    }
    if (std::isnan(number))
        number = 0; // the empty text allowEmpty leaves: a step starts from 0
    const rules::StepRange range{d->granControl, d->hGran, d->vGran};
    const double increment =
        d->stepType == AdaptiveDecimalStepType ? rules::adaptiveIncrement(number, count, d->increment) : d->increment;
    const std::optional<std::string> text = rules::stepText(number, count, increment, range, d->options, d->utf8());
    if (!text)
        return false;
    d->write(*text);
    return true;
}

double FieldRules::read()
{
    const rules::Reading reading = rules::readApplying(
        d->options, [this] { return d->utf8(); }, [this](std::string_view text) { d->write(std::string(text)); });
    return reading.verdict == rules::Verdict::Empty ? std::numeric_limits<double>::quiet_NaN() : reading.number;
}

void FieldRules::raise(const std::exception& error)
{
    // A JavaScript caller gets a JavaScript error. A C++ caller (QMetaObject::invokeMethod,
    // QObject::setProperty) has no JavaScript to throw into: an error thrown then would wait in the
    // engine and come out of its next, unrelated evaluation, so it is told as a warning.
    const QString message = QString::fromUtf8(error.what());
    QQmlEngine* engine = qmlEngine(this);
    if (engine && calledFromJavaScript(*engine))
        engine->throwError(message);
    else
        qmlWarning(this) << message;
}

void FieldRules::onTextChanged()
{
    const Private::Running running(this);
    if (!d->complete)
        return; // the text set at creation is read once the field is complete
    // A change inside another's handling (a repair, a handler's write) is part of that one; on its
    // own it is the user's edit or the program's write (see EditHistory).
    const bool outermost = d->changeDepth == 0;
    if (outermost)
        d->usersChange = d->restoring || d->history.changed();
    const auto settle = qScopeGuard([this, outermost] {
        --d->changeDepth;
        if (outermost && d->field) {
            d->history.rest(d->state());
            updateShown();
        }
    });
    ++d->changeDepth;
    handleChange();
}

void FieldRules::onTextEdited()
{
    d->history.editedByUser(); // raised right before the change it tells of
}

void FieldRules::onCaretMoved()
{
    if (d->changeDepth == 0 && d->field)
        d->history.rest(d->state());
}

void FieldRules::editForUser(const std::function<void()>& edit)
{
    d->history.userActionBegins();
    const auto ended = qScopeGuard([this] { d->history.userActionEnded(); });
    edit();
}

void FieldRules::handleChange()
{
    // A number with letters that give it no value stays as typed, warned, with its reason; the
    // owner hears of the change, and a read would raise.
    if (const rules::ExpressionError reason = unreadable(); reason != rules::ExpressionError::None) {
        warnUnreadable(reason);
        notifyState();
        emit changed();
        return;
    }
    // The warning for a text with no value goes with the text; range control may show its own
    // again below.
    if (std::exchange(d->badReason, rules::ExpressionError::None) != rules::ExpressionError::None)
        setGranError(false);
    // 0. A number half typed while repairOnLeave waits for the field to be left: it is not read
    //    yet, and no number it does not have lies in range.
    if (isHalfTyped()) {
        if (d->granControl)
            setGranError(true);
        notifyState();
        emit changed();
        return;
    }
    // 1. The read is made for its repairs. One that raises ends the change here, before the
    //    owner hears of it; with range control on, the field shows the warning first, as no number
    //    it cannot read lies in range.
    const std::uint64_t change = ++d->changes;
    double number = 0;
    try {
        number = read();
    } catch (const Exception& error) {
        if (d->granControl && std::isnan(value()))
            setGranError(true);
        notifyState();
        qmlWarning(this) << QString::fromUtf8(error.what());
        return;
    }
    // A read that repaired nothing left the text as it read it: a second read would give the same
    // number, so range control and the signals take this one (the common case, a keystroke).
    const auto untouched = [this, change] { return d->changes == change; };
    // 2. Range control: rangeOut at every change out of range, before granError moves.
    bool inside = true;
    if (d->granControl) {
        inside = false;
        try {
            // The empty text that allowEmpty leaves is no number, and so none out of range.
            const double now = untouched() ? number : read();
            inside = std::isnan(now) || rules::inRange(now, d->hGran, d->vGran);
        } catch (const Exception& error) {
            qmlWarning(this) << QString::fromUtf8(error.what());
        }
        if (!inside) {
            emit rangeOut();
            setGranError(true);
        } else {
            setGranError(false);
        }
    }
    if (untouched() && !std::isnan(number))
        notifyState({number, inside});
    else
        notifyState(); // a repair, or the empty text, whose answer required gives
    emit changed();
}

bool FieldRules::isIntermediate() const
{
    return d->repairOnLeave && d->field && rules::canBecomeNumber(d->utf8(), d->options);
}

bool FieldRules::isHalfTyped() const
{
    return (isIntermediate() || isTypedExpression()) && d->field->hasActiveFocus();
}

bool FieldRules::isTypedExpression() const
{
    return d->options.acceptsExpression && d->field && rules::isExpression(d->utf8(), d->options);
}

void FieldRules::readHalfTyped()
{
    if (isTypedExpression()) {
        // Evaluated here rather than by a read, which would raise for an expression with no
        // value: that one stays as typed, in the warning state, with its reason.
        const rules::Reading value = rules::readExpression(d->utf8(), d->options);
        if (value.verdict == rules::Verdict::Invalid) {
            warnUnreadable(value.expression);
            return;
        }
        editForUser([&] { d->write(value.text); });
        return;
    }
    if (isIntermediate())
        editForUser([this] { numb(); });
}

rules::ExpressionError FieldRules::unreadable() const
{
    return d->options.siPrefixes && d->field ? rules::unreadable(d->utf8(), d->options) : rules::ExpressionError::None;
}

void FieldRules::warnUnreadable(rules::ExpressionError reason)
{
    d->badReason = reason;
    if (d->granError)
        describeWarning();
    else
        setGranError(true);
}

bool FieldRules::acceptsExpression() const
{
    return d->options.acceptsExpression;
}

void FieldRules::setAcceptsExpression(bool on)
{
    const Qt::InputMethodHints before = d->ownHints();
    if (!assign(d->options.acceptsExpression, on))
        return;
    const Private::Running running(this);
    // An expression is no number to an input method: the numeric-only hints the rules gave the
    // field give way while it is on.
    d->retakeHints(before);
    watchFocus();
    emit acceptsExpressionChanged(on);
    notifyAcceptable();
}

bool FieldRules::repairOnLeave() const
{
    return d->repairOnLeave;
}

void FieldRules::setRepairOnLeave(bool on)
{
    if (!assign(d->repairOnLeave, on))
        return;
    const Private::Running running(this);
    watchFocus();
    emit repairOnLeaveChanged(on);
}

void FieldRules::watchFocus()
{
    // A half-typed number is read, and a number held back is told, as the field is left: the
    // focus is watched while either can wait, which most fields never do.
    if (!d->field)
        return;
    disconnect(d->field, &QQuickItem::activeFocusChanged, this, &FieldRules::onActiveFocusChanged);
    if (d->repairOnLeave || !d->keyboardTracking || d->correctionMode != KeepAndFlag || d->displayDecimals >= 0 ||
        d->options.acceptsExpression)
        connect(d->field, &QQuickItem::activeFocusChanged, this, &FieldRules::onActiveFocusChanged);
}

void FieldRules::onActiveFocusChanged(bool focus)
{
    const Private::Running running(this);
    if (!focus)
        commitTyping();
    updateShown(); // the text as typed with the focus, the rounded number without
}

bool FieldRules::keyboardTracking() const
{
    return d->keyboardTracking;
}

void FieldRules::setKeyboardTracking(bool on)
{
    if (!assign(d->keyboardTracking, on))
        return;
    const Private::Running running(this);
    watchFocus();
    emit keyboardTrackingChanged(on);
    if (on)
        commitValue(); // nothing is held back any more
}

void FieldRules::notifyValue(double value, bool modified)
{
    d->notifiedValue = value;
    emit valueChanged(value);
    if (modified)
        emit valueModified(value);
}

void FieldRules::commitValue()
{
    if (const double now = value(); !rules::sameValue(now, d->notifiedValue))
        notifyValue(now, true);
    if (d->acceptable)
        d->lastAcceptable = d->text();
}

bool FieldRules::holdsBack() const
{
    const bool users = d->changeDepth > 0 && d->usersChange;
    return !d->keyboardTracking && users && d->field && d->field->hasActiveFocus();
}

void FieldRules::stepForUser(int count)
{
    // A step is an edit of the user's, and commits the number as Enter does.
    editForUser([&] { step(count); });
    commitValue();
}

bool FieldRules::hasAcceptableNumber() const
{
    return d->acceptable;
}

void FieldRules::notifyAcceptable()
{
    takeAcceptable(d->field && rules::glance(d->utf8(), d->options, d->bounds()).acceptable);
}

void FieldRules::takeAcceptable(bool acceptable)
{
    // What a correction to the previous value goes back to: a number the field has told of, not
    // one held back while the user types.
    if (acceptable && !holdsBack())
        d->lastAcceptable = d->text();
    updateButtons(); // a step can be made, or no more
    if (assign(d->acceptable, acceptable))
        emit acceptableNumberChanged(acceptable);
}

void FieldRules::correct()
{
    if (d->correctionMode == KeepAndFlag || d->acceptable || !d->field)
        return;
    std::optional<std::string> text;
    if (d->correctionMode == CorrectToNearestValue)
        text = rules::nearestText(value(), d->bounds(), d->options);
    if (!text && d->lastAcceptable)
        text = d->lastAcceptable->toStdString(); // and the nearest value where there is none
    if (text)
        editForUser([&] { d->write(*text); });
}

void FieldRules::commitTyping()
{
    // Enter, or the field left: a half-typed number is read, a number not acceptable corrected,
    // and the number held back told.
    readHalfTyped();
    correct();
    commitValue();
}

bool FieldRules::allowEmpty() const
{
    return d->options.allowEmpty;
}

void FieldRules::setAllowEmpty(bool on)
{
    if (!assign(d->options.allowEmpty, on))
        return;
    const Private::Running running(this);
    emit allowEmptyChanged(on);
    notifyAcceptable();
}

bool FieldRules::required() const
{
    return d->options.required;
}

void FieldRules::setRequired(bool on)
{
    if (!assign(d->options.required, on))
        return;
    const Private::Running running(this);
    emit requiredChanged(on);
    notifyAcceptable();
}

FieldRules::CorrectionMode FieldRules::correctionMode() const
{
    return d->correctionMode;
}

void FieldRules::setCorrectionMode(CorrectionMode mode)
{
    if (!assign(d->correctionMode, mode))
        return;
    const Private::Running running(this);
    watchFocus();
    emit correctionModeChanged(mode);
}

void FieldRules::insertFiltered(const QString& inserted)
{
    const auto [filtered, refused] = d->filtered(inserted, d->insertion(), true);
    if (refused)
        emit inputRejected();
    typeInto(filtered);
}

void FieldRules::restore(const std::optional<FieldState>& shown)
{
    if (!shown)
        return;
    {
        const QScopedValueRollback restoring(d->restoring, true);
        d->write(shown->text.toStdString());
    }
    // The caret and the selection as they were, unless the change handling wrote another text.
    if (d->field && d->text() == shown->text)
        d->show(*shown);
}

void FieldRules::setGranError(bool error)
{
    if (!assign(d->granError, error))
        return;
    // A colour reaches no screen reader: the description says it too, and the field's own
    // description comes back afterwards.
    if (error) {
        d->ownDescription = readDescription();
        describeWarning();
    } else {
        writeDescription(d->ownDescription);
        emit rangeDescriptionChanged();
    }
    showWarningColour(error);
    emit granErrorChanged(error);
}

void FieldRules::showWarningColour(bool on)
{
    if (on)
        d->warningValue = d->granColor;
    applyColour();
}

QObject* FieldRules::createFor(const char* name, const char* source)
{
    // A small object of QML over the field, from a component made once for the engine.
    QQmlEngine* engine = qmlEngine(this) ? qmlEngine(this) : qmlEngine(d->field);
    if (!engine)
        return nullptr;
    const QString objectName = QString::fromLatin1(name);
    auto* component = engine->findChild<QQmlComponent*>(objectName, Qt::FindDirectChildrenOnly);
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setObjectName(objectName);
        component->setData(source, QUrl());
    }
    QQmlContext* context = qmlContext(d->field);
    if (!context || !context->isValid())
        return nullptr; // the field's view is letting go of it (see readDescription)
    QObject* made = component->beginCreate(context);
    if (!made) {
        qmlWarning(this) << component->errorString();
        return nullptr;
    }
    made->setParent(this);
    made->setProperty("target", QVariant::fromValue<QObject*>(d->field));
    component->completeCreate();
    return made;
}

void FieldRules::applyColour()
{
    // One Binding over the field's colour: the warning's colour, or none while the cover shows the
    // rounded number in its place. Whatever colour the style binds the text to comes back when it
    // is let go. Made when first needed, as most fields never need it.
    const bool needed = d->granError || d->covered;
    if (!d->warningColour && needed && d->field)
        d->warningColour = createFor("Digbox.warningColour", "import QtQml\nBinding { property: \"color\"; when: false }");
    for (QQuickItem* overlay : {d->shownCover.data(), d->units.data()}) {
        if (overlay) {
            overlay->setProperty("warned", d->granError);
            overlay->setProperty("warning", d->warningValue);
        }
    }
    if (!d->warningColour)
        return;
    if (needed)
        d->warningColour->setProperty("value", d->covered ? QColor(Qt::transparent) : d->warningValue);
    d->warningColour->setProperty("when", needed);
}

int FieldRules::displayDecimals() const
{
    return d->displayDecimals;
}

void FieldRules::setDisplayDecimals(int decimals)
{
    if (!assign(d->displayDecimals, decimals < 0 ? -1 : std::min(decimals, 17)))
        return;
    const Private::Running running(this);
    watchFocus();
    emit displayDecimalsChanged(d->displayDecimals);
    updateShown();
}

bool FieldRules::isGroupSeparatorShown() const
{
    return d->groupSeparatorShown;
}

void FieldRules::setGroupSeparatorShown(bool on)
{
    if (!assign(d->groupSeparatorShown, on))
        return;
    const Private::Running running(this);
    emit groupSeparatorShownChanged(on);
    updateShown();
}

QString FieldRules::shownText() const
{
    const QString text = d->text();
    if (d->displayDecimals < 0 || !d->field || d->field->hasActiveFocus() || d->field->property("echoMode").toInt() != 0)
        return text; // nor is a number shown that the echo mode hides
    const rules::Reading reading = rules::read(text.toStdString(), d->options);
    if (reading.verdict != rules::Verdict::Number)
        return text;
    const std::string group = d->groupSeparatorShown ? d->locale().groupSeparator().toStdString() : std::string();
    return QString::fromStdString(d->options.siPrefixes
                                      ? rules::shownPrefixedText(reading.number, d->displayDecimals, d->options.separator, group)
                                      : rules::shownText(reading.number, d->displayDecimals, d->options.separator, group));
}

QString FieldRules::prefix() const
{
    return d->prefix;
}

void FieldRules::setPrefix(const QString& prefix)
{
    if (!assign(d->prefix, prefix))
        return;
    const Private::Running running(this);
    showBeside();
    describeStepping();
    emit prefixChanged(prefix);
}

QString FieldRules::suffix() const
{
    return d->suffix;
}

void FieldRules::setSuffix(const QString& suffix)
{
    if (!assign(d->suffix, suffix))
        return;
    d->options.unit = suffix.trimmed().toStdString();
    const Private::Running running(this);
    showBeside();
    describeStepping();
    emit suffixChanged(suffix);
    if (d->options.siPrefixes)
        notifyAcceptable(); // the suffix typed in is no number
}

bool FieldRules::siPrefixes() const
{
    return d->options.siPrefixes;
}

void FieldRules::setSiPrefixes(bool on)
{
    const Qt::InputMethodHints before = d->ownHints();
    if (!assign(d->options.siPrefixes, on))
        return;
    const Private::Running running(this);
    d->retakeHints(before); // letters are typed too
    emit siPrefixesChanged(on);
    updateShown();
    notifyAcceptable();
}

void FieldRules::showBeside()
{
    // Made once the field is complete, so that the padding they add to is the one it was given.
    if (!d->complete || !d->field || (!d->units && d->prefix.isEmpty() && d->suffix.isEmpty() && d->buttonSymbols == NoButtons))
        return;
    if (!d->units) {
        // The prefix right before the text and the suffix right after it (or after the rounded
        // number over it), and the step buttons at the right edge, in room added to the field's
        // padding as it stands now.
        QObject* made = createFor("Digbox.units", R"(import QtQuick
import QtQuick.Controls
Item {
    id: units
    property Item target
    property Item cover
    property string prefix
    property string suffix
    property bool warned: false
    property color warning
    property bool active: false
    property real baseLeft
    property real baseRight
    property int symbols: 2
    property bool upEnabled: false
    property bool downEnabled: false
    signal stepped(int count)
    parent: target
    width: target ? target.width : 0
    height: target ? target.height : 0
    // Each binding here that follows the text runs again at every keystroke: as few as can be.
    readonly property bool showing: target ? target.length > 0 || target.placeholderText === "" : false
    readonly property real room: target ? target.width - target.leftPadding - target.rightPadding : 0
    readonly property real shown: Math.min(cover && cover.visible ? cover.contentWidth : target ? target.contentWidth : 0, room)
    readonly property real start: !target ? 0
        : target.effectiveHorizontalAlignment === TextInput.AlignRight ? target.leftPadding + room - shown
        : target.effectiveHorizontalAlignment === TextInput.AlignHCenter ? target.leftPadding + (room - shown) / 2
        : target.leftPadding
    component Unit: Text {
        visible: units.showing
        y: units.target ? units.target.topPadding : 0
        height: units.target ? units.target.height - units.target.topPadding - units.target.bottomPadding : 0
        font: units.target ? units.target.font : Qt.font({})
        verticalAlignment: units.target ? units.target.verticalAlignment : Text.AlignTop
        color: units.warned ? units.warning : units.target ? units.target.palette.text : "black"
    }
    Unit { id: before; x: units.start - width; text: units.prefix }
    Unit { id: after; x: units.start + units.shown; text: units.suffix }
    Binding { target: units.target; property: "leftPadding"; value: units.baseLeft + before.implicitWidth; when: units.active }
    Binding { target: units.target; property: "rightPadding"; value: units.baseRight + after.implicitWidth + buttons.width; when: units.active }
    // The buttons only where they are asked for: most fields have none.
    Loader {
        id: buttons
        active: units.symbols !== 2
        x: units.width - width - 1
        y: 1
        width: active ? Math.round(height * 0.6) : 0
        height: units.height - 2
        sourceComponent: Item {
            component Step: ToolButton {
                required property int count
                y: count > 0 ? 0 : buttons.height - height
                width: buttons.width
                height: buttons.height / 2
                padding: 0
                font.pixelSize: Math.max(6, height * 0.6)
                autoRepeat: true
                focusPolicy: Qt.NoFocus
                enabled: (count > 0 ? units.upEnabled : units.downEnabled) && units.target && units.target.enabled
                         && !units.target.readOnly
                onClicked: units.stepped(count)
            }
            Step {
                count: 1
                text: units.symbols === 1 ? "+" : "\u25B2"
                Accessible.name: qsTranslate("Digbox::TDigbox", "Step up")
            }
            Step {
                count: -1
                text: units.symbols === 1 ? "\u2212" : "\u25BC"
                Accessible.name: qsTranslate("Digbox::TDigbox", "Step down")
            }
        }
    }
})");
        d->units = qobject_cast<QQuickItem*>(made);
        if (!d->units)
            return;
        d->units->setProperty("baseLeft", d->field->property("leftPadding"));
        d->units->setProperty("baseRight", d->field->property("rightPadding"));
        d->units->setProperty("cover", QVariant::fromValue<QObject*>(d->shownCover.data()));
        d->units->setProperty("active", true);
        static const QMetaMethod onStepButton = staticMetaObject.method(staticMetaObject.indexOfSlot("onStepButton(int)"));
        const QMetaObject* kind = d->units->metaObject();
        connect(d->units, kind->method(kind->indexOfSignal("stepped(int)")), this, onStepButton);
        applyColour();
    }
    d->units->setProperty("prefix", d->prefix);
    d->units->setProperty("suffix", d->suffix);
    d->units->setProperty("symbols", static_cast<int>(d->buttonSymbols));
    updateButtons();
}

FieldRules::ButtonSymbols FieldRules::buttonSymbols() const
{
    return d->buttonSymbols;
}

void FieldRules::setButtonSymbols(ButtonSymbols symbols)
{
    if (!assign(d->buttonSymbols, symbols))
        return;
    const Private::Running running(this);
    showBeside();
    emit buttonSymbolsChanged(symbols);
}

void FieldRules::updateButtons()
{
    if (!d->units || d->buttonSymbols == NoButtons)
        return;
    const std::string text = d->utf8();
    const bool adaptive = d->stepType == AdaptiveDecimalStepType;
    d->units->setProperty("upEnabled", rules::canStep(text, 1, d->increment, adaptive, d->bounds(), d->options));
    d->units->setProperty("downEnabled", rules::canStep(text, -1, d->increment, adaptive, d->bounds(), d->options));
}

void FieldRules::onStepButton(int count)
{
    const Private::Running running(this);
    stepForUser(count);
}

void FieldRules::updateShown()
{
    if (!d->field || (d->displayDecimals < 0 && !d->shownCover))
        return;
    const QString shown = shownText();
    const bool cover = shown != d->text();
    if (cover && !d->shownCover) {
        // The rounded number where the field draws its text, in its font and alignment, in the
        // colour of its text (the style's, or the warning's).
        QObject* made = createFor("Digbox.shownCover", R"(import QtQuick
Text {
    property Item target
    property bool warned: false
    property color warning
    parent: target
    x: target ? target.leftPadding : 0
    y: target ? target.topPadding : 0
    width: target ? target.width - target.leftPadding - target.rightPadding : 0
    height: target ? target.height - target.topPadding - target.bottomPadding : 0
    font: target ? target.font : Qt.font({})
    horizontalAlignment: target ? target.horizontalAlignment : Text.AlignLeft
    verticalAlignment: target ? target.verticalAlignment : Text.AlignTop
    elide: Text.ElideRight
    color: warned ? warning : target ? target.palette.text : "black"
    visible: false
})");
        d->shownCover = qobject_cast<QQuickItem*>(made);
        if (d->units)
            d->units->setProperty("cover", QVariant::fromValue<QObject*>(d->shownCover.data()));
    }
    if (d->shownCover) {
        if (cover) // a hidden cover is left as it was: laying out its text would cost every keystroke
            d->shownCover->setProperty("text", shown);
        d->shownCover->setVisible(cover);
    }
    d->covered = cover && d->shownCover;
    applyColour();
    if (assign(d->lastShown, shown))
        emit shownTextChanged();
}

void FieldRules::describeWarning()
{
    writeDescription(rangeDescription());
    emit rangeDescriptionChanged();
}

void FieldRules::describeStepping()
{
    // While stepping is on, assistive technology is offered the value, its bounds and its step,
    // which it reads from the rules when it asks; while units show, the value read with them.
    const bool offer = d->field && (d->increment > 0 || !d->prefix.isEmpty() || !d->suffix.isEmpty());
    if (offer == d->offering)
        return;
    d->offering = offer;
    OfferAccessibleValue(d->field, offer ? this : nullptr);
}

// The field's attached Accessible.description, looked up at the first warning (most fields never
// show one) and kept: the rules' own context, which names it, may be gone by the time the rules
// are, and the warning must still be taken back then.
QVariant FieldRules::readDescription()
{
    if (!d->field)
        return {};
    if (!d->description.isValid()) {
        // A view that lets go of its item (a Repeater's model change, a Loader) clears the item's
        // contexts first, and its last changes may still come: nothing is looked up in those.
        QQmlContext* context = qmlContext(this);
        if (!context || !context->isValid())
            context = qmlContext(d->field);
        if (!context || !context->isValid())
            return {};
        d->description = QQmlProperty(d->field, QStringLiteral("Accessible.description"), context);
    }
    return d->description.read();
}

void FieldRules::writeDescription(const QVariant& value)
{
    if (d->field && (d->description.isValid() || readDescription().isValid()))
        d->description.write(value);
}

void FieldRules::notifyState()
{
    notifyState(rules::glance(d->utf8(), d->options, d->bounds()));
}

void FieldRules::notifyState(const rules::Glance& now)
{
    // Without keyboard tracking, what the user types is held back while the field has the focus.
    if (!rules::sameValue(now.value, d->notifiedValue) && !holdsBack())
        notifyValue(now.value, d->changeDepth > 0 && d->usersChange);
    takeAcceptable(d->field && now.acceptable);
}

bool FieldRules::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != d->field)
        return false;
    if (d->deletion.take(event, d->field))
        return true; // kept back, or the field is gone, and the rules with it
    if (d->inserting)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return filterKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        d->history.nextEditKind(EditKind::Typing);
        filterCommit(static_cast<QInputMethodEvent*>(event));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::Drop:
        d->history.nextEditKind(EditKind::Other); // a key's kind, had it changed nothing, is over
        return false;
    case QEvent::Wheel:
        return stepByWheel(static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonRelease:
        return pasteSelection(static_cast<QMouseEvent*>(event));
    // The window passes both to its items. A new language may come with a new default locale.
    case QEvent::LanguageChange:
    case QEvent::LocaleChange: {
        const Private::Running running(this);
        if (event->type() == QEvent::LanguageChange && d->granError)
            describeWarning();
        if (d->localeName.isEmpty())
            takeSeparator();
        return false;
    }
    default:
        return false;
    }
}

bool FieldRules::pasteSelection(QMouseEvent* event)
{
    const Private::Running running(this);
    // The middle button pastes the selection where the platform has one: filtered as any paste.
    if (event->button() != Qt::MiddleButton || d->readOnly() || !QGuiApplication::clipboard()->supportsSelection())
        return false;
    d->meta.cursorPosition.write(d->field, d->cursor()); // no selection: the paste goes at the caret
    insertFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
    event->accept();
    return true;
}

bool FieldRules::filterKey(QKeyEvent* event)
{
    // The common case first: a digit typed without Ctrl, Alt or Meta passes whatever the text,
    // and is the field's own business, read-only or not.
    const QString typedText = event->text();
    if (typedText.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        typedText.front() >= u'0' && typedText.front() <= u'9') {
        d->history.nextEditKind(EditKind::Typing);
        return false;
    }
    if (d->readOnly())
        return false;
    const Private::Running running(this);
    const std::optional<std::u32string> typed = typedCharacters(*event);
    d->history.nextEditKind(editKindOf(*event, typed));
    switch (editingKeyOf(*event)) {
    case EditingKey::Paste:
        insertFiltered(QGuiApplication::clipboard()->text());
        return true;
    case EditingKey::Undo:
        restore(d->history.undo(d->state()));
        return true;
    case EditingKey::Redo:
        restore(d->history.redo(d->state()));
        return true;
    case EditingKey::Other:
        return false;
    case EditingKey::None:
        break;
    }
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore(); // types nothing; left to shortcuts and the items around, as in the Widgets field
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        commitTyping(); // Enter ends the typing, before anyone hears of the key
    if (const int count = d->increment > 0 ? stepsOfKey(*event) : 0; count != 0) {
        stepForUser(count);
        return true; // a held key repeats: each repeat is a press of its own
    }
    if (!typed)
        return false;
    if (typed->size() > 1) {
        // Several characters at once (an input method, an on-screen keyboard): each judged against
        // the text as the ones before left it, and inserted as one edit, as a commit is.
        const auto [filtered, refused] =
            d->filtered(QString::fromUcs4(typed->data(), static_cast<qsizetype>(typed->size())), d->insertion(), false);
        if (refused)
            emit inputRejected();
        typeInto(filtered);
        return true;
    }
    const char original = toSingleByte(typed->front());
    const char key = rules::passesAlways(original) ? original
                                                   : rules::filterKey(original, singleBytesOf(d->text()), d->caret(), d->options);
    if (key == 0) {
        emit inputRejected();
        return true;
    }
    if (key == original && event->text().size() <= 1)
        return false; // the field's own handling of the key (unless it carries control characters)
    if (isInsertable(key))
        typeInto(QString(unicodeOf(key))); // the replacement types as the key would have
    return true;
}

void FieldRules::typeInto(const QString& characters)
{
    if (characters.isEmpty())
        return;
    // Typed as one key that types it all: one edit, over the selection, as the field types.
    const QScopedValueRollback inserting(d->inserting, true);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, characters);
    QCoreApplication::sendEvent(d->field, &typed);
}

void FieldRules::filterCommit(QInputMethodEvent* event)
{
    const Private::Running running(this);
    if (d->readOnly() || event->commitString().isEmpty())
        return;
    // The commit replaces the selection, or the stretch it names.
    Insertion at = d->insertion();
    if (const auto [start, end] = d->selection(); start == end && event->replacementLength() > 0) {
        at.caret = std::clamp(at.caret + event->replacementStart(), 0, static_cast<int>(at.text.size()));
        at.text.remove(at.caret, event->replacementLength());
    }
    const auto [filtered, refused] = d->filtered(event->commitString(), at, false);
    event->setCommitString(filtered, event->replacementStart(), event->replacementLength());
    if (refused)
        emit inputRejected();
}

bool FieldRules::stepByWheel(QWheelEvent* event)
{
    const Private::Running running(this);
    if (!(d->increment > 0) || d->readOnly() || !d->field->hasActiveFocus())
        return false; // left to the items around the field: a scroll passes it by
    event->accept();
    if (const int steps = stepsOfWheel(*event, d->wheelDelta); steps != 0)
        stepForUser(steps);
    return true;
}

bool InstallQuickFieldTranslation(const QLocale& locale)
{
    return installFieldTranslation(locale);
}

} // namespace Digbox

