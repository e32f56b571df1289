// SPDX-License-Identifier: MIT
// Runs the Qt Quick tests of DigboxField (tst_*.qml) against the module as built.
#include <QtCore/QLocale>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The separator the tests type and expect is ".", whatever the machine's locale.
        QLocale::setDefault(QLocale::c());
    }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral(DIGBOX_QML_DIR)); }
};

QUICK_TEST_MAIN_WITH_SETUP(DigboxField, Setup)

#include "quick_test.moc"
