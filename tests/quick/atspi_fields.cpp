// SPDX-License-Identifier: MIT
// Both fields on a real display, for the AT-SPI check (atspi_check.sh): each with stepping on, the
// same bounds and the same number, named so that the check can tell them apart. Runs until the
// check has read them, or for a minute at most.
#include <Digbox/component/Digbox.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Digbox::SetDecimalSeparator('.');

    Digbox::TDigbox box;
    box.setAccessibleName(QStringLiteral("widget field"));
    box.SetIncrement(0.5);
    box.SetGranControl(true);
    box.SetHGran(-1);
    box.SetVGran(4);
    box.setText(QStringLiteral("2.5"));
    box.show();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Digbox\nDigboxField { Accessible.name: \"quick field\"; localeName: \"C\";"
                      " increment: 0.5; granControl: true; hGran: -1; vGran: 4; text: \"2.5\" }",
                      QUrl());
    const std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    if (!field) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    field->setParentItem(window.contentItem());
    window.show();

    QTimer::singleShot(60000, &application, &QApplication::quit);
    return application.exec();
}
