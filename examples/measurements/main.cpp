// SPDX-License-Identifier: MIT
// A table of measurements: values with units and bounds of their own, edited exactly with the
// Digbox field and kept in an INI file (the first argument, or the user's settings).
#include "Measurements.h"

#include <Digbox/component/ItemDelegate.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Measurements measurements(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    QTableView table;
    table.setWindowTitle(QObject::tr("Measurements"));
    table.setModel(&measurements);
    Digbox::ItemDelegate delegate;
    table.setItemDelegateForColumn(Measurements::ValueColumn, &delegate);
    table.horizontalHeader()->setStretchLastSection(true);
    table.verticalHeader()->hide();
    table.resize(420, 220);
    table.show();
    return app.exec();
}
