// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/component/widgets_export.h>

#include <Digbox/component/Digbox.h>

#include <QtWidgets/QStyledItemDelegate>

#include <memory>

QT_BEGIN_NAMESPACE
class QItemEditorFactory;
QT_END_NAMESPACE

namespace Digbox {

/// An item delegate that edits the numbers of an item view with TDigbox, and shows them as the
/// field shows its number when it is not focused: with displayDecimals rounded to that many
/// decimals (only what is painted), with prefix and suffix beside them, and otherwise exactly.
///
/// A cell is a number cell when its data (Qt::EditRole) is a number of any of Qt's arithmetic
/// types, or when it has none yet. Integer types (int, uint, qlonglong and the rest) are edited
/// as integers (unsigned ones without a sign) and written back as their own type: those of up to
/// 32 bits with IntOnly, 64-bit ones as numbers that must be whole, and within the 2^53 that a
/// double holds exactly, to be written. Doubles are written as doubles, floats as floats (shown and
/// edited with the float's own fewest digits, 0.1 for 0.1f; a number beyond the floats is not
/// written). Every other cell is left to QStyledItemDelegate, as if this delegate were not there.
///
/// Editing starts from the exact value: the editor holds the fewest digits that read back as
/// that very double (ExactFloatToStr), all of them selected, so that typing replaces the number.
/// Enter and leaving the editor commit; Escape closes it and writes nothing. What is written is
/// the number the editor's text reads as, exactly, or nothing:
/// - nothing when the text is the one the editor started from, so a cell that was not changed is
///   never written, not even with the same value, nor corrected when it lies out of range;
/// - nothing when the number is not acceptable (out of the cell's range, or no number) and the
///   correctionMode leaves it so (KeepAndFlag, the start) or corrects it back to the start
///   (CorrectToPreviousValue); CorrectToNearestValue writes the nearest bound instead;
/// - nothing for an empty text: an emptied cell keeps its number.
///
/// Every setting below is the delegate's, for all its cells, and a cell's own data under the
/// roles of Role overrides it for that cell (a per-row bound, say). Settings take effect at the
/// next paint and the next editor; call the view's viewport()->update() to repaint at once.
class DIGBOX_WIDGETS_EXPORT ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(bool intOnly READ intOnly WRITE setIntOnly)
    Q_PROPERTY(int displayDecimals READ displayDecimals WRITE setDisplayDecimals)
    Q_PROPERTY(bool groupSeparatorShown READ isGroupSeparatorShown WRITE setGroupSeparatorShown)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
    Q_PROPERTY(bool siPrefixes READ siPrefixes WRITE setSiPrefixes)
    Q_PROPERTY(bool localeSeparator READ localeSeparator WRITE setLocaleSeparator)
    Q_PROPERTY(Digbox::TDigbox::CorrectionMode correctionMode READ correctionMode WRITE setCorrectionMode)

public:
    /// The item data roles a cell overrides the delegate's settings with, each for that cell only;
    /// a role that holds no number where one is wanted is not there.
    /// Their numbers are fixed: Qt::UserRole + 1000 to Qt::UserRole + 1005 (1256 to 1261).
    enum Role {
        MinimumRole = Qt::UserRole + 1000, ///< 1256: the lower bound, a number
        MaximumRole,                       ///< 1257: the upper bound, a number
        IntOnlyRole,                       ///< 1258: integers only, a bool
        DisplayDecimalsRole,               ///< 1259: the decimals shown, an int (below 0: exact)
        PrefixRole,                        ///< 1260: the text before the number
        SuffixRole,                        ///< 1261: the text after the number
    };
    Q_ENUM(Role)

    explicit ItemDelegate(QObject* parent = nullptr);
    ~ItemDelegate() override;

    /// The bounds of every cell: -infinity and +infinity at the start, no bound. Range control is
    /// on in a cell whenever one of its bounds is finite: a number outside is shown in the field's
    /// warning colour while it is typed, and committed as correctionMode says.
    double minimum() const;
    double maximum() const; ///< See minimum().
    /// Integers only in cells that hold doubles too. Off at the start; integer cells always are.
    bool intOnly() const;
    /// The field's displayDecimals for the cells: -1 (exact) at the start.
    int displayDecimals() const;
    bool isGroupSeparatorShown() const; ///< The field's groupSeparatorShown; off at the start.
    QString prefix() const;             ///< Empty at the start.
    QString suffix() const;             ///< Empty at the start.
    bool siPrefixes() const;            ///< The field's siPrefixes; off at the start.
    /// The field's LocaleSeparator: off at the start, every cell shows and edits with the
    /// program's separator, DecimalSeparator(); on, with that of the view's locale.
    bool localeSeparator() const;
    /// What Enter or leaving does with a number that is not acceptable: KeepAndFlag at the start.
    TDigbox::CorrectionMode correctionMode() const;

    void setMinimum(double minimum); ///< Sets minimum; NaN is taken as no bound.
    void setMaximum(double maximum); ///< Sets maximum; NaN is taken as no bound.
    void setIntOnly(bool on);        ///< Sets intOnly.
    /// Sets displayDecimals; a value below 0 shows numbers exactly, one above 17 is 17.
    void setDisplayDecimals(int decimals);
    void setGroupSeparatorShown(bool on);             ///< Sets groupSeparatorShown.
    void setPrefix(const QString& prefix);            ///< Sets prefix.
    void setSuffix(const QString& suffix);            ///< Sets suffix.
    void setSiPrefixes(bool on);                      ///< Sets siPrefixes.
    void setLocaleSeparator(bool on);                 ///< Sets localeSeparator.
    void setCorrectionMode(TDigbox::CorrectionMode mode); ///< Sets correctionMode.

    /// A number cell's text as it is painted, units included; what QStyledItemDelegate shows for
    /// any other cell.
    QString shownText(const QModelIndex& index, const QLocale& locale = QLocale()) const;

    /// A TDigbox set up for the cell, for a number cell; QStyledItemDelegate's editor otherwise.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// Writes the cell's exact value into the editor and selects it all.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    /// Ends the typing (the field's correction included) and writes the number, or nothing: see
    /// the class.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    /// QStyledItemDelegate's, with a number cell's text as shownText() gives it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    /// QStyledItemDelegate's, after noting whether Enter came before the user changed anything:
    /// the field corrects its text on Enter, before the view commits it.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

/// Makes TDigbox the editor of doubles (and floats) and of integers (with IntOnly) in factory, or,
/// without one, in every item view and delegate that uses Qt's default factory: a factory that
/// keeps Qt's own editors for every other type becomes the default (a second call changes
/// nothing). QItemEditorFactory::setDefaultFactory deletes the factory it replaces, so a program
/// that made a factory of its own the default passes that one here instead. The editor's value property is value, the field's USER property, so
/// the view reads and writes the number, never the text; value is written with every digit it
/// takes to read back exactly (setValue). Unlike ItemDelegate, the view writes back every cell
/// it closed an editor on, and a double written into an integer cell as a double.
DIGBOX_WIDGETS_EXPORT void registerItemEditors(QItemEditorFactory* factory = nullptr);

} // namespace Digbox
