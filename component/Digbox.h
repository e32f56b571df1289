// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/component/widgets_export.h>

#include <Digbox/component/Edit.h>

#include <Digbox/runtime/color.h>
#include <Digbox/runtime/variant.h>

#include <QtCore/QMetaType>
#include <QtGui/QColor>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Digbox {

namespace rules {
struct Glance;
struct Options;
enum class ExpressionError : std::uint8_t;
}

/// The out-of-range event: called with the field as sender.
using TOnRangeOut = std::function<void(QObject* sender)>;

/// The bits of TDigbox's flags byte.
namespace DigboxFlag {
constexpr std::uint8_t IntOnly = 1;      ///< integers only
constexpr std::uint8_t PositiveOnly = 2; ///< no negative numbers
constexpr std::uint8_t GranControl = 4;  ///< range control on
constexpr std::uint8_t NotExp = 8;       ///< exponent letter refused
constexpr std::uint8_t GranError = 16;   ///< the number is out of range and the warning colour shown
} // namespace DigboxFlag

/// The keystroke filter: what a typed character becomes in a field with these flags, text and
/// caret, given as single bytes of code page 1251. Returns the character to insert (the typed
/// one, the separator for "," or ".", "E" for any letter) or 0 to swallow it. Digits, Backspace
/// and Enter always pass; a separator only once and never in integer mode; "-" at the start
/// (unless PositiveOnly) or right after "E"; one exponent letter, not at the start, not right
/// after a leading "-", not with NotExp. Codes 192 to 255 count as letters. Everything else,
/// control characters included, is swallowed.
DIGBOX_WIDGETS_EXPORT char FilterKey(char key, std::string_view text, int caret, std::uint8_t flags,
                                     char decimalSeparator);

/// Whether X lies within ALow..AHigh, both bounds included. No value passes when ALow > AHigh.
DIGBOX_WIDGETS_EXPORT bool InGran(double X, double ALow, double AHigh);

/// A single-line edit for numbers. It lets through only keystrokes that can form a number
/// (FilterKey), turns its text into a number at every read of Numb, repairing a text that does not
/// read, and can watch the number against the bounds HGran..VGran: while it lies outside, the text
/// is drawn in GranColor, GranError is set and OnRangeOut is raised at every change.
///
/// The number is never cached: every read parses the text again. A read that repairs the text
/// changes it, and the change handling (range control, then OnChange) runs at once, nested inside
/// the read. So a keystroke that the field repairs reaches OnChange twice, the nested run first.
///
/// @section signals Signals and handlers
/// Each event has a Qt signal and, for code written with handlers, a handler member. At one
/// change the field raises, in this order:
/// 1. RangeOut, then the OnRangeOut handler, at every change while the number is out of range
///    (range control), before the colour and GranError move on the way into the warning;
/// 2. GranErrorChanged, when GranError moves (range control);
/// 3. valueChanged, when the number (value) moved;
/// 4. acceptableNumberChanged, when the answer of hasAcceptableNumber() moved;
/// 5. Changed, then the OnChange handler.
///
/// The signal always comes right before its handler, so both see the same state. Follow the
/// number with valueChanged or Changed, not with QLineEdit::textChanged, which can end on a text
/// the field has already repaired (see TEdit). Slots and handlers may read and write the field
/// (a write runs the change handling again, nested), and a handler may raise (the error goes where
/// the change's errors go, see TEdit); none of them may delete the field while it calls them, but
/// deleteLater() does it safely. Every setting has a notify signal, raised only when the setting
/// moved; the setters are slots.
class DIGBOX_WIDGETS_EXPORT TDigbox : public TEdit {
    Q_OBJECT
    // Read through the property system the number is only looked at: a reader there (a form
    // designer, an inspector, a binding) must change nothing and never raise.
    Q_PROPERTY(Digbox::Variant Numb READ currentNumb WRITE SetNumb NOTIFY Changed STORED false DESIGNABLE false)
    // The number, to item views and data widget mappers too (the USER property): never the text.
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true STORED false DESIGNABLE false)
    Q_PROPERTY(bool IntOnly READ IntOnly WRITE SetIntOnly NOTIFY IntOnlyChanged)
    Q_PROPERTY(bool PositiveOnly READ PositiveOnly WRITE SetPositiveOnly NOTIFY PositiveOnlyChanged)
    Q_PROPERTY(bool NotExp READ NotExp WRITE SetNotExp NOTIFY NotExpChanged)
    Q_PROPERTY(bool GranControl READ GranControl WRITE SetGranControl NOTIFY GranControlChanged)
    Q_PROPERTY(double VGran READ VGran WRITE SetVGran NOTIFY VGranChanged)
    Q_PROPERTY(double HGran READ HGran WRITE SetHGran NOTIFY HGranChanged)
    // A QColor, so that Designer edits it as a colour and a form stores it as one.
    Q_PROPERTY(QColor GranColor READ granQColor WRITE setGranColor RESET resetGranColor NOTIFY GranColorChanged)
    Q_PROPERTY(bool GranError READ GranError NOTIFY GranErrorChanged STORED false DESIGNABLE false)
    Q_PROPERTY(bool acceptableNumber READ hasAcceptableNumber NOTIFY acceptableNumberChanged STORED false DESIGNABLE false)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement NOTIFY IncrementChanged)
    Q_PROPERTY(bool RepairOnLeave READ RepairOnLeave WRITE SetRepairOnLeave NOTIFY RepairOnLeaveChanged)
    Q_PROPERTY(bool LocaleSeparator READ LocaleSeparator WRITE SetLocaleSeparator NOTIFY LocaleSeparatorChanged)
    Q_PROPERTY(StepType stepType READ stepType WRITE setStepType NOTIFY stepTypeChanged)
    Q_PROPERTY(bool keyboardTracking READ keyboardTracking WRITE setKeyboardTracking NOTIFY keyboardTrackingChanged)
    Q_PROPERTY(bool allowEmpty READ allowEmpty WRITE setAllowEmpty NOTIFY allowEmptyChanged)
    Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY requiredChanged)
    Q_PROPERTY(CorrectionMode correctionMode READ correctionMode WRITE setCorrectionMode NOTIFY correctionModeChanged)
    Q_PROPERTY(int displayDecimals READ displayDecimals WRITE setDisplayDecimals NOTIFY displayDecimalsChanged)
    Q_PROPERTY(bool groupSeparatorShown READ isGroupSeparatorShown WRITE setGroupSeparatorShown NOTIFY groupSeparatorShownChanged)
    Q_PROPERTY(bool acceptsExpression READ acceptsExpression WRITE setAcceptsExpression NOTIFY acceptsExpressionChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY suffixChanged)
    Q_PROPERTY(bool siPrefixes READ siPrefixes WRITE setSiPrefixes NOTIFY siPrefixesChanged)
    Q_PROPERTY(ButtonSymbols buttonSymbols READ buttonSymbols WRITE setButtonSymbols NOTIFY buttonSymbolsChanged)
    // Spin boxes' names for the bounds and the step: the same properties under a second name, for
    // code and forms written for a spin box. Designer and forms use the first name.
    Q_PROPERTY(double minimum READ HGran WRITE SetHGran NOTIFY HGranChanged STORED false DESIGNABLE false)
    Q_PROPERTY(double maximum READ VGran WRITE SetVGran NOTIFY VGranChanged STORED false DESIGNABLE false)
    Q_PROPERTY(double singleStep READ Increment WRITE SetIncrement NOTIFY IncrementChanged STORED false DESIGNABLE false)

public:
    /// How a step finds its size, under the names of Qt's spin boxes.
    enum StepType {
        DefaultStepType,         ///< Increment, always
        AdaptiveDecimalStepType, ///< one unit of the decade below the number's leading digit
    };
    Q_ENUM(StepType)

    /// What happens to a number that is not acceptable when the field is left or Enter is pressed;
    /// the first two under the names of Qt's spin boxes.
    enum CorrectionMode {
        CorrectToPreviousValue, ///< back to the text of the last acceptable number
        CorrectToNearestValue,  ///< to the nearest bound (or back, where there is no nearest)
        KeepAndFlag,            ///< left as it is, flagged by range control and hasAcceptableNumber
    };
    Q_ENUM(CorrectionMode)

    /// The step buttons, under the names and values of Qt's spin boxes.
    enum ButtonSymbols {
        UpDownArrows, ///< up and down arrows
        PlusMinus,    ///< "+" and "−"
        NoButtons,    ///< none
    };
    Q_ENUM(ButtonSymbols)

    /// All options off, both bounds 0, GranColor clRed, OnRangeOut unassigned, the text empty.
    /// The colour the text has now is the one the field returns to after a warning.
    explicit TDigbox(QWidget* owner = nullptr);
    ~TDigbox() override;

    /// Reads the text as a number:
    /// 1. With IntOnly, a text holding "E" is read as a float and rounded (ties to even); a text
    ///    that also holds "E-" is replaced by that integer. Any other text must be an integer.
    /// 2. With PositiveOnly, a text starting with "-" is replaced by "0" and the result is 0.
    /// 3. Otherwise the result is the text as a float, a Double.
    /// A text that does not read, or is too large for a double, is replaced by "0" and the result
    /// is 0 as a Byte. Throws ERangeError (IntOnly, a rounded value beyond 32 bits) or EInvalidOp
    /// (beyond 64 bits), leaving the text as it was. An error of a repair's change handling (the
    /// owner's OnChange or OnRangeOut among it) reaches the caller as it is.
    Variant Numb();
    /// What a read of Numb would yield now, without its effects: nothing is repaired, no handler
    /// runs, nothing is raised. A text that a read would repair gives 0 as a Byte, an IntOnly text
    /// with "E-" its rounded value, and a text whose read would raise (IntOnly, a rounded value
    /// beyond 32 bits) an empty Variant. The property Numb reads this.
    Variant currentNumb() const noexcept;
    /// currentNumb as a double, for bindings and slots: the number a read would yield, 0 for a text
    /// a read would repair, NaN for a text whose read would raise. Side-effect free, as
    /// currentNumb; valueChanged tells when it moved.
    double value() const noexcept;

    // Options act from the next keystroke, change or read; setting one does nothing else.
    /// Integers only: no separator can be typed, and a text with an exponent is read as a float that
    /// must round into 32 bits; one with a negative exponent ("E-") is replaced by that rounded
    /// integer, one with a positive exponent reads as it stands ("2E3" is 2000).
    bool IntOnly() const;
    /// No negative numbers: no "-" can be typed at the start, and a negative text reads as 0.
    bool PositiveOnly() const;
    /// No exponent letter can be typed.
    bool NotExp() const;
    /// Range control: every change compares the number with HGran..VGran.
    bool GranControl() const;

    // Bounds and warning colour act from the next change of the text.
    /// The upper bound, included. Starts as 0.
    double VGran() const;
    /// The lower bound, included. Starts as 0.
    double HGran() const;
    /// The colour of the text while the number is out of range. Starts as clRed.
    TColor GranColor() const;
    /// GranColor as the colour it paints, for the property system.
    QColor granQColor() const;

    /// @name Repair on leave
    /// Off by default: every change is read, and a text that does not read is repaired at once,
    /// so "-" typed first becomes "0", and the next digit gives "02". On, a text that does not
    /// read but can still become a number by typing (the empty text, and "-" unless PositiveOnly)
    /// is left as typed while the field has the focus. The change handling still runs: range
    /// control counts such a text as out of range (GranError, the warning colour and the
    /// description; OnRangeOut is not raised for it), and OnChange runs as for any change. When the
    /// field loses the focus, and on Enter, the text is read and repaired as any read repairs. A
    /// program's read of Numb is a read: it repairs, with or without the focus.
    ///@{

    /// Whether a half-typed number waits until the field is left. Off at the start.
    bool RepairOnLeave() const;
    ///@}

    /// @name The decimal separator
    /// Off by default: the field reads and writes numbers with the program's one separator,
    /// DecimalSeparator(), as every conversion does. On, the field takes the separator of its own
    /// locale (QWidget::locale(): the application's default unless set on the field or a parent),
    /// as DecimalSeparatorFromSetting gives it, and reads it again whenever that locale changes;
    /// the text then has its separator replaced by the new one, so the number stays as it was.
    ///@{

    /// Whether the field follows its locale's decimal separator. Off at the start.
    bool LocaleSeparator() const;
    /// The separator the field reads, writes and lets be typed now.
    char decimalSeparator() const;
    ///@}

    /// @name Stepping
    /// With an Increment above 0, Up and Down add or take away Increment, Page Up and Page Down
    /// ten times that, and the wheel steps while the field has the focus (scrolling a form past
    /// the field never changes it). Off by default.
    ///@{

    /// The step, 0 (stepping off) at the start.
    double Increment() const;
    /// DefaultStepType at the start: every step is Increment. AdaptiveDecimalStepType, as in Qt's
    /// spin boxes: a step moves the number by one unit of the decade below its leading digit (1234
    /// by 100, 0.5 by 0.01), and toward zero from a power of ten by one of the decade below that
    /// (100 down to 99); Increment is then the smallest step, and the step from 0. Page Up, Page
    /// Down and the wheel with Ctrl make ten such steps.
    StepType stepType() const;
    /// Steps the number by count increments, down for a negative count, as the keys and the wheel
    /// do: reads Numb (a repaired text steps from 0) and writes the result as SetNumb writes, so
    /// the change handling runs as for any change. With IntOnly the increment is rounded to a
    /// whole number, at least 1; with PositiveOnly no step goes below 0; with GranControl no step
    /// leaves HGran..VGran (it stops at the bound), and from outside a step only moves toward
    /// them. Returns false, changing nothing, when no step can be made: stepping is off, the value
    /// is at its bound, or the read or the new number does not fit (an integer beyond 32 bits, a
    /// number beyond the largest double). A program may step a read-only field; its keys and
    /// wheel do not. Errors of the change handling (the owner's handlers) reach the caller.
    bool Step(int count);
    ///@}

    /// @name Spin boxes' names
    /// For code written for a spin box: each is the member of ours named beside it, and does
    /// exactly what it does. Unlike a spin box's, bounds act from the next change of the text and
    /// never change the number.
    ///@{

    double minimum() const { return HGran(); }      ///< HGran()
    double maximum() const { return VGran(); }      ///< VGran()
    double singleStep() const { return Increment(); } ///< Increment()
    ///@}

    /// @name The committed number
    /// keyboardTracking, as in Qt's spin boxes: on (the start), valueChanged follows every change.
    /// Off, a number the user types (or pastes, or undoes) is held back while the field has the
    /// focus, and valueChanged comes on Enter, when the field is left, at a step, and at a write
    /// of the program's, for whatever the number then is. valueModified follows valueChanged for
    /// the user's changes alone, never for the program's writes.
    ///@{

    bool keyboardTracking() const; ///< On at the start.
    ///@}

    /// @name Shown precision
    /// displayDecimals, -1 (off) at the start. From 0 to 17, the field shows its number rounded to
    /// that many decimals while it does not have the focus (and the text reads as a number), with
    /// the field's decimal separator, and with its locale's group separator when
    /// groupSeparatorShown is on; with the focus it shows the text as typed. Only what is painted
    /// is rounded: text(), Numb, value and every signal keep the exact number. A number that would
    /// show no digit of its own (1.5E-9 with two decimals), or of 1E15 or more, is shown in
    /// exponent form. Where the locale groups digits with the field's decimal separator, they are
    /// grouped with a narrow no-break space instead. Nothing is rounded while the echo mode hides
    /// the text.
    ///@{

    int displayDecimals() const;        ///< -1 at the start: the text as it stands
    bool isGroupSeparatorShown() const; ///< Off at the start.
    /// What the field shows while it does not have the focus: the rounded number, or the text
    /// itself when shown precision is off or the text is no number.
    QString shownText() const;
    ///@}

    /// @name Arithmetic
    /// acceptsExpression, off at the start. On, "+", "-", "*", "/", parentheses and blanks pass the
    /// keystroke filter anywhere (a paste may also hold U+00D7, U+00F7 and U+2212 for them), and a
    /// separator or the exponent letter is judged within the number the caret stands in, as if it
    /// stood alone: "12,5*4" or "(3+4)/2" can be typed, and "1E-2" and "1,5" stay numbers. While
    /// the field has the focus an expression is left as typed (range control counts it as out of
    /// range); on Enter and when the field is left it is evaluated, with the usual precedence, and
    /// its value written in its place, an edit of the user's that undo takes back. One with no
    /// value (a division by zero, a number too large, a missing number or parenthesis, nesting
    /// deeper than 100) stays as typed, in the warning state, with the reason as the accessible
    /// description. A read of Numb evaluates an expression as well, and raises EConvertError for
    /// one with no value, leaving the text. Evaluation takes time linear in the text.
    ///@{

    bool acceptsExpression() const; ///< Off at the start.
    ///@}

    /// @name Units
    /// prefix and suffix, empty at the start, are shown before and after the number, in the
    /// field's font and text colour, but are no part of its text: the caret, the selection, copy,
    /// undo and the keystroke filter never reach them, and text(), Numb and value hold the number
    /// alone. Their room is added to the line edit's text margins (set any margins of your own
    /// before the units). A paste that begins with the prefix or ends with the suffix (blanks
    /// aside) leaves them out, unless the unit holds a digit, a sign or a separator. Screen readers
    /// hear them with the number, as the accessible value. Neither shows while the field is empty
    /// and a placeholder text shows instead.
    ///
    /// siPrefixes, off at the start: a number may end in a unit prefix, "4.7k", "5n", "2.2M",
    /// "10µ" or "10u", and reads as the number it stands for (4700, 5E-9). The prefixes are f, p,
    /// n, u (or µ, or the Greek μ, taken as µ), m, k, M, G, T and P, told apart by case ("m" milli,
    /// "M" mega); "E" and "e" stay the exponent, never exa, and a number takes either an exponent
    /// or a prefix. A letter typed at the end of a number passes the filter as itself; any other
    /// letter follows the exponent rule. Letters that make no prefix ("4.7q", "4k7", the suffix
    /// typed in as "12mm") stay as typed, in the warning state, with the reason as the accessible
    /// description, and a read of Numb raises EConvertError for them. Where the suffix is itself a
    /// prefix letter (" m"), that letter typed after a number is the unit typed in, not milli. For
    /// integers only, the prefixes below one are refused as typed; a program's text with one reads
    /// as the text with its exponent would ("5m" as "5E-3", rewritten to "0"). With shown precision,
    /// the number is shown with the prefix that leaves one to three digits before the separator
    /// ("4.70k").
    ///@{

    QString prefix() const; ///< Empty at the start.
    QString suffix() const; ///< Empty at the start.
    bool siPrefixes() const; ///< Off at the start.
    ///@}

    /// @name Step buttons
    /// buttonSymbols, NoButtons at the start. Otherwise two buttons at the field's right edge,
    /// inside its frame, in the application's style, step the number up and down by one step, as
    /// Up and Down do: with the mouse, with touch, and again and again while held. They take no
    /// focus, so the typing goes on around a click. A button is disabled while no step can be
    /// made its way: stepping off (Increment 0), the field read-only or disabled, the number at
    /// its bound, or a text that gives no number. Screen readers find them as buttons named "Step
    /// up" and "Step down". Their room is added to the line edit's text margins, as the units'.
    ///@{

    ButtonSymbols buttonSymbols() const; ///< NoButtons at the start.
    ///@}

    /// @name Empty and bad input
    /// allowEmpty, off at the start: the empty text is read as any text that is no number, and
    /// repaired to "0". On, it stays empty: Numb reads it as an empty Variant (value() NaN), range
    /// control leaves it alone, a step starts from 0, and it is acceptable unless required; the
    /// line edit's placeholderText shows in it. SetNumb with an empty Variant, and setValue with
    /// NaN, empty the field.
    ///
    /// correctionMode, KeepAndFlag at the start: a number that is not acceptable stays as typed
    /// (range control flags it). CorrectToPreviousValue puts back the text of the last change that
    /// left an acceptable number; CorrectToNearestValue writes the nearest number within the
    /// bounds (range control on), or else goes back as CorrectToPreviousValue does. Either acts
    /// only when the field is left or Enter is pressed, never while the user types, and is an
    /// edit of the user's: undo takes it back.
    ///@{

    bool allowEmpty() const; ///< Off at the start.
    bool required() const;   ///< With allowEmpty, the empty text is not acceptable. Off at the start.
    CorrectionMode correctionMode() const; ///< KeepAndFlag at the start.
    ///@}

    /// Whether the number was out of range at the last change with range control on. A latched
    /// flag: only a change of the text moves it, and a text with no number yet (the empty text at
    /// the start) has not set it. For "may this number be used now?" ask hasAcceptableNumber().
    bool GranError() const;

    /// Whether the text is an acceptable number now: it reads as a number as it stands, with
    /// nothing a read would repair or rewrite and no error, and, with range control on, lies
    /// within HGran..VGran. Answered afresh at creation and after every change of the text, an
    /// option or a bound, with acceptableNumberChanged when it moves; reading it changes nothing.
    /// (QLineEdit's acceptableInput belongs to a validator, which also holds back returnPressed
    /// and editingFinished; this one holds back nothing.)
    bool hasAcceptableNumber() const;

    /// Reads Numb (with every effect of a read) and tells whether it lies within ALow..AHigh.
    bool NumbInGran(double ALow, double AHigh);
    /// NumbInGran against the field's own bounds, HGran..VGran.
    bool CheckGran();

    /// Raised at every change while range control is on and the number is out of range, right
    /// after the RangeOut signal.
    TOnRangeOut OnRangeOut;

    /// Writes the value as integer text with IntOnly (throws EVariantOverflowError or EInvalidOp
    /// for a double that does not round into 32 bits), else as float text; the text is untouched
    /// when the conversion fails. A double at the edge of the doubles, whose 15 digits rounded
    /// away from zero would read as too large, is written rounded toward zero instead, so that the
    /// text reads back as a number. The change handling runs when the text changes. Not a slot:
    /// it raises, and no error may cross Qt's frames.
    void SetNumb(const Digbox::Variant& value);

public Q_SLOTS:
    /// Sets IntOnly; acts from the next keystroke, change or read.
    void SetIntOnly(bool on);
    /// Sets PositiveOnly; acts from the next keystroke, change or read.
    void SetPositiveOnly(bool on);
    /// Sets NotExp; acts from the next keystroke.
    void SetNotExp(bool on);
    /// Sets GranControl; acts from the next change.
    void SetGranControl(bool on);
    /// Sets VGran; acts from the next change.
    void SetVGran(double value);
    /// Sets HGran; acts from the next change.
    void SetHGran(double value);
    /// Sets GranColor; acts from the next change.
    void SetGranColor(Digbox::TColor color);
    /// Back to the default, clRed; a form designer stores GranColor only when it differs.
    void resetGranColor();
    /// Sets the step; a value not above 0, or not finite, turns stepping off.
    void SetIncrement(double value);
    /// Sets RepairOnLeave; acts from the next change.
    void SetRepairOnLeave(bool on);
    /// Sets LocaleSeparator; on, the field takes its locale's separator at once.
    void SetLocaleSeparator(bool on);

    /// @name The same setters in Qt's spelling
    /// Forms compiled by uic set a property through "set" and its name: each of these is the
    /// setter above of the same name, and does exactly what it does.
    ///@{

    void setIntOnly(bool on) { SetIntOnly(on); }                  ///< SetIntOnly()
    void setPositiveOnly(bool on) { SetPositiveOnly(on); }        ///< SetPositiveOnly()
    void setNotExp(bool on) { SetNotExp(on); }                    ///< SetNotExp()
    void setGranControl(bool on) { SetGranControl(on); }          ///< SetGranControl()
    void setVGran(double value) { SetVGran(value); }              ///< SetVGran()
    void setHGran(double value) { SetHGran(value); }              ///< SetHGran()
    /// SetGranColor() with the colour's red, green and blue, as FromQColor gives them: the form's
    /// property holds a QColor.
    void setGranColor(const QColor& color);
    void setIncrement(double value) { SetIncrement(value); }      ///< SetIncrement()
    void setRepairOnLeave(bool on) { SetRepairOnLeave(on); }      ///< SetRepairOnLeave()
    void setLocaleSeparator(bool on) { SetLocaleSeparator(on); }  ///< SetLocaleSeparator()
    ///@}

    /// Sets stepType; acts from the next step.
    void setStepType(Digbox::TDigbox::StepType type);
    /// Sets keyboardTracking; turned on, a number held back is told at once.
    void setKeyboardTracking(bool on);
    void setAllowEmpty(bool on);  ///< Sets allowEmpty; acts from the next change or read.
    void setRequired(bool on);    ///< Sets required.
    void setCorrectionMode(Digbox::TDigbox::CorrectionMode mode); ///< Sets correctionMode.
    /// Sets displayDecimals; a value below 0 turns shown precision off, one above 17 is 17.
    void setDisplayDecimals(int decimals);
    void setGroupSeparatorShown(bool on); ///< Sets groupSeparatorShown.
    void setAcceptsExpression(bool on);   ///< Sets acceptsExpression; acts from the next keystroke.
    void setPrefix(const QString& prefix); ///< Sets prefix.
    void setSuffix(const QString& suffix); ///< Sets suffix.
    void setSiPrefixes(bool on);          ///< Sets siPrefixes; acts from the next keystroke or read.
    void setButtonSymbols(Digbox::TDigbox::ButtonSymbols symbols); ///< Sets buttonSymbols.

    /// @name Spin boxes' names
    ///@{

    void setMinimum(double value) { SetHGran(value); }      ///< SetHGran()
    void setMaximum(double value) { SetVGran(value); }      ///< SetVGran()
    void setSingleStep(double value) { SetIncrement(value); } ///< SetIncrement()
    /// SetHGran(minimum), then SetVGran(maximum).
    void setRange(double minimum, double maximum);
    /// Writes the number as SetNumb does, except that a float text has as many digits as it takes
    /// to read back as exactly the value (0.30000000000000004 keeps its 17), so that value() gives
    /// back the double written, as item views and data widget mappers need of the USER property.
    /// A slot, so an error (an integer beyond 32 bits) goes to the exception handler, as an error
    /// of setText() does; write through SetNumb to catch it.
    /// NaN empties a field that allows it; otherwise NaN and the infinities change nothing.
    void setValue(double value);
    ///@}

Q_SIGNALS:
    /// GranError moved: error is its new state.
    void GranErrorChanged(bool error);
    /// The number is out of range at this change (range control on); OnRangeOut follows.
    void RangeOut();
    /// value moved; value is the new one, after every repair of the change. Without keyboard
    /// tracking, held back while the user types.
    void valueChanged(double value);
    /// Right after valueChanged, when the user moved the number (typed, pasted, undone, stepped,
    /// repaired as the field is left); never for the program's writes (SetText, setText(),
    /// SetNumb, setValue). QLineEdit's editing slots clear(), insert(), cut() and del(), which Qt's
    /// line edit keeps in its history as edits, count as the user's, whoever calls them.
    void valueModified(double value);
    /// hasAcceptableNumber() moved; acceptable is its new answer.
    void acceptableNumberChanged(bool acceptable);
    void IntOnlyChanged(bool on);          ///< IntOnly moved
    void PositiveOnlyChanged(bool on);     ///< PositiveOnly moved
    void NotExpChanged(bool on);           ///< NotExp moved
    void GranControlChanged(bool on);      ///< GranControl moved
    void VGranChanged(double value);       ///< VGran moved
    void HGranChanged(double value);       ///< HGran moved
    void GranColorChanged(const QColor& color); ///< GranColor moved; the colour it paints
    void IncrementChanged(double value);   ///< Increment moved
    void RepairOnLeaveChanged(bool on);    ///< RepairOnLeave moved
    void LocaleSeparatorChanged(bool on);  ///< LocaleSeparator moved
    void stepTypeChanged(Digbox::TDigbox::StepType type); ///< stepType moved
    void keyboardTrackingChanged(bool on); ///< keyboardTracking moved
    void allowEmptyChanged(bool on);       ///< allowEmpty moved
    void requiredChanged(bool on);         ///< required moved
    void correctionModeChanged(Digbox::TDigbox::CorrectionMode mode); ///< correctionMode moved
    void displayDecimalsChanged(int decimals); ///< displayDecimals moved
    void groupSeparatorShownChanged(bool on);  ///< groupSeparatorShown moved
    void acceptsExpressionChanged(bool on);    ///< acceptsExpression moved
    void prefixChanged(const QString& prefix); ///< prefix moved
    void suffixChanged(const QString& suffix); ///< suffix moved
    void siPrefixesChanged(bool on);           ///< siPrefixes moved
    void buttonSymbolsChanged(Digbox::TDigbox::ButtonSymbols symbols); ///< buttonSymbols moved

protected:
    void KeyPress(char& key) override;
    /// Reads Numb for its repairs, runs range control and then the base Change. A read that
    /// raises (IntOnly, a number beyond 32 bits) ends the change there and goes on to the caller,
    /// but first, with range control on, puts the field in its warning state: no number it cannot
    /// read lies in range.
    void Change() override;
    /// Up, Down, Page Up and Page Down step the number while stepping is on and the field is not
    /// read-only; every other key goes to the edit as before.
    void keyPressEvent(QKeyEvent* event) override;
    /// The wheel steps the number while stepping is on, the field is not read-only and it has the
    /// focus; otherwise it is left to the widgets around the field.
    void wheelEvent(QWheelEvent* event) override;
    /// Words the out-of-range description again in the new language; with LocaleSeparator, takes
    /// the new locale's separator.
    void changeEvent(QEvent* event) override;
    /// With RepairOnLeave, reads (and so repairs) a half-typed number as the field is left.
    void focusOutEvent(QFocusEvent* event) override;
    /// With shown precision and without the focus, paints the rounded number as the line edit
    /// paints its text; otherwise the line edit's own painting. Then the units beside it.
    void paintEvent(QPaintEvent* event) override;
    /// Places the step buttons.
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class AccessibleDigbox; // measures characters from the caret; changes as a person would
    friend class ItemDelegate; // commits a cell before the field hears that it lost the focus
    friend rules::Options OptionsOf(const TDigbox& field); // the unit, kept as the rules take it

    // Helpers of the library's own, which no program calls: not exported, free to change.
    DIGBOX_WIDGETS_NO_EXPORT bool flag(std::uint8_t bit) const;
    DIGBOX_WIDGETS_NO_EXPORT void setFlag(std::uint8_t bit, bool on);
    // An option's setter: the bit, and its signal when it moved.
    DIGBOX_WIDGETS_NO_EXPORT void setOption(std::uint8_t bit, bool on, void (TDigbox::*changed)(bool));
    DIGBOX_WIDGETS_NO_EXPORT void setGranError(bool error);
    // The warning colour, GranError and the description, when not already shown.
    DIGBOX_WIDGETS_NO_EXPORT void enterWarning();
    DIGBOX_WIDGETS_NO_EXPORT void describeWarning();
    // valueChanged and acceptableNumberChanged, each when it moved since it was last raised.
    DIGBOX_WIDGETS_NO_EXPORT void notifyState();
    DIGBOX_WIDGETS_NO_EXPORT void notifyState(const rules::Glance& now);
    // valueChanged, and valueModified for the user's change; false when a slot let the field go.
    DIGBOX_WIDGETS_NO_EXPORT bool notifyValue(double value, bool modified);
    // The number held back without keyboard tracking, told as the user's: Enter, leave, step.
    DIGBOX_WIDGETS_NO_EXPORT void commitValue();
    DIGBOX_WIDGETS_NO_EXPORT bool holdsBack() const; // the user's change, not told yet
    DIGBOX_WIDGETS_NO_EXPORT void stepForUser(int count);
    // The answer of hasAcceptableNumber, and the text a correction goes back to.
    DIGBOX_WIDGETS_NO_EXPORT void takeAcceptable(bool acceptable);
    DIGBOX_WIDGETS_NO_EXPORT void correct(); // by correctionMode
    // Enter, or the field left: a half-typed number read, corrected, and told.
    DIGBOX_WIDGETS_NO_EXPORT void commitTyping();
    // acceptableNumberChanged alone: a setting moved, and the text stayed.
    DIGBOX_WIDGETS_NO_EXPORT void notifyAcceptable();
    // The separator of the field's locale, the text following it.
    DIGBOX_WIDGETS_NO_EXPORT void takeLocaleSeparator();
    // With RepairOnLeave, a text that can still become a number; isHalfTyped: such a text while
    // the field has the focus, left as typed; readHalfTyped reads it, which repairs it.
    DIGBOX_WIDGETS_NO_EXPORT bool isIntermediate() const;
    DIGBOX_WIDGETS_NO_EXPORT bool isHalfTyped() const;
    DIGBOX_WIDGETS_NO_EXPORT bool isTypedExpression() const; // with acceptsExpression
    DIGBOX_WIDGETS_NO_EXPORT void readHalfTyped();
    // With siPrefixes: why the text, a number with letters, has no value, or None.
    DIGBOX_WIDGETS_NO_EXPORT rules::ExpressionError unreadable() const;
    // The warning for a text with no value, with its reason.
    DIGBOX_WIDGETS_NO_EXPORT void warnUnreadable(rules::ExpressionError reason);
    // Sets the prefix or the suffix; false when it did not move.
    struct Private;
    DIGBOX_WIDGETS_NO_EXPORT bool setUnit(QString Private::*which, const QString& unit);
    // The text margins that make room for the prefix, the suffix and the step buttons.
    DIGBOX_WIDGETS_NO_EXPORT void makeRoom();
    // The step buttons made, placed, and enabled where a step can be made.
    DIGBOX_WIDGETS_NO_EXPORT void updateButtons();

    const std::unique_ptr<Private> d;
};

} // namespace Digbox

Q_DECLARE_METATYPE(Digbox::Variant)
