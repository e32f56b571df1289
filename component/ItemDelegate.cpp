// SPDX-License-Identifier: MIT
#include <Digbox/component/ItemDelegate.h>

#include <Digbox/runtime/numbertext.h>

#include "runtime/fieldrules.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QItemEditorFactory>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace Digbox {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// The text the editor started from: committed unchanged, the cell is not written.
constexpr char startTextProperty[] = "_digbox_startText";
// Enter came while the text was the one it started from: the field's correction on Enter is not
// the user's change.
constexpr char untouchedProperty[] = "_digbox_untouched";

// Integers of up to 32 bits are the field's own; wider ones are edited as numbers that must be
// whole (and exact as a double) to be written. Floats are shown and edited with their own
// fewest digits.
enum class Kind { Other, Integer, WideInteger, Float, Double };

// A number of any of Qt's arithmetic types is a number cell, and so is a cell with no data yet.
Kind kindOf(const QVariant& data)
{
    switch (data.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Kind::WideInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
        return sizeof(long) > 4 ? Kind::WideInteger : Kind::Integer;
    default:
        return Kind::Other;
    }
}

bool isUnsigned(const QVariant& data)
{
    switch (data.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isWhole(Kind kind)
{
    return kind == Kind::Integer || kind == Kind::WideInteger;
}

// The largest whole number a double holds exactly, with every one below it.
constexpr double exactWhole = 9007199254740992.0; // 2^53

// An integer's digits: char types are numbers here, not characters.
std::string integerText(const QVariant& data)
{
    return isUnsigned(data) ? std::to_string(data.toULongLong()) : std::to_string(data.toLongLong());
}

// What a cell is shown and edited with: the delegate's settings, with the cell's own roles over them.
struct Cell {
    Kind kind = Kind::Other;
    double minimum = -infinity;
    double maximum = infinity;
    bool intOnly = false;
    int decimals = -1;
    QString prefix;
    QString suffix;

    bool limited() const { return std::isfinite(minimum) || std::isfinite(maximum); }
};

double boundOf(double bound, double none)
{
    return std::isnan(bound) ? none : bound;
}

} // namespace

struct ItemDelegate::Private {
    Cell settings;
    bool groupSeparatorShown = false;
    bool siPrefixes = false;
    bool localeSeparator = false;
    TDigbox::CorrectionMode correctionMode = TDigbox::KeepAndFlag;

    // The cell's settings, its data read in one call for every role.
    Cell cellOf(const QModelIndex& index, const QVariant& data) const
    {
        Cell cell = settings;
        cell.kind = kindOf(data);
        if (cell.kind == Kind::Other)
            return cell;
        std::array<QModelRoleData, 6> roles{QModelRoleData(MinimumRole), QModelRoleData(MaximumRole),
                                            QModelRoleData(IntOnlyRole), QModelRoleData(DisplayDecimalsRole),
                                            QModelRoleData(PrefixRole), QModelRoleData(SuffixRole)};
        index.multiData(roles);
        // A role that holds no number (a text, say) is not there.
        bool ok = false;
        if (const double v = roles[0].data().toDouble(&ok); ok)
            cell.minimum = boundOf(v, -infinity);
        if (const double v = roles[1].data().toDouble(&ok); ok)
            cell.maximum = boundOf(v, infinity);
        if (const QVariant& v = roles[2].data(); v.isValid())
            cell.intOnly = v.toBool();
        if (const int v = roles[3].data().toInt(&ok); ok)
            cell.decimals = std::clamp(v, -1, 17);
        if (const QVariant& v = roles[4].data(); v.isValid())
            cell.prefix = v.toString();
        if (const QVariant& v = roles[5].data(); v.isValid())
            cell.suffix = v.toString();
        if (isWhole(cell.kind))
            cell.intOnly = true;
        return cell;
    }

    char separatorFor(const QLocale& locale) const
    {
        return localeSeparator ? DecimalSeparatorFromSetting(locale.decimalPoint().toStdString()) : DecimalSeparator();
    }

    // The number as the field shows it unfocused, units aside: exact, or rounded as shown precision
    // rounds it.
    std::string numberText(const Cell& cell, const QVariant& data, const QLocale& locale) const
    {
        const char separator = separatorFor(locale);
        if (cell.decimals < 0 || cell.kind == Kind::WideInteger)
            return editText(cell, data, separator);
        const std::string group = groupSeparatorShown ? locale.groupSeparator().toStdString() : std::string();
        const double value = data.toDouble();
        if (!std::isfinite(value))
            return ExactFloatToStr(value, separator); // "INF", "NAN": nothing to round
        if (cell.intOnly)
            return rules::shownText(value, 0, separator, group);
        return siPrefixes ? rules::shownPrefixedText(value, cell.decimals, separator, group)
                          : rules::shownText(value, cell.decimals, separator, group);
    }

    // The exact text an editor starts from.
    static std::string editText(const Cell& cell, const QVariant& data, char separator)
    {
        if (!data.isValid())
            return {};
        if (isWhole(cell.kind))
            return integerText(data);
        if (cell.kind == Kind::Float)
            return ExactFloatToStr(data.toFloat(), separator);
        const double value = data.toDouble();
        if (cell.intOnly && std::fabs(value) < exactWhole) // ties to even, as the field rounds
            return IntToStr(static_cast<std::int64_t>(std::nearbyint(value)));
        return ExactFloatToStr(value, separator);
    }

    // What the editor's number is written as, by the cell's type; nothing for a number the type
    // cannot hold.
    static std::optional<QVariant> written(double value, const QVariant& old)
    {
        switch (kindOf(old)) {
        case Kind::Integer:
        case Kind::WideInteger: {
            if (value != std::trunc(value) || std::fabs(value) > exactWhole)
                return std::nullopt;
            QVariant number = isUnsigned(old) ? QVariant(static_cast<qulonglong>(std::max(value, 0.0)))
                                              : QVariant(static_cast<qlonglong>(value));
            if (!number.convert(old.metaType()) || number.toDouble() != value)
                return std::nullopt;
            return number;
        }
        case Kind::Float:
            if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
                return std::nullopt;
            return QVariant(static_cast<float>(value));
        default:
            return QVariant(value);
        }
    }
};

ItemDelegate::ItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , d(std::make_unique<Private>())
{
}

ItemDelegate::~ItemDelegate() = default;

double ItemDelegate::minimum() const { return d->settings.minimum; }
double ItemDelegate::maximum() const { return d->settings.maximum; }
bool ItemDelegate::intOnly() const { return d->settings.intOnly; }
int ItemDelegate::displayDecimals() const { return d->settings.decimals; }
bool ItemDelegate::isGroupSeparatorShown() const { return d->groupSeparatorShown; }
QString ItemDelegate::prefix() const { return d->settings.prefix; }
QString ItemDelegate::suffix() const { return d->settings.suffix; }
bool ItemDelegate::siPrefixes() const { return d->siPrefixes; }
bool ItemDelegate::localeSeparator() const { return d->localeSeparator; }
TDigbox::CorrectionMode ItemDelegate::correctionMode() const { return d->correctionMode; }

void ItemDelegate::setMinimum(double minimum) { d->settings.minimum = boundOf(minimum, -infinity); }
void ItemDelegate::setMaximum(double maximum) { d->settings.maximum = boundOf(maximum, infinity); }
void ItemDelegate::setIntOnly(bool on) { d->settings.intOnly = on; }
void ItemDelegate::setDisplayDecimals(int decimals) { d->settings.decimals = std::clamp(decimals, -1, 17); }
void ItemDelegate::setGroupSeparatorShown(bool on) { d->groupSeparatorShown = on; }
void ItemDelegate::setPrefix(const QString& prefix) { d->settings.prefix = prefix; }
void ItemDelegate::setSuffix(const QString& suffix) { d->settings.suffix = suffix; }
void ItemDelegate::setSiPrefixes(bool on) { d->siPrefixes = on; }
void ItemDelegate::setLocaleSeparator(bool on) { d->localeSeparator = on; }
void ItemDelegate::setCorrectionMode(TDigbox::CorrectionMode mode) { d->correctionMode = mode; }

QString ItemDelegate::shownText(const QModelIndex& index, const QLocale& locale) const
{
    const QVariant data = index.data(Qt::DisplayRole);
    const Cell cell = d->cellOf(index, data);
    if (cell.kind == Kind::Other || !data.isValid())
        return data.isValid() ? displayText(data, locale) : QString();
    return cell.prefix + QString::fromStdString(d->numberText(cell, data, locale)) + cell.suffix;
}

void ItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasDisplay))
        return;
    const QVariant data = index.data(Qt::DisplayRole);
    const Cell cell = d->cellOf(index, data);
    if (cell.kind != Kind::Other)
        option->text = cell.prefix + QString::fromStdString(d->numberText(cell, data, option->locale)) + cell.suffix;
}

QWidget* ItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Cell cell = d->cellOf(index, index.data(Qt::EditRole));
    if (cell.kind == Kind::Other)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* field = new TDigbox(parent);
    field->setFrame(false); // inside the cell's own frame, as Qt's editors are
    field->SetIntOnly(cell.intOnly && cell.kind != Kind::WideInteger); // the field's integers have 32 bits
    field->SetHGran(cell.minimum);
    field->SetVGran(cell.maximum);
    field->SetGranControl(cell.limited());
    field->setAllowEmpty(true); // a cell with no number opens empty
    // A number of the cell's: told, and corrected back to, is the cell's number, not one passed
    // through while typing; "-" may be typed first.
    field->setKeyboardTracking(false);
    field->SetRepairOnLeave(true);
    field->SetPositiveOnly(isUnsigned(index.data(Qt::EditRole)));
    field->setCorrectionMode(d->correctionMode);
    field->setDisplayDecimals(cell.decimals);
    field->setGroupSeparatorShown(d->groupSeparatorShown);
    field->setPrefix(cell.prefix);
    field->setSuffix(cell.suffix);
    field->setSiPrefixes(d->siPrefixes);
    field->SetLocaleSeparator(d->localeSeparator);
    return field;
}

void ItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<TDigbox*>(editor);
    if (!field) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant data = index.data(Qt::EditRole);
    const QString text = QString::fromStdString(Private::editText(d->cellOf(index, data), data, field->decimalSeparator()));
    const QPointer<TDigbox> alive(field);
    field->setText(text);
    if (!alive)
        return;
    field->setProperty(startTextProperty, field->text());
    field->setProperty(untouchedProperty, false);
    field->selectAll();
}

void ItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* field = qobject_cast<TDigbox*>(editor);
    if (!field) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A cell left as it opened is not written, not even corrected: the user changed nothing.
    const QString start = field->property(startTextProperty).toString();
    if (field->text() == start || field->property(untouchedProperty).toBool())
        return;
    // Leaving the editor commits before the field has heard that it lost the focus: the typing
    // ends here, corrected as the field would correct it.
    const QPointer<TDigbox> alive(field);
    field->commitTyping();
    if (!alive || field->text() == start || field->text().isEmpty() || !field->hasAcceptableNumber())
        return;
    if (const std::optional<QVariant> value = Private::written(field->value(), index.data(Qt::EditRole)))
        model->setData(index, *value, Qt::EditRole);
}

bool ItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (auto* field = qobject_cast<TDigbox*>(object); field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            field->setProperty(untouchedProperty, field->text() == field->property(startTextProperty).toString());
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

namespace {

// The field as an item editor: integers only for the integer types.
class FieldCreator final : public QItemEditorCreatorBase {
public:
    explicit FieldCreator(bool intOnly)
        : m_intOnly(intOnly)
    {
    }
    QWidget* createWidget(QWidget* parent) const override
    {
        auto* field = new TDigbox(parent);
        field->setFrame(false);
        field->SetIntOnly(m_intOnly);
        return field;
    }
    QByteArray valuePropertyName() const override { return "value"; }

private:
    bool m_intOnly;
};

// Qt's default factory with the field for numbers: every other type goes to the factory that was
// the default before.
class FieldFactory final : public QItemEditorFactory {
public:
    explicit FieldFactory(const QItemEditorFactory* before)
        : m_before(before)
    {
    }
    QWidget* createEditor(int userType, QWidget* parent) const override
    {
        if (handles(userType))
            return QItemEditorFactory::createEditor(userType, parent);
        return m_before->createEditor(userType, parent);
    }
    QByteArray valuePropertyName(int userType) const override
    {
        if (handles(userType))
            return QItemEditorFactory::valuePropertyName(userType);
        return m_before->valuePropertyName(userType);
    }

private:
    static bool handles(int userType)
    {
        return userType != QMetaType::UnknownType && kindOf(QVariant(QMetaType(userType))) != Kind::Other;
    }
    const QItemEditorFactory* m_before;
};

void registerFieldEditors(QItemEditorFactory& factory)
{
    for (const int type : {QMetaType::Double, QMetaType::Float})
        factory.registerEditor(type, new FieldCreator(false));
    for (const int type : {QMetaType::Int, QMetaType::UInt, QMetaType::LongLong, QMetaType::ULongLong, QMetaType::Long,
                           QMetaType::ULong, QMetaType::Short, QMetaType::UShort, QMetaType::SChar, QMetaType::UChar})
        factory.registerEditor(type, new FieldCreator(true));
}

} // namespace

void registerItemEditors(QItemEditorFactory* factory)
{
    if (factory) {
        registerFieldEditors(*factory);
        return;
    }
    if (dynamic_cast<const FieldFactory*>(QItemEditorFactory::defaultFactory()))
        return; // done before
    // Qt deletes the default factory it replaces: the one made over is Qt's own, which stays.
    QItemEditorFactory::setDefaultFactory(nullptr);
    auto* fieldFactory = new FieldFactory(QItemEditorFactory::defaultFactory());
    registerFieldEditors(*fieldFactory);
    QItemEditorFactory::setDefaultFactory(fieldFactory); // Qt owns it from here
}

} // namespace Digbox
