// SPDX-License-Identifier: MIT
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

// Loads the order form from QML and runs it. The failure handler is connected before loading and
// queued, because an exit requested before the event loop starts would have no effect.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR)); // Qt's own folder when installed in /usr
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/QuickOrder/Main.qml")));
    return app.exec();
}
