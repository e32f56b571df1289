// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QSettings>
#include <QtGui/QStandardItemModel>

#include <memory>

// A table of measurements: each row a quantity with its unit, its bounds and the decimals it is
// shown with, and its value, kept in an INI file through Digbox's settings format. Every change of
// a value is written to the file at once, and the file keeps its comments and its layout.
class Measurements : public QStandardItemModel {
    Q_OBJECT

public:
    enum Column { QuantityColumn, ValueColumn };

    // The values are read from fileName, or from the user's settings of this program when it is
    // empty; a value missing there keeps its default.
    explicit Measurements(const QString& fileName = QString(), QObject* parent = nullptr);
    ~Measurements() override;

    // The value of a quantity, by its name ("Frame rate").
    double value(const QString& quantity) const;
    QString fileName() const;

    // The item data roles, also by name for QML: value, minimum, maximum, suffix, decimals.
    QHash<int, QByteArray> roleNames() const override;

private:
    void save(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    std::unique_ptr<QSettings> m_settings;
};
