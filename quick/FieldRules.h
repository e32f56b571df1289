// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/quick/quick_export.h>

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QInputMethodEvent;
class QMouseEvent;
class QKeyEvent;
class QWheelEvent;

namespace Digbox {

struct FieldState;

namespace rules {
struct Glance;
enum class ExpressionError : std::uint8_t;
}

/// The number field's rules for a Qt Quick text field: what DigboxField is made of. It watches
/// one TextField (its parent, unless field names another) and gives it the Widgets field's
/// behaviour: the keystroke filter on typed keys, pastes and input-method commits (a paste is
/// filtered as if its characters were typed, one edit), the read that repairs the text at every
/// change, undo and redo of the user's edits with their repairs (Ctrl+Z and the platform's redo
/// keys; TextInput's own undo() and canUndo know only Qt's history, which a repair clears), range
/// control with granError and the out-of-range event, stepping with the keys and the wheel, and
/// the separator of its locale.
///
/// At one change it raises, in this order: rangeOut at every change while the number is out of
/// range (range control on), granErrorChanged when granError moves, valueChanged when value
/// moved, acceptableNumberChanged when that answer moved, then changed. A number whose read raises
/// (integers only, beyond 32 bits) ends the change before changed, as the Widgets field does, and
/// is reported as a QML warning.
class DIGBOX_QUICK_EXPORT FieldRules : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(bool intOnly READ intOnly WRITE setIntOnly NOTIFY intOnlyChanged)
    Q_PROPERTY(bool positiveOnly READ positiveOnly WRITE setPositiveOnly NOTIFY positiveOnlyChanged)
    Q_PROPERTY(bool notExp READ notExp WRITE setNotExp NOTIFY notExpChanged)
    Q_PROPERTY(bool granControl READ granControl WRITE setGranControl NOTIFY granControlChanged)
    Q_PROPERTY(double vGran READ vGran WRITE setVGran NOTIFY vGranChanged)
    Q_PROPERTY(double hGran READ hGran WRITE setHGran NOTIFY hGranChanged)
    Q_PROPERTY(QColor granColor READ granColor WRITE setGranColor NOTIFY granColorChanged)
    Q_PROPERTY(double increment READ increment WRITE setIncrement NOTIFY incrementChanged)
    Q_PROPERTY(StepType stepType READ stepType WRITE setStepType NOTIFY stepTypeChanged)
    Q_PROPERTY(bool keyboardTracking READ keyboardTracking WRITE setKeyboardTracking NOTIFY keyboardTrackingChanged)
    Q_PROPERTY(bool allowEmpty READ allowEmpty WRITE setAllowEmpty NOTIFY allowEmptyChanged)
    Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY requiredChanged)
    Q_PROPERTY(CorrectionMode correctionMode READ correctionMode WRITE setCorrectionMode NOTIFY correctionModeChanged)
    Q_PROPERTY(int displayDecimals READ displayDecimals WRITE setDisplayDecimals NOTIFY displayDecimalsChanged)
    Q_PROPERTY(bool acceptsExpression READ acceptsExpression WRITE setAcceptsExpression NOTIFY acceptsExpressionChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY suffixChanged)
    Q_PROPERTY(bool siPrefixes READ siPrefixes WRITE setSiPrefixes NOTIFY siPrefixesChanged)
    Q_PROPERTY(ButtonSymbols buttonSymbols READ buttonSymbols WRITE setButtonSymbols NOTIFY buttonSymbolsChanged)
    Q_PROPERTY(bool groupSeparatorShown READ isGroupSeparatorShown WRITE setGroupSeparatorShown NOTIFY groupSeparatorShownChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownTextChanged)
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY localeChanged)
    Q_PROPERTY(bool granError READ granError NOTIFY granErrorChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString decimalSeparator READ decimalSeparator NOTIFY localeChanged)
    Q_PROPERTY(QString rangeDescription READ rangeDescription NOTIFY rangeDescriptionChanged)
    Q_PROPERTY(bool repairOnLeave READ repairOnLeave WRITE setRepairOnLeave NOTIFY repairOnLeaveChanged)
    Q_PROPERTY(bool acceptableNumber READ hasAcceptableNumber NOTIFY acceptableNumberChanged)

public:
    /// How a step finds its size, as the Widgets field's stepType.
    enum StepType {
        DefaultStepType,         ///< increment, always
        AdaptiveDecimalStepType, ///< one unit of the decade below the number's leading digit
    };
    Q_ENUM(StepType)

    /// What happens to a number that is not acceptable when the field is left or Enter is
    /// pressed, as the Widgets field's correctionMode.
    enum CorrectionMode {
        CorrectToPreviousValue, ///< back to the text of the last acceptable number
        CorrectToNearestValue,  ///< to the nearest bound (or back, where there is no nearest)
        KeepAndFlag,            ///< left as it is, flagged by range control and acceptableNumber
    };
    Q_ENUM(CorrectionMode)

    /// The step buttons, as the Widgets field's.
    enum ButtonSymbols {
        UpDownArrows, ///< up and down arrows
        PlusMinus,    ///< "+" and "−"
        NoButtons,    ///< none
    };
    Q_ENUM(ButtonSymbols)

    /// All options off, both bounds 0, granColor red, no field yet.
    explicit FieldRules(QObject* parent = nullptr);
    ~FieldRules() override;

    /// The text field watched: the parent item unless set. Set once, before or at completion.
    QQuickItem* field() const;
    void setField(QQuickItem* field); ///< Sets the text field watched.

    /// Integers only: no separator can be typed, and a number with an exponent is rounded.
    bool intOnly() const;
    void setIntOnly(bool on); ///< Sets it; raises its signal when it moved.
    /// No negative numbers: no "-" can be typed at the start, and a negative text reads as 0.
    bool positiveOnly() const;
    void setPositiveOnly(bool on); ///< Sets it; raises its signal when it moved.
    /// No exponent letter can be typed.
    bool notExp() const;
    void setNotExp(bool on); ///< Sets it; raises its signal when it moved.
    /// Range control: every change compares the number with hGran..vGran.
    bool granControl() const;
    void setGranControl(bool on); ///< Sets it; raises its signal when it moved.
    /// The upper bound, included; 0 at the start.
    double vGran() const;
    void setVGran(double bound); ///< Sets it; raises its signal when it moved.
    /// The lower bound, included; 0 at the start.
    double hGran() const;
    void setHGran(double bound); ///< Sets it; raises its signal when it moved.
    /// The colour of the text while the number is out of range, over the colour the style gives
    /// it, which comes back afterwards; red at the start.
    QColor granColor() const;
    void setGranColor(const QColor& color); ///< Sets it; raises its signal when it moved.
    /// The step of the Up, Down, Page Up and Page Down keys and the wheel (with the focus); 0, off,
    /// at the start. A value not above 0, or not finite, turns stepping off.
    double increment() const;
    void setIncrement(double step); ///< Sets it; raises its signal when it moved.
    /// DefaultStepType at the start. AdaptiveDecimalStepType: a step moves the number by one unit of
    /// the decade below its leading digit, never less than increment (see TDigbox::stepType).
    StepType stepType() const;
    void setStepType(StepType type); ///< Sets it; raises its signal when it moved.
    /// The name of the locale whose decimal separator the text is read and written with ("de_DE",
    /// as QLocale takes it), or empty, the start, for the application's default locale, read again
    /// whenever a change of language or locale reaches the field: its window passes on the
    /// LanguageChange that Qt sends when a translation is installed, and a LocaleChange sent to
    /// the window (a program that calls QLocale::setDefault sends one there). A change swaps the
    /// separator in the text, so the number stays as it was; localeChanged comes once the text has
    /// the new separator.
    QString localeName() const;
    void setLocaleName(const QString& name); ///< Sets it; raises its signal when it moved.
    /// The separator the field reads, writes and lets be typed now.
    QString decimalSeparator() const;

    /// Whether the number was out of range at the last change with range control on.
    bool granError() const;
    /// What a read would yield now, without its effects: 0 for a text a read repairs, NaN for one
    /// whose read raises.
    double value() const;
    /// Writes the number as the Widgets field's setValue does: integer text for integers only,
    /// else float text with as many digits as it takes to read back as exactly the value (15 when
    /// they do, up to 17). A value that does not fit leaves the text as it was and
    /// raises a JavaScript error for a JavaScript caller, or tells a QML warning for one in C++.
    void setValue(double value);
    /// While out of range, what the field says of it to assistive technology, in the language
    /// of the installed translation (while the text has no value, an expression or a number with
    /// letters, why); empty otherwise.
    QString rangeDescription() const;

    /// Off at the start: every change is read, and a text that does not read is repaired at once,
    /// so "-" typed first becomes "0". On, a text that can still become a number by typing (the
    /// empty text, and "-" unless positiveOnly) is left as typed while the field has the active
    /// focus; range control counts it as out of range (granError, the colour, the description;
    /// rangeOut is not raised for it). When the field loses the focus, and on Enter, the text is
    /// read and repaired as any read repairs. As the Widgets field's RepairOnLeave.
    bool repairOnLeave() const;
    void setRepairOnLeave(bool on); ///< Sets it; acts from the next change.

    /// On at the start: valueChanged follows every change. Off, a number the user types is held
    /// back while the field has the active focus, and told on Enter, when the field is left, at a
    /// step and at a write of the program's, as the Widgets field's keyboardTracking.
    bool keyboardTracking() const;
    void setKeyboardTracking(bool on); ///< Sets it; turned on, a number held back is told at once.

    /// Off at the start. On, the empty text stays empty, with the field's placeholderText: value is
    /// NaN, range control leaves it alone, a step starts from 0, and it is acceptable unless
    /// required. As the Widgets field's allowEmpty.
    bool allowEmpty() const;
    void setAllowEmpty(bool on); ///< Sets it; acts from the next change or read.
    /// With allowEmpty, the empty text is not acceptable. Off at the start.
    bool required() const;
    void setRequired(bool on); ///< Sets it.
    /// KeepAndFlag at the start; see CorrectionMode and the Widgets field's correctionMode.
    CorrectionMode correctionMode() const;
    void setCorrectionMode(CorrectionMode mode); ///< Sets it.

    /// -1 (off) at the start. From 0 to 17, the field shows its number rounded to that many
    /// decimals while it does not have the active focus, drawn over its text in its font, in its
    /// palette's text colour (or the warning's); the text, value and every signal keep the exact
    /// number. As the Widgets field's displayDecimals.
    int displayDecimals() const;
    void setDisplayDecimals(int decimals); ///< Sets it; below 0 is off, above 17 is 17.
    /// Off at the start: with shown precision, digits grouped by the locale's group separator.
    bool isGroupSeparatorShown() const;
    void setGroupSeparatorShown(bool on); ///< Sets it.
    /// What the field shows: the rounded number without the focus, else the text itself.
    QString shownText() const;

    /// Off at the start. On, arithmetic can be typed and is evaluated on Enter and when the field
    /// is left, as the Widgets field's acceptsExpression; the numeric-only input method hints the
    /// rules gave the field become Qt::ImhPreferNumbers meanwhile.
    bool acceptsExpression() const;
    void setAcceptsExpression(bool on); ///< Sets it; acts from the next keystroke.

    /// Empty at the start: the unit shown before the number, no part of the text, as the Widgets
    /// field's prefix. The rules draw it in the field's font and colour, in room they add to its
    /// left padding (taken as the field has it when the units are first set).
    QString prefix() const;
    void setPrefix(const QString& prefix); ///< Sets it.
    /// Empty at the start: the unit shown after the number, as the Widgets field's suffix, in
    /// room the rules add to the field's right padding.
    QString suffix() const;
    void setSuffix(const QString& suffix); ///< Sets it.
    /// Off at the start: a number may end in a unit prefix ("4.7k"), as the Widgets field's
    /// siPrefixes.
    bool siPrefixes() const;
    void setSiPrefixes(bool on); ///< Sets it; acts from the next keystroke or read.
    /// NoButtons at the start: the step buttons, as the Widgets field's buttonSymbols. Otherwise
    /// two of the style's tool buttons at the field's right edge, in room the rules add to its
    /// right padding, step as Up and Down do, repeat while held, take no focus, and are disabled
    /// where no step can be made (stepping off, the field read-only or disabled, the number at its
    /// bound, a text that gives no number). Screen readers find them as "Step up" and "Step down".
    ButtonSymbols buttonSymbols() const;
    void setButtonSymbols(ButtonSymbols symbols); ///< Sets it.

    /// Whether the text is an acceptable number now: it reads as a number as it stands, with
    /// nothing a read would repair or rewrite and no error, and, with range control on, lies
    /// within hGran..vGran. Right at creation and after every change of the text, an option or a
    /// bound; reading it changes nothing. (TextField's acceptableInput belongs to a validator,
    /// which also holds back accepted and editingFinished; this one holds back nothing.)
    bool hasAcceptableNumber() const;

    /// Reads the text as a number, repairing a text that does not read to "0" (with the change
    /// handling that follows). A read that raises (integers only, beyond 32 bits) leaves the text
    /// as it was and raises a JavaScript error for a JavaScript caller; a C++ caller gets NaN and a
    /// QML warning, and the engine keeps no error for its next evaluation.
    Q_INVOKABLE double numb();
    /// Reads the number and tells whether it lies within low..high.
    Q_INVOKABLE bool numbInGran(double low, double high);
    /// Steps the number by count increments, as the keys do; false when no step can be made.
    Q_INVOKABLE bool step(int count);

    void classBegin() override;        ///< Part of QML's creation: nothing to do before the properties.
    /// Part of QML's creation: with every property set, takes the parent as the field when none is
    /// named, reads a text the field was given, and writes a value given before there was a field.
    void componentComplete() override;

Q_SIGNALS:
    void fieldChanged(); ///< field moved
    void intOnlyChanged(bool on); ///< intOnly moved
    void positiveOnlyChanged(bool on); ///< positiveOnly moved
    void notExpChanged(bool on); ///< notExp moved
    void granControlChanged(bool on); ///< granControl moved
    void vGranChanged(double bound); ///< vGran moved
    void hGranChanged(double bound); ///< hGran moved
    void granColorChanged(const QColor& color); ///< granColor moved
    void incrementChanged(double step); ///< increment moved
    void stepTypeChanged(Digbox::FieldRules::StepType type); ///< stepType moved
    void localeChanged(); ///< localeName moved, or the separator with the application's locale
    void granErrorChanged(bool error); ///< granError moved: error is its new state
    void valueChanged(double value); ///< value moved; value is the new one, after every repair of the change
    /// Right after valueChanged, when the user moved the number; never for the program's writes.
    void valueModified(double value);
    void keyboardTrackingChanged(bool on); ///< keyboardTracking moved
    void allowEmptyChanged(bool on); ///< allowEmpty moved
    void requiredChanged(bool on); ///< required moved
    void correctionModeChanged(Digbox::FieldRules::CorrectionMode mode); ///< correctionMode moved
    void displayDecimalsChanged(int decimals); ///< displayDecimals moved
    void groupSeparatorShownChanged(bool on); ///< groupSeparatorShown moved
    void shownTextChanged(); ///< shownText moved
    void acceptsExpressionChanged(bool on); ///< acceptsExpression moved
    void prefixChanged(const QString& prefix); ///< prefix moved
    void suffixChanged(const QString& suffix); ///< suffix moved
    void siPrefixesChanged(bool on);           ///< siPrefixes moved
    void buttonSymbolsChanged(Digbox::FieldRules::ButtonSymbols symbols); ///< buttonSymbols moved
    void rangeDescriptionChanged(); ///< rangeDescription moved: the warning came or went, a bound or the language changed
    void repairOnLeaveChanged(bool on); ///< repairOnLeave moved
    void acceptableNumberChanged(bool acceptable); ///< hasAcceptableNumber() moved: acceptable is its new answer
    /// The number is out of range at this change (range control on). Raised as the field's own
    /// rangeOut() too, when it has one.
    void rangeOut();
    /// The text changed and has been read: value, granError and the text are final. Raised as the
    /// field's own changed() too, when it has one.
    void changed();
    /// A typed, pasted, dropped or committed character was refused by the keystroke filter, or a
    /// paste was refused whole (several separators that do not make a number of the locale), as
    /// QLineEdit::inputRejected tells of a key its validator refused. Raised as the field's own
    /// inputRejected() too, when it has one.
    void inputRejected();

protected:
    /// Filters the field's typed keys and input-method commits, and steps with its keys and wheel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onTextChanged();
    void onTextEdited();
    void onCaretMoved();
    void onStepButton(int count);

private:
    // Helpers of the library's own, which no program calls: not exported, free to change.
    DIGBOX_QUICK_NO_EXPORT double read(); // the read with its repairs; raises as the Widgets field's
    DIGBOX_QUICK_NO_EXPORT void raise(const std::exception& error);
    DIGBOX_QUICK_NO_EXPORT bool takeSeparator(); // false when the separator stayed
    DIGBOX_QUICK_NO_EXPORT void forwardSignals(QQuickItem* field);
    DIGBOX_QUICK_NO_EXPORT void readGivenText();
    DIGBOX_QUICK_NO_EXPORT void showWarningColour(bool on);
    DIGBOX_QUICK_NO_EXPORT void applyColour(); // the warning's colour, or none under the cover
    DIGBOX_QUICK_NO_EXPORT void updateShown(); // the cover with the rounded number, and shownTextChanged
    // An object of QML over the field, from a component the engine keeps under name.
    DIGBOX_QUICK_NO_EXPORT QObject* createFor(const char* name, const char* source);
    DIGBOX_QUICK_NO_EXPORT void setGranError(bool error);
    DIGBOX_QUICK_NO_EXPORT void describeWarning();
    DIGBOX_QUICK_NO_EXPORT void describeStepping();
    DIGBOX_QUICK_NO_EXPORT QVariant readDescription();
    DIGBOX_QUICK_NO_EXPORT void writeDescription(const QVariant& value);
    DIGBOX_QUICK_NO_EXPORT void notifyState(); // valueChanged, acceptableNumberChanged
    DIGBOX_QUICK_NO_EXPORT void notifyState(const rules::Glance& now);
    DIGBOX_QUICK_NO_EXPORT void notifyValue(double value, bool modified); // valueChanged, valueModified
    // The number held back without keyboard tracking, told as the user's: Enter, leave, step.
    DIGBOX_QUICK_NO_EXPORT void commitValue();
    DIGBOX_QUICK_NO_EXPORT bool holdsBack() const; // the user's change, not told yet
    DIGBOX_QUICK_NO_EXPORT void stepForUser(int count);
    // The answer of acceptableNumber, and the text a correction goes back to.
    DIGBOX_QUICK_NO_EXPORT void takeAcceptable(bool acceptable);
    DIGBOX_QUICK_NO_EXPORT void correct(); // by correctionMode
    // Enter, or the field left: a half-typed number read, corrected, and told.
    DIGBOX_QUICK_NO_EXPORT void commitTyping();
    DIGBOX_QUICK_NO_EXPORT void watchFocus();
    DIGBOX_QUICK_NO_EXPORT void onActiveFocusChanged(bool focus);
    DIGBOX_QUICK_NO_EXPORT void notifyAcceptable();
    DIGBOX_QUICK_NO_EXPORT void handleChange();
    // With repairOnLeave, a text that can still become a number; isHalfTyped: such a text while the
    // field has the focus, left as typed; readHalfTyped reads it, which repairs it.
    DIGBOX_QUICK_NO_EXPORT bool isIntermediate() const;
    DIGBOX_QUICK_NO_EXPORT bool isHalfTyped() const;
    DIGBOX_QUICK_NO_EXPORT bool isTypedExpression() const; // with acceptsExpression
    // With siPrefixes: why the text, a number with letters, has no value, or None.
    DIGBOX_QUICK_NO_EXPORT rules::ExpressionError unreadable() const;
    // The warning for a text with no value, with its reason.
    DIGBOX_QUICK_NO_EXPORT void warnUnreadable(rules::ExpressionError reason);
    // The prefix, the suffix and the step buttons beside the text, made when first set.
    DIGBOX_QUICK_NO_EXPORT void showBeside();
    // The step buttons enabled where a step can be made.
    DIGBOX_QUICK_NO_EXPORT void updateButtons();
    DIGBOX_QUICK_NO_EXPORT void readHalfTyped();
    DIGBOX_QUICK_NO_EXPORT void insertFiltered(const QString& inserted);
    DIGBOX_QUICK_NO_EXPORT void typeInto(const QString& characters); // one edit, over the selection
    DIGBOX_QUICK_NO_EXPORT void restore(const std::optional<FieldState>& shown);
    // An edit the field makes for the user (a step, a repair as the field is left): a step of the
    // history, not the program's write that would clear it.
    DIGBOX_QUICK_NO_EXPORT void editForUser(const std::function<void()>& edit);
    DIGBOX_QUICK_NO_EXPORT bool pasteSelection(QMouseEvent* event);

    DIGBOX_QUICK_NO_EXPORT bool filterKey(QKeyEvent* event);
    DIGBOX_QUICK_NO_EXPORT void filterCommit(QInputMethodEvent* event);
    DIGBOX_QUICK_NO_EXPORT bool stepByWheel(QWheelEvent* event);

    struct Private;
    const std::unique_ptr<Private> d;
};

/// Makes DigboxField speak the language of the locale, as InstallFieldTranslation does for the
/// Widgets field: installs the field's translation into the application in place of one installed
/// before. Returns false, leaving the texts English, for a language without a translation.
DIGBOX_QUICK_EXPORT bool InstallQuickFieldTranslation(const QLocale& locale);

} // namespace Digbox
