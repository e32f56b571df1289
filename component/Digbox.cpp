// SPDX-License-Identifier: MIT
#include <Digbox/component/Digbox.h>

#include "component/AccessibleDigbox.h"
#include "qtshared/FieldTranslation.h"
#include "qtshared/TypedKeys.h"
#include "runtime/fieldrules.h"
#include <Digbox/component/QtColor.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QPointer>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFrame>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Digbox {

namespace {

const Variant resetValue{std::uint8_t{0}};

rules::Options optionsOf(std::uint8_t flags, char separator)
{
    return {(flags & DigboxFlag::IntOnly) != 0, (flags & DigboxFlag::PositiveOnly) != 0,
            (flags & DigboxFlag::NotExp) != 0, separator};
}

// Writes a setting and tells whether it moved.
template <typename T>
bool assign(T& setting, T value)
{
    if (setting == value)
        return false;
    setting = value;
    return true;
}

} // namespace

char FilterKey(char key, std::string_view text, int caret, std::uint8_t flags, char separator)
{
    return rules::filterKey(key, text, caret, optionsOf(flags, separator));
}

bool InGran(double X, double ALow, double AHigh)
{
    return rules::inRange(X, ALow, AHigh);
}

struct TDigbox::Private {
    std::uint8_t FFlags = 0;
    TColor FNormColor;
    double FVGran = 0;
    double FHGran = 0;
    TColor FGranColor = clRed;
    double FIncrement = 0;
    StepType stepType = DefaultStepType;
    bool repairOnLeave = false;
    bool localeSeparator = false;
    char ownSeparator = '.';   // the locale's, while localeSeparator is on
    double notifiedValue = 0;  // the value last raised by valueChanged (the empty text's at first)
    bool keyboardTracking = true;
    bool allowEmpty = false;
    bool required = false;
    CorrectionMode correctionMode = KeepAndFlag;
    int displayDecimals = -1;
    bool acceptsExpression = false;
    // Why the warning shows: a text with no value (an expression, a number with letters), or
    // None for a number out of range.
    rules::ExpressionError badReason = rules::ExpressionError::None;
    bool groupSeparatorShown = false;
    QString prefix;
    QString suffix;
    std::string unit; // the suffix without blanks, as the rules take it (a copy: a slot may set another mid-read)
    bool siPrefixes = false;
    ButtonSymbols buttonSymbols = NoButtons;
    QPointer<QToolButton> up; // the step buttons, made when first shown
    QPointer<QToolButton> down;
    QMargins room; // what the units and the buttons add to the text margins
    std::optional<QString> lastAcceptable; // the text the field last told of as acceptable
    bool acceptable = false;   // the answer last given by acceptableNumberChanged (the empty text's at first)
    std::uint64_t changes = 0; // the change handlings begun, nested ones included
    int wheelDelta = 0;        // wheel turns not yet a whole step, in eighths of a degree
    QString ownDescription;    // the accessible description set by others, kept during a warning
};

rules::Options OptionsOf(const TDigbox& field)
{
    return {field.IntOnly(),    field.PositiveOnly(), field.NotExp(),            field.decimalSeparator(),
            field.allowEmpty(), field.required(),     field.acceptsExpression(), field.d->siPrefixes,
            field.d->unit};
}

TDigbox::TDigbox(QWidget* owner)
    : TEdit(owner)
    , d(std::make_unique<Private>())
{
    d->FNormColor = FontColor();
    InstallAccessibleDigboxFactory();
    // A paste with several separators is a number written in the field's locale, or refused.
    setInsertionReader([this](const QString& pasted) -> std::optional<ReadInsertion> {
        const QString inserted = withoutUnits(pasted, d->prefix, d->suffix);
        if (d->acceptsExpression) // an expression: each character as typed, its signs as keys
            return ReadInsertion{withAsciiOperators(inserted), false};
        const rules::PasteReading read = readPasteIn(inserted, locale(), decimalSeparator());
        if (read.kind == rules::PasteReading::Kind::Refused)
            return std::nullopt;
        if (read.kind == rules::PasteReading::Kind::Number)
            return ReadInsertion{QString::fromStdString(read.text), true};
        return ReadInsertion{inserted, false};
    });
}

TDigbox::~TDigbox() = default;

Variant TDigbox::Numb()
{
    // Only a conversion error or an overflow of the field's own parse is repaired; every error of
    // a repair's change handling, the owner's handlers included, goes on to the caller. A write's
    // handlers may let the field be deleted (a parent deleted in their modal loop): the read then
    // ends on the empty text, and the caller checks before going on.
    const QPointer<TDigbox> alive(this);
    const rules::Reading reading = rules::readApplying(
        OptionsOf(*this), [&] { return alive ? Text() : std::string(); },
        [&](std::string_view text) {
            if (alive)
                SetText(text);
        });
    switch (reading.verdict) {
    case rules::Verdict::Repair:
        return resetValue;
    case rules::Verdict::Empty:
        return {};
    default:
        return Variant(reading.number);
    }
}

Variant TDigbox::currentNumb() const noexcept
{
    return rules::resultOf(rules::read(Text(), OptionsOf(*this)));
}

double TDigbox::value() const noexcept
{
    return rules::valueOf(rules::read(Text(), OptionsOf(*this)));
}

void TDigbox::SetNumb(const Variant& value)
{
    SetText(rules::writeText(value, OptionsOf(*this)));
}

bool TDigbox::NumbInGran(double ALow, double AHigh)
{
    const Variant number = Numb();
    return !number.isEmpty() && InGran(VarToFloat(number), ALow, AHigh); // no number lies in a range
}

bool TDigbox::CheckGran()
{
    return NumbInGran(d->FHGran, d->FVGran);
}

void TDigbox::KeyPress(char& key)
{
    if (!rules::passesAlways(key))
        key = rules::filterKey(key, singleBytes(), CaretPosition(), OptionsOf(*this));
    TEdit::KeyPress(key);
}

bool TDigbox::isIntermediate() const
{
    if (!d->repairOnLeave)
        return false;
    return rules::canBecomeNumber(Text(), OptionsOf(*this));
}

bool TDigbox::isHalfTyped() const
{
    return hasFocus() && (isIntermediate() || isTypedExpression());
}

bool TDigbox::isTypedExpression() const
{
    return d->acceptsExpression && rules::isExpression(Text(), OptionsOf(*this));
}

void TDigbox::readHalfTyped()
{
    if (isTypedExpression()) {
        // Evaluated here rather than by a read, which would raise for an expression with no
        // value: that one stays as typed, in the warning state, with its reason.
        const rules::Reading value = rules::readExpression(Text(), OptionsOf(*this));
        if (value.verdict == rules::Verdict::Invalid) {
            warnUnreadable(value.expression);
            return;
        }
        runHeld([&] { editForUser([&] { SetText(value.text); }); });
        return;
    }
    if (isIntermediate())
        runHeld([this] { editForUser([this] { Numb(); }); });
}

bool TDigbox::acceptsExpression() const
{
    return d->acceptsExpression;
}

void TDigbox::setAcceptsExpression(bool on)
{
    if (!assign(d->acceptsExpression, on))
        return;
    const QPointer<TDigbox> alive(this);
    emit acceptsExpressionChanged(on);
    if (alive)
        notifyAcceptable();
}

rules::ExpressionError TDigbox::unreadable() const
{
    return d->siPrefixes ? rules::unreadable(Text(), OptionsOf(*this)) : rules::ExpressionError::None;
}

void TDigbox::warnUnreadable(rules::ExpressionError reason)
{
    d->badReason = reason;
    if (GranError())
        describeWarning();
    else
        enterWarning();
}

void TDigbox::Change()
{
    // Each signal and handler below may let a pending deletion of the field happen (a handler's
    // modal loop does): the steps after it go on only while the field is there.
    const QPointer<TDigbox> alive(this);

    // A number with letters that give it no value stays as typed, warned, with its reason; the
    // owner hears of the change, and a read would raise.
    if (const rules::ExpressionError reason = unreadable(); reason != rules::ExpressionError::None) {
        warnUnreadable(reason);
        if (alive)
            notifyState();
        if (alive)
            TEdit::Change();
        return;
    }
    // The warning for a text with no value goes with the text; range control may show its own
    // again below.
    if (std::exchange(d->badReason, rules::ExpressionError::None) != rules::ExpressionError::None && GranError()) {
        SetFontColor(d->FNormColor);
        setGranError(false);
        if (!alive)
            return;
    }

    // 0. A number half typed while RepairOnLeave waits for the field to be left, or an expression
    //    typed, which is evaluated then: it is not read yet, and no number it does not have lies in
    //    range. The owner hears of the change.
    if (isHalfTyped()) {
        if (GranControl())
            enterWarning();
        if (alive)
            notifyState();
        if (alive)
            TEdit::Change();
        return;
    }

    // 1. The read is made for its repairs; an error it does not repair ends the change here,
    //    before the owner hears of it. A text that no read can turn into a number lies in no
    //    range: with range control on, the warning shows before the error goes on, so that the
    //    field is never left looking valid.
    const std::uint64_t change = ++d->changes;
    Variant number;
    try {
        number = Numb();
    } catch (...) {
        if (alive && GranControl() && currentNumb().isEmpty())
            enterWarning();
        if (alive)
            notifyState();
        throw;
    }
    if (!alive)
        return;
    // A read that repaired nothing left the text as it read it: a second read would give the same
    // number, so range control and the signals take this one (the common case, a keystroke).
    const auto untouched = [this, change] { return d->changes == change; };

    // 2. Range control. OnRangeOut runs at every change out of range, before the colour and the
    //    flag move, so on the way out it still sees the Normal state.
    std::exception_ptr rangeError;
    bool inside = true;
    if (GranControl()) {
        try {
            // The empty text that allowEmpty leaves is no number, and so none out of range.
            if (untouched())
                inside = number.isEmpty() || InGran(VarToFloat(number), d->FHGran, d->FVGran);
            else
                inside = (allowEmpty() && Text().empty()) || CheckGran();
            if (!alive) {
                // CheckGran's repair let the field be deleted: nothing is left to colour.
            } else if (!inside) {
                emit RangeOut();
                if (alive && OnRangeOut)
                    OnRangeOut(this);
                if (alive)
                    enterWarning();
            } else if (GranError()) {
                SetFontColor(d->FNormColor);
                setGranError(false);
            }
        } catch (...) {
            rangeError = std::current_exception();
        }
    }

    // 3. The owner hears of the change even when step 2 failed; the error goes on afterwards.
    if (alive && untouched() && !rangeError && !number.isEmpty())
        notifyState({VarToFloat(number), inside});
    else if (alive)
        notifyState();
    if (alive)
        TEdit::Change();
    if (rangeError)
        std::rethrow_exception(rangeError);
}

void TDigbox::notifyState()
{
    notifyState(rules::glance(Text(), OptionsOf(*this), {GranControl(), d->FHGran, d->FVGran}));
}

void TDigbox::notifyState(const rules::Glance& now)
{
    // The number first, so that a listener of either hears the final state. Without keyboard
    // tracking, what the user types is held back while the field has the focus.
    if (!rules::sameValue(now.value, d->notifiedValue) && !holdsBack()) {
        if (!notifyValue(now.value, changeIsUsers()))
            return;
    }
    takeAcceptable(now.acceptable);
}

bool TDigbox::holdsBack() const
{
    return !d->keyboardTracking && changeIsUsers() && hasFocus();
}

void TDigbox::takeAcceptable(bool acceptable)
{
    // What a correction to the previous value goes back to: a number the field has told of, not
    // one held back while the user types.
    if (acceptable && !holdsBack()) {
        d->lastAcceptable = text();
    }
    if (d->up)
        updateButtons(); // a step can be made, or no more
    if (assign(d->acceptable, acceptable))
        emit acceptableNumberChanged(acceptable);
}

void TDigbox::correct()
{
    if (d->correctionMode == KeepAndFlag || hasAcceptableNumber())
        return;
    std::optional<std::string> text;
    if (d->correctionMode == CorrectToNearestValue)
        text = rules::nearestText(value(), {GranControl(), d->FHGran, d->FVGran}, OptionsOf(*this));
    if (!text && d->lastAcceptable)
        text = d->lastAcceptable->toStdString(); // and the nearest value where there is none
    if (text)
        runHeld([&] { editForUser([&] { SetText(*text); }); });
}

void TDigbox::commitTyping()
{
    // Enter, or the field left: a half-typed number is read, a number not acceptable corrected,
    // and the number held back told, each while the field is there.
    const QPointer<TDigbox> alive(this);
    readHalfTyped();
    if (alive)
        correct();
    if (alive)
        commitValue();
}

bool TDigbox::allowEmpty() const
{
    return d->allowEmpty;
}

void TDigbox::setAllowEmpty(bool on)
{
    if (!assign(d->allowEmpty, on))
        return;
    const QPointer<TDigbox> alive(this);
    emit allowEmptyChanged(on);
    if (alive)
        notifyAcceptable();
}

bool TDigbox::required() const
{
    return d->required;
}

void TDigbox::setRequired(bool on)
{
    if (!assign(d->required, on))
        return;
    const QPointer<TDigbox> alive(this);
    emit requiredChanged(on);
    if (alive)
        notifyAcceptable();
}

TDigbox::CorrectionMode TDigbox::correctionMode() const
{
    return d->correctionMode;
}

void TDigbox::setCorrectionMode(CorrectionMode mode)
{
    if (assign(d->correctionMode, mode))
        emit correctionModeChanged(mode);
}

bool TDigbox::notifyValue(double value, bool modified)
{
    const QPointer<TDigbox> alive(this);
    d->notifiedValue = value;
    emit valueChanged(value);
    if (alive && modified)
        emit valueModified(value);
    return alive;
}

void TDigbox::commitValue()
{
    const QPointer<TDigbox> alive(this);
    if (const double now = value(); !rules::sameValue(now, d->notifiedValue))
        notifyValue(now, true);
    if (alive && d->acceptable) {
        d->lastAcceptable = text();
    }
}

bool TDigbox::keyboardTracking() const
{
    return d->keyboardTracking;
}

void TDigbox::setKeyboardTracking(bool on)
{
    if (!assign(d->keyboardTracking, on))
        return;
    const QPointer<TDigbox> alive(this);
    emit keyboardTrackingChanged(on);
    if (alive && on)
        commitValue(); // nothing is held back any more
}

bool TDigbox::hasAcceptableNumber() const
{
    return d->acceptable;
}

void TDigbox::notifyAcceptable()
{
    takeAcceptable(rules::glance(Text(), OptionsOf(*this), {GranControl(), d->FHGran, d->FVGran}).acceptable);
}

bool TDigbox::IntOnly() const
{
    return flag(DigboxFlag::IntOnly);
}

void TDigbox::SetIntOnly(bool on)
{
    setOption(DigboxFlag::IntOnly, on, &TDigbox::IntOnlyChanged);
}

bool TDigbox::PositiveOnly() const
{
    return flag(DigboxFlag::PositiveOnly);
}

void TDigbox::SetPositiveOnly(bool on)
{
    setOption(DigboxFlag::PositiveOnly, on, &TDigbox::PositiveOnlyChanged);
}

bool TDigbox::NotExp() const
{
    return flag(DigboxFlag::NotExp);
}

void TDigbox::SetNotExp(bool on)
{
    setOption(DigboxFlag::NotExp, on, &TDigbox::NotExpChanged);
}

bool TDigbox::GranControl() const
{
    return flag(DigboxFlag::GranControl);
}

void TDigbox::SetGranControl(bool on)
{
    setOption(DigboxFlag::GranControl, on, &TDigbox::GranControlChanged);
}

bool TDigbox::GranError() const
{
    return flag(DigboxFlag::GranError);
}

double TDigbox::VGran() const
{
    return d->FVGran;
}

void TDigbox::SetVGran(double value)
{
    // A bound compares as a double compares: -0 is 0, and NaN, equal to nothing, always moves.
    if (!assign(d->FVGran, value))
        return;
    const QPointer<TDigbox> alive(this);
    emit VGranChanged(value);
    if (alive)
        notifyAcceptable();
}

double TDigbox::HGran() const
{
    return d->FHGran;
}

void TDigbox::SetHGran(double value)
{
    if (!assign(d->FHGran, value))
        return;
    const QPointer<TDigbox> alive(this);
    emit HGranChanged(value);
    if (alive)
        notifyAcceptable();
}

TColor TDigbox::GranColor() const
{
    return d->FGranColor;
}

void TDigbox::SetGranColor(TColor color)
{
    if (assign(d->FGranColor, color))
        emit GranColorChanged(granQColor());
}

void TDigbox::resetGranColor()
{
    SetGranColor(clRed);
}

QColor TDigbox::granQColor() const
{
    return ToQColor(d->FGranColor, palette());
}

void TDigbox::setGranColor(const QColor& color)
{
    SetGranColor(FromQColor(color));
}

bool TDigbox::RepairOnLeave() const
{
    return d->repairOnLeave;
}

void TDigbox::SetRepairOnLeave(bool on)
{
    if (assign(d->repairOnLeave, on))
        emit RepairOnLeaveChanged(on);
}

bool TDigbox::LocaleSeparator() const
{
    return d->localeSeparator;
}

void TDigbox::SetLocaleSeparator(bool on)
{
    if (!assign(d->localeSeparator, on))
        return;
    const QPointer<TDigbox> alive(this); // the change handling's and the slots' modal loops
    if (on) {
        // The program's separator is the one the text has been written with until now.
        d->ownSeparator = DecimalSeparator();
        takeLocaleSeparator();
        if (!alive)
            return;
    }
    emit LocaleSeparatorChanged(on);
    if (alive)
        notifyAcceptable();
}

char TDigbox::decimalSeparator() const
{
    return d->localeSeparator ? d->ownSeparator : DecimalSeparator();
}

void TDigbox::takeLocaleSeparator()
{
    const char separator = DecimalSeparatorFromSetting(locale().decimalPoint().toStdString());
    const char old = std::exchange(d->ownSeparator, separator);
    if (old == separator)
        return;
    // The number stays as it was: its separator becomes the new one, with the change handling of
    // any other write. Started by Qt (a change of locale), an error goes to the exception handler.
    const std::string text = rules::withSeparator(Text(), old, separator);
    runHeld([&] { SetText(text); });
}

double TDigbox::Increment() const
{
    return d->FIncrement;
}

void TDigbox::SetIncrement(double value)
{
    const double increment = std::isfinite(value) && value > 0 ? value : 0;
    if ((increment > 0) != (d->FIncrement > 0))
        ResetAccessibleInterface(this); // the value interface comes and goes with stepping
    if (!assign(d->FIncrement, increment))
        return;
    updateButtons();
    emit IncrementChanged(increment);
}

TDigbox::StepType TDigbox::stepType() const
{
    return d->stepType;
}

void TDigbox::setStepType(StepType type)
{
    if (!assign(d->stepType, type))
        return;
    updateButtons();
    emit stepTypeChanged(type);
}

void TDigbox::setRange(double minimum, double maximum)
{
    const QPointer<TDigbox> alive(this); // a slot's modal loop may let the field be deleted
    SetHGran(minimum);
    if (alive)
        SetVGran(maximum);
}

void TDigbox::setValue(double value)
{
    if (!std::isfinite(value) && !(std::isnan(value) && d->allowEmpty))
        return; // no number to write
    runHeld([&] { SetText(rules::writeValueText(value, OptionsOf(*this))); });
}

bool TDigbox::Step(int count)
{
    if (!(d->FIncrement > 0) || count == 0)
        return false;
    const std::string before = Text();
    const QPointer<TDigbox> alive(this);
    double value = 0;
    try {
        value = VarToFloat(Numb());
    } catch (const Exception&) {
        if (!alive || Text() != before)
            throw; // raised by the change handling of a repair: the owner's error, not the read's
        return false; // a text the field cannot read, such as an integer beyond 32 bits
    }
    if (!alive)
        return false; // the change handling of a repair let the field be deleted

    const rules::StepRange range{GranControl(), d->FHGran, d->FVGran};
    const double increment =
        d->stepType == AdaptiveDecimalStepType ? rules::adaptiveIncrement(value, count, d->FIncrement) : d->FIncrement;
    const std::optional<std::string> text = rules::stepText(value, count, increment, range, OptionsOf(*this), Text());
    if (!text)
        return false;
    SetText(*text);
    return true;
}

void TDigbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QPointer<TDigbox> alive(this);
        commitTyping(); // Enter ends the typing, before anyone hears of the key
        if (!alive)
            return;
    }
    const int count = d->FIncrement > 0 && !isReadOnly() ? stepsOfKey(*event) : 0;
    if (count == 0) {
        TEdit::keyPressEvent(event);
        return;
    }
    event->accept(); // a held key repeats: each repeat is a press of its own
    stepForUser(count);
}

void TDigbox::wheelEvent(QWheelEvent* event)
{
    if (!(d->FIncrement > 0) || isReadOnly() || !hasFocus()) {
        TEdit::wheelEvent(event); // left to the form around the field: a scroll passes it by
        return;
    }
    event->accept();
    if (const int steps = stepsOfWheel(*event, d->wheelDelta); steps != 0)
        stepForUser(steps);
}

void TDigbox::stepForUser(int count)
{
    // A step is an edit of the user's, and commits the number as Enter does.
    const QPointer<TDigbox> alive(this);
    runHeld([&] { editForUser([&] { Step(count); }); });
    if (alive)
        commitValue();
}

void TDigbox::focusOutEvent(QFocusEvent* event)
{
    // A menu of the field's own (its context menu) takes the focus for a moment: the typing goes
    // on. Otherwise the typing ends first, so that editingFinished finds it corrected and told.
    const QWidget* popup = QApplication::activePopupWidget();
    if (event->reason() != Qt::PopupFocusReason || !popup || popup->parentWidget() != this) {
        const QPointer<TDigbox> alive(this);
        commitTyping();
        if (!alive)
            return;
    }
    TEdit::focusOutEvent(event); // raises editingFinished
}

int TDigbox::displayDecimals() const
{
    return d->displayDecimals;
}

void TDigbox::setDisplayDecimals(int decimals)
{
    if (!assign(d->displayDecimals, decimals < 0 ? -1 : std::min(decimals, 17)))
        return;
    update();
    emit displayDecimalsChanged(d->displayDecimals);
}

bool TDigbox::isGroupSeparatorShown() const
{
    return d->groupSeparatorShown;
}

void TDigbox::setGroupSeparatorShown(bool on)
{
    if (!assign(d->groupSeparatorShown, on))
        return;
    update();
    emit groupSeparatorShownChanged(on);
}

QString TDigbox::shownText() const
{
    if (d->displayDecimals < 0 || hasFocus() || echoMode() != QLineEdit::Normal)
        return text(); // nor is a number shown that the echo mode hides
    const rules::Reading reading = rules::read(Text(), OptionsOf(*this));
    if (reading.verdict != rules::Verdict::Number)
        return text();
    const std::string group = d->groupSeparatorShown ? locale().groupSeparator().toStdString() : std::string();
    return QString::fromStdString(d->siPrefixes ? rules::shownPrefixedText(reading.number, d->displayDecimals, decimalSeparator(), group)
                                                : rules::shownText(reading.number, d->displayDecimals, decimalSeparator(), group));
}

void TDigbox::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    const bool rounded = shown != text();
    const bool units = (!d->prefix.isEmpty() || !d->suffix.isEmpty()) && !(text().isEmpty() && !placeholderText().isEmpty());
    if (!rounded)
        TEdit::paintEvent(event);
    if (!rounded && !units)
        return;
    // The rounded number where the line edit puts its own text: inside the contents and the text
    // margins, two pixels in from the sides, its line centred as the line edit centres it.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    if (rounded)
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect outer = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QRect contents = outer.marginsRemoved(textMargins());
    constexpr int horizontalMargin = 2;
    constexpr int verticalMargin = 1;
    const QFontMetrics metrics = fontMetrics();
    const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment());
    int top = contents.y() + (contents.height() - metrics.height() + 1) / 2;
    if (aligned & Qt::AlignTop)
        top = contents.y() + verticalMargin;
    else if (aligned & Qt::AlignBottom)
        top = contents.bottom() + 1 - metrics.height() - verticalMargin;
    const QRect line(contents.x() + horizontalMargin, top, contents.width() - 2 * horizontalMargin, metrics.height());
    // Where the line edit starts a text that fits: it counts a pixel for the caret, and one more
    // at the right.
    const QFontMetricsF exact(font());
    const qreal natural = exact.horizontalAdvance(rounded ? shown : displayText());
    const int used = qRound(natural) + 1;
    int start = line.x();
    if (used <= line.width()) {
        if (aligned & Qt::AlignRight)
            start = line.x() + line.width() - used - 1;
        else if (aligned & Qt::AlignHCenter)
            start = line.x() - (used - line.width()) / 2;
    }
    const int flags = static_cast<int>(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
    painter.setClipRect(rounded ? contents : outer);
    painter.setPen(panel.palette.color(QPalette::Text));
    if (rounded)
        painter.drawText(QRect(start, line.y(), line.right() + 1 - start, line.height()), flags, shown);
    if (!units)
        return;
    // The units at the fractions of a pixel where the line edit would put characters around the
    // text, in the room the text margins keep for them.
    painter.setClipRect(outer);
    const qreal width = std::min(natural, qreal(line.width()));
    const qreal before = exact.horizontalAdvance(d->prefix);
    painter.drawText(QRectF(start - before, line.y(), before, line.height()), flags, d->prefix);
    painter.drawText(QRectF(start + width, line.y(), exact.horizontalAdvance(d->suffix), line.height()), flags, d->suffix);
}

QString TDigbox::prefix() const
{
    return d->prefix;
}

bool TDigbox::setUnit(QString Private::*which, const QString& unit)
{
    const auto shown = [this] { return !d->prefix.isEmpty() || !d->suffix.isEmpty(); };
    const bool before = shown();
    if (!assign(d.get()->*which, unit))
        return false;
    if (before != shown())
        ResetAccessibleInterface(this); // the value read with the units comes and goes with them
    d->unit = d->suffix.trimmed().toStdString();
    makeRoom();
    return true;
}

void TDigbox::setPrefix(const QString& prefix)
{
    if (setUnit(&Private::prefix, prefix))
        emit prefixChanged(prefix);
}

QString TDigbox::suffix() const
{
    return d->suffix;
}

void TDigbox::setSuffix(const QString& suffix)
{
    if (!setUnit(&Private::suffix, suffix))
        return;
    const QPointer<TDigbox> alive(this);
    emit suffixChanged(suffix);
    if (alive && d->siPrefixes)
        notifyAcceptable(); // the suffix typed in is no number
}

bool TDigbox::siPrefixes() const
{
    return d->siPrefixes;
}

void TDigbox::setSiPrefixes(bool on)
{
    if (!assign(d->siPrefixes, on))
        return;
    update();
    const QPointer<TDigbox> alive(this);
    emit siPrefixesChanged(on);
    if (alive)
        notifyAcceptable();
}

void TDigbox::makeRoom()
{
    // On top of the margins the line edit was given, which stay.
    const QFontMetrics metrics = fontMetrics();
    const int buttons = d->up ? d->up->width() : 0;
    const QMargins room(metrics.horizontalAdvance(d->prefix), 0, metrics.horizontalAdvance(d->suffix) + buttons, 0);
    setTextMargins(textMargins() - std::exchange(d->room, room) + room);
    update();
}

TDigbox::ButtonSymbols TDigbox::buttonSymbols() const
{
    return d->buttonSymbols;
}

void TDigbox::setButtonSymbols(ButtonSymbols symbols)
{
    if (!assign(d->buttonSymbols, symbols))
        return;
    updateButtons();
    makeRoom();
    emit buttonSymbolsChanged(symbols);
}

void TDigbox::updateButtons()
{
    if (d->buttonSymbols == NoButtons) {
        delete d->up;
        delete d->down;
        return;
    }
    if (!d->up) {
        // Tool buttons of the application's style, which repeat while held and take no focus.
        const auto make = [this](int count) {
            auto* button = new QToolButton(this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRepeat(true);
            button->setCursor(Qt::ArrowCursor);
            connect(button, &QToolButton::clicked, this, [this, count] { stepForUser(count); });
            button->show();
            return button;
        };
        d->up = make(1);
        d->down = make(-1);
    }
    const bool arrows = d->buttonSymbols == UpDownArrows;
    d->up->setArrowType(arrows ? Qt::UpArrow : Qt::NoArrow);
    d->down->setArrowType(arrows ? Qt::DownArrow : Qt::NoArrow);
    d->up->setText(arrows ? QString() : QStringLiteral("+"));
    d->down->setText(arrows ? QString() : QStringLiteral("\u2212"));
    d->up->setAccessibleName(QCoreApplication::translate("Digbox::TDigbox", "Step up"));
    d->down->setAccessibleName(QCoreApplication::translate("Digbox::TDigbox", "Step down"));
    // At the right edge, inside the frame, one above the other.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect inside = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int half = inside.height() / 2;
    d->up->setGeometry(inside.right() + 1 - width, inside.y(), width, half);
    d->down->setGeometry(inside.right() + 1 - width, inside.y() + half, width, inside.height() - half);
    // Each as a step its way could be made now.
    const bool steps = isEnabled() && !isReadOnly();
    const rules::StepRange range{GranControl(), d->FHGran, d->FVGran};
    const rules::Options options = OptionsOf(*this);
    const bool adaptive = d->stepType == AdaptiveDecimalStepType;
    d->up->setEnabled(steps && rules::canStep(Text(), 1, d->FIncrement, adaptive, range, options));
    d->down->setEnabled(steps && rules::canStep(Text(), -1, d->FIncrement, adaptive, range, options));
}

void TDigbox::resizeEvent(QResizeEvent* event)
{
    TEdit::resizeEvent(event);
    if (d->up)
        updateButtons();
}

void TDigbox::changeEvent(QEvent* event)
{
    TEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && GranError())
        describeWarning();
    if (event->type() == QEvent::LocaleChange && d->localeSeparator)
        takeLocaleSeparator();
    if (d->up && (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange ||
                  event->type() == QEvent::StyleChange || event->type() == QEvent::LanguageChange))
        updateButtons();
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !d->room.isNull())
        makeRoom(); // the units' and the buttons' widths
}

bool TDigbox::flag(std::uint8_t bit) const
{
    return (d->FFlags & bit) != 0;
}

void TDigbox::setOption(std::uint8_t bit, bool on, void (TDigbox::*changed)(bool))
{
    if (flag(bit) == on)
        return;
    setFlag(bit, on);
    const QPointer<TDigbox> alive(this); // a slot's modal loop may let the field be deleted
    emit(this->*changed)(on);
    if (alive)
        notifyAcceptable();
}

void TDigbox::setFlag(std::uint8_t bit, bool on)
{
    d->FFlags = static_cast<std::uint8_t>(on ? d->FFlags | bit : d->FFlags & ~bit);
}

void TDigbox::enterWarning()
{
    if (GranError())
        return;
    SetFontColor(d->FGranColor);
    setGranError(true);
}

void TDigbox::setGranError(bool error)
{
    setFlag(DigboxFlag::GranError, error);
    // A colour reaches no screen reader: the description says it too. Setting it makes Qt announce
    // the change (DescriptionChanged) to whatever assistive technology is listening.
    if (error) {
        d->ownDescription = accessibleDescription();
        describeWarning();
    } else {
        setAccessibleDescription(d->ownDescription);
    }
    emit GranErrorChanged(error);
}

void TDigbox::describeWarning()
{
    if (d->badReason != rules::ExpressionError::None) {
        setAccessibleDescription(badExpressionDescription(d->badReason));
        return;
    }
    setAccessibleDescription(outOfRangeDescription(QString::fromStdString(FloatToStr(d->FHGran, decimalSeparator())),
                                                   QString::fromStdString(FloatToStr(d->FVGran, decimalSeparator()))));
}

} // namespace Digbox
