// SPDX-License-Identifier: MIT
// The table of measurements in Qt Quick: the same model and file as examples/measurements, the
// values edited with DigboxCellEditor (Qt 6.5 and later).
#include "Measurements.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Measurements measurements(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR)); // Qt's own folder when installed in /usr
    engine.setInitialProperties({{QStringLiteral("measurements"), QVariant::fromValue(&measurements)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/QuickMeasurements/Main.qml")));
    return app.exec();
}
