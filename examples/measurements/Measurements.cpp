// SPDX-License-Identifier: MIT
#include "Measurements.h"

#include <Digbox/component/IniSettings.h>
#include <Digbox/component/ItemDelegate.h>

namespace {

// Keeps a fixed table of quantities as a two-column model, name beside value, and stores the
// values in an INI file. The constructor fills each row from the file or from the table's start
// value, and attaches the bounds, unit and decimals as the roles that ItemDelegate reads. From
// then on a change in the value column is written back at once through save().
struct Quantity {
    const char* name;
    const char* unit;
    double minimum;
    double maximum;
    // Decimals shown; 0 also makes the cell hold an int instead of a double.
    int decimals;
    double start;
};

// Integers are kept as int, which the delegate edits as integers.
constexpr Quantity quantities[] = {
    {"Length", " mm", 0, 1000, 2, 120},
    {"Frame rate", " fps", 1, 240, 3, 23.976},
    {"Voltage", " V", -50, 50, 3, 5},
    {"Temperature", " °C", -40, 125, 1, 21.5},
    {"Samples", "", 1, 100000, 0, 1000},
};

QString keyOf(const QString& quantity)
{
    return QStringLiteral("measurements/") + quantity;
}

} // namespace

// An empty fileName selects the user's own settings location, any other is opened as a path; both
// use the same INI format.
Measurements::Measurements(const QString& fileName, QObject* parent)
    : QStandardItemModel(0, 2, parent)
    , m_settings(fileName.isEmpty()
                     ? std::make_unique<QSettings>(Digbox::iniSettingsFormat(), QSettings::UserScope,
                                                   QStringLiteral("Digbox"), QStringLiteral("Measurements"))
                     : std::make_unique<QSettings>(fileName, Digbox::iniSettingsFormat()))
{
    setHorizontalHeaderLabels({tr("Quantity"), tr("Value")});
    for (const Quantity& quantity : quantities) {
        const QString name = QString::fromUtf8(quantity.name);
        auto* label = new QStandardItem(name);
        // The name is also the settings key and what value() searches for, so editing it would cut
        // the row off from its stored number.
        label->setEditable(false);
        auto* value = new QStandardItem;
        const QVariant stored = m_settings->value(keyOf(name));
        // A value that is no number in the file keeps the start: toDouble's ok tells. A number
        // written "23,976" (by a person, or a program of the comma's countries) reads as well.
        bool ok = false;
        const double number = stored.toDouble(&ok);
        // The cast drops a fraction: a stored 1500.7 loads as 1500.
        if (quantity.decimals == 0)
            value->setData(ok ? static_cast<int>(number) : static_cast<int>(quantity.start), Qt::EditRole);
        else
            value->setData(ok ? number : quantity.start, Qt::EditRole);
        value->setData(quantity.minimum, Digbox::ItemDelegate::MinimumRole);
        value->setData(quantity.maximum, Digbox::ItemDelegate::MaximumRole);
        value->setData(QString::fromUtf8(quantity.unit), Digbox::ItemDelegate::SuffixRole);
        value->setData(quantity.decimals, Digbox::ItemDelegate::DisplayDecimalsRole);
        appendRow({label, value});
    }
    // Connected after the rows are filled, so loading writes nothing back.
    connect(this, &QStandardItemModel::dataChanged, this, &Measurements::save);
}

Measurements::~Measurements() = default;

double Measurements::value(const QString& quantity) const
{
    // Matches the whole name in the first column; an unknown quantity gives 0, just as a stored
    // zero does.
    const QList<QStandardItem*> found = findItems(quantity);
    return found.isEmpty() ? 0 : item(found.front()->row(), ValueColumn)->data(Qt::EditRole).toDouble();
}

QString Measurements::fileName() const
{
    return m_settings->fileName();
}

// Adds names for the roles, so that QML delegates can read them as properties.
QHash<int, QByteArray> Measurements::roleNames() const
{
    QHash<int, QByteArray> names = QStandardItemModel::roleNames();
    names.insert(Qt::EditRole, "value");
    names.insert(Digbox::ItemDelegate::MinimumRole, "minimum");
    names.insert(Digbox::ItemDelegate::MaximumRole, "maximum");
    names.insert(Digbox::ItemDelegate::SuffixRole, "suffix");
    names.insert(Digbox::ItemDelegate::DisplayDecimalsRole, "decimals");
    return names;
}

// Runs for a change of any role, so a new bound also rewrites the number.
void Measurements::save(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Skips a change that leaves the value column out: names alone span columns 0 to 0, and 0
        // is below 1.
        if (topLeft.column() > ValueColumn || bottomRight.column() < ValueColumn)
            continue;
        m_settings->setValue(keyOf(item(row, QuantityColumn)->text()), item(row, ValueColumn)->data(Qt::EditRole));
    }
    m_settings->sync(); // on the disk now, whole: the file is never left half-written
}
