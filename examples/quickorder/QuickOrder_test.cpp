// SPDX-License-Identifier: MIT
#include <QtCore/QLocale>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { QLocale::setDefault(QLocale::c()); }
    // The form is found beside the test, in the same folder.
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral(DIGBOX_QML_DIR)); }
};

QUICK_TEST_MAIN_WITH_SETUP(QuickOrder, Setup)

#include "QuickOrder_test.moc"
