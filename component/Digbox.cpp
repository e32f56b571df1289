// SPDX-License-Identifier: MIT
#include <Digbox/component/Digbox.h>

#include "component/AccessibleDigbox.h"
#include <Digbox/component/QtColor.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Digbox {

namespace {

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

const Variant resetValue{std::uint8_t{0}};

// The float text of a number the field writes. Fifteen digits rounded away from zero would put the
// largest doubles past the largest double, and the field would then read its own text as too large
// and repair it to "0": those are written rounded toward zero instead.
std::string readableFloatText(double value, char separator)
{
    if (std::isfinite(value) && std::fabs(value) > LargestReadableFloat)
        value = std::copysign(LargestReadableFloat, value);
    return FloatToStr(value, separator);
}

// The number of a Variant as value() gives it: NaN for no number.
double valueOf(const Variant& number) noexcept
{
    return number.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : VarToFloat(number);
}

bool sameValue(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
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
    const auto k = static_cast<unsigned char>(key);
    if (k == 8 || k == 13 || isAsciiDigit(k))
        return key;
    if (key == ',' || key == '.') {
        if ((flags & DigboxFlag::IntOnly) != 0 || text.find(separator) != std::string_view::npos)
            return 0;
        return separator;
    }
    const auto position = static_cast<std::size_t>(std::clamp<int>(caret, 0, static_cast<int>(text.size())));
    if (key == '-') {
        if (position == 0)
            return (flags & DigboxFlag::PositiveOnly) != 0 ? 0 : '-';
        return text[position - 1] == 'E' ? '-' : 0;
    }
    if (isLetter(k)) {
        if ((flags & DigboxFlag::NotExp) != 0 || text.find('E') != std::string_view::npos || position == 0)
            return 0;
        if (position == 1 && text.front() == '-')
            return 0;
        return 'E';
    }
    return 0;
}

bool InGran(double X, double ALow, double AHigh)
{
    if (X < ALow)
        return false;
    if (X > AHigh)
        return false;
    return true;
}

struct TDigbox::Private {
    std::uint8_t FFlags = 0;
    TColor FNormColor;
    double FVGran = 0;
    double FHGran = 0;
    TColor FGranColor = clRed;
    double FIncrement = 0;
    bool repairOnLeave = false;
    bool localeSeparator = false;
    char ownSeparator = '.';   // the locale's, while localeSeparator is on
    double notifiedValue = 0;  // the value last raised by valueChanged (the empty text's at first)
    int wheelDelta = 0;        // wheel turns not yet a whole step, in eighths of a degree
    QString ownDescription;    // the accessible description set by others, kept during a warning
};

TDigbox::TDigbox(QWidget* owner)
    : TEdit(owner)
    , d(std::make_unique<Private>())
{
    d->FNormColor = FontColor();
    InstallAccessibleDigboxFactory();
}

TDigbox::~TDigbox() = default;

Variant TDigbox::Numb()
{
    // Each step reads the text afresh: a repair made by an earlier step, and whatever the nested
    // change handling did after it, is what the next step sees. Only a conversion error or an
    // overflow of the field's own parse is repaired; every error of a repair's change handling,
    // the owner's handlers included, goes on to the caller.
    if (IntOnly()) {
        const std::string text = Text();
        if (text.find('E') != std::string::npos) {
            const FloatParseResult parsed = TryStrToFloat(text, decimalSeparator());
            if (parsed.status != FloatParseStatus::Ok)
                return repair();
            // ERangeError and EInvalidOp are not ours to repair: they leave the text alone.
            const std::int32_t rounded = RoundToInt32(parsed.value);
            if (text.find("E-") != std::string::npos)
                SetText(IntToStr(rounded));
        } else if (!TryStrToInt(text)) {
            return repair();
        }
    }
    if (PositiveOnly() && Text().starts_with('-'))
        return repair();
    const FloatParseResult parsed = TryStrToFloat(Text(), decimalSeparator());
    if (parsed.status != FloatParseStatus::Ok)
        return repair();
    return Variant(parsed.value);
}

Variant TDigbox::currentNumb() const noexcept
{
    // The steps of Numb, on a copy of the text.
    std::string text = Text();
    if (IntOnly()) {
        if (text.find('E') != std::string::npos) {
            const FloatParseResult parsed = TryStrToFloat(text, decimalSeparator());
            if (parsed.status != FloatParseStatus::Ok)
                return resetValue;
            const double rounded = std::nearbyint(parsed.value); // ties to even, as the read rounds
            if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
                  rounded <= std::numeric_limits<std::int32_t>::max()))
                return {}; // the read raises
            if (text.find("E-") != std::string::npos)
                text = IntToStr(static_cast<std::int64_t>(rounded));
        } else if (!TryStrToInt(text)) {
            return resetValue;
        }
    }
    if (PositiveOnly() && text.starts_with('-'))
        return resetValue;
    const FloatParseResult parsed = TryStrToFloat(text, decimalSeparator());
    if (parsed.status != FloatParseStatus::Ok)
        return resetValue;
    return Variant(parsed.value);
}

Variant TDigbox::repair()
{
    SetText("0");
    return resetValue;
}

double TDigbox::value() const noexcept
{
    return valueOf(currentNumb());
}

void TDigbox::SetNumb(const Variant& value)
{
    SetText(IntOnly() ? IntToStr(VarToInt(value)) : readableFloatText(VarToFloat(value), decimalSeparator()));
}

bool TDigbox::NumbInGran(double ALow, double AHigh)
{
    return InGran(VarToFloat(Numb()), ALow, AHigh);
}

bool TDigbox::CheckGran()
{
    return NumbInGran(d->FHGran, d->FVGran);
}

void TDigbox::KeyPress(char& key)
{
    key = FilterKey(key, textAsSingleBytes(), CaretPosition(), d->FFlags, decimalSeparator());
    TEdit::KeyPress(key);
}

bool TDigbox::isIntermediate() const
{
    if (!d->repairOnLeave)
        return false;
    const QString current = text();
    return current.isEmpty() || (current == u"-" && !PositiveOnly());
}

bool TDigbox::isHalfTyped() const
{
    return hasFocus() && isIntermediate();
}

void TDigbox::readHalfTyped()
{
    if (isIntermediate())
        runHeld([this] { Numb(); });
}

void TDigbox::Change()
{
    // 0. A number half typed while RepairOnLeave waits for the field to be left: it is not read
    //    yet, and no number it does not have lies in range. The owner hears of the change.
    if (isHalfTyped()) {
        if (GranControl())
            enterWarning();
        notifyValue();
        TEdit::Change();
        return;
    }

    // 1. The read is made for its repairs; an error it does not repair ends the change here,
    //    before the owner hears of it. A text that no read can turn into a number lies in no
    //    range: with range control on, the warning shows before the error goes on, so that the
    //    field is never left looking valid.
    try {
        Numb();
    } catch (...) {
        if (GranControl() && currentNumb().isEmpty())
            enterWarning();
        notifyValue();
        throw;
    }

    // 2. Range control. OnRangeOut runs at every change out of range, before the colour and the
    //    flag move, so on the way out it still sees the Normal state.
    std::exception_ptr rangeError;
    if (GranControl()) {
        try {
            if (!CheckGran()) {
                emit RangeOut();
                if (OnRangeOut)
                    OnRangeOut(this);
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
    //    The number is told first, so that a listener of either hears the final state.
    notifyValue();
    TEdit::Change();
    if (rangeError)
        std::rethrow_exception(rangeError);
}

void TDigbox::notifyValue()
{
    const double now = value();
    if (sameValue(now, d->notifiedValue))
        return;
    d->notifiedValue = now;
    emit valueChanged(now);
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
    if (assign(d->FVGran, value))
        emit VGranChanged(value);
}

double TDigbox::HGran() const
{
    return d->FHGran;
}

void TDigbox::SetHGran(double value)
{
    if (assign(d->FHGran, value))
        emit HGranChanged(value);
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
    if (on) {
        // The program's separator is the one the text has been written with until now.
        d->ownSeparator = DecimalSeparator();
        takeLocaleSeparator();
    }
    emit LocaleSeparatorChanged(on);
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
    std::string text = Text();
    std::replace(text.begin(), text.end(), old, separator);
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
    if (assign(d->FIncrement, increment))
        emit IncrementChanged(increment);
}

bool TDigbox::Step(int count)
{
    if (!(d->FIncrement > 0) || count == 0)
        return false;
    const std::string before = Text();
    double value = 0;
    try {
        value = VarToFloat(Numb());
    } catch (const Exception&) {
        if (Text() != before)
            throw; // raised by the change handling of a repair: the owner's error, not the read's
        return false; // a text the field cannot read, such as an integer beyond 32 bits
    }

    double step = d->FIncrement;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    if (GranControl()) {
        low = d->FHGran;
        high = d->FVGran;
    }
    if (PositiveOnly())
        low = std::max(low, 0.0);
    if (IntOnly()) {
        step = std::max(1.0, std::nearbyint(step));
        low = std::ceil(low);
        high = std::floor(high);
    }
    // Inside the bounds a step stops at them; outside, it may only move toward them.
    double target = value + step * count;
    if (!std::isfinite(target))
        return false; // past the largest double there is no number to step to
    if (count > 0) {
        if (value >= high)
            return false;
        target = std::min(target, high);
    } else {
        if (value <= low)
            return false;
        target = std::max(target, low);
    }

    std::string text;
    try {
        // Written through the float text, 15 digits: ten steps of 0.1 from 0 give "1".
        text = IntOnly() ? IntToStr(VarToInt(Variant(target))) : readableFloatText(target, decimalSeparator());
    } catch (const Exception&) {
        return false; // no integer of 32 bits holds it
    }
    if (text == Text())
        return false;
    SetText(text);
    return true;
}

void TDigbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        readHalfTyped(); // Enter ends the typing: the text is read before anyone hears of the key
    int count = 0;
    if (d->FIncrement > 0 && !isReadOnly() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up: count = 1; break;
        case Qt::Key_Down: count = -1; break;
        case Qt::Key_PageUp: count = 10; break;
        case Qt::Key_PageDown: count = -10; break;
        default: break;
        }
    }
    if (count == 0) {
        TEdit::keyPressEvent(event);
        return;
    }
    event->accept(); // a held key repeats: each repeat is a press of its own
    runHeld([&] { Step(count); });
}

void TDigbox::wheelEvent(QWheelEvent* event)
{
    if (!(d->FIncrement > 0) || isReadOnly() || !hasFocus()) {
        TEdit::wheelEvent(event); // left to the form around the field: a scroll passes it by
        return;
    }
    event->accept();
    // A wheel with a finer resolution sends parts of a notch; a step is made per whole notch.
    d->wheelDelta += event->angleDelta().y();
    const int notches = d->wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    d->wheelDelta -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        runHeld([&] { Step(notches); });
}

void TDigbox::focusOutEvent(QFocusEvent* event)
{
    TEdit::focusOutEvent(event);
    // A menu of the field's own (its context menu) takes the focus for a moment: the typing goes on.
    const QWidget* popup = QApplication::activePopupWidget();
    if (event->reason() == Qt::PopupFocusReason && popup && popup->parentWidget() == this)
        return;
    readHalfTyped();
}

void TDigbox::changeEvent(QEvent* event)
{
    TEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && GranError())
        describeWarning();
    if (event->type() == QEvent::LocaleChange && d->localeSeparator)
        takeLocaleSeparator();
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
    emit(this->*changed)(on);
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
    setAccessibleDescription(tr("Out of range: the number must lie from %1 to %2")
                                 .arg(QString::fromStdString(FloatToStr(d->FHGran, decimalSeparator())),
                                      QString::fromStdString(FloatToStr(d->FVGran, decimalSeparator()))));
}

} // namespace Digbox
