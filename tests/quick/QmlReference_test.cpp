// SPDX-License-Identifier: MIT
// The page on the QML types names everything QML sees of them: each property, signal, method and
// enumerator of DigboxField and of its rules, and what DigboxCellEditor adds. A name added to either and left off the page fails.
#include <Digbox/quick/FieldRules.h>

#include <QtCore/QFile>
#include <QtCore/QMetaEnum>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include <memory>

class QmlReference : public QObject {
    Q_OBJECT

private slots:
    void everyNameQmlSeesIsOnThePage()
    {
        QFile file(QStringLiteral(DIGBOX_SOURCE_DIR "/docs/qml.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        // A name as the page writes it: in backticks, alone or with its arguments.
        const auto named = [&page](const QByteArray& name) {
            return page.contains(QRegularExpression(QStringLiteral("`(FieldRules\\.)?%1[`(]").arg(QString::fromLatin1(name))));
        };
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
        QQmlComponent component(&engine);
        component.setData("import Digbox\nDigboxField {}", QUrl());
        const std::unique_ptr<QObject> field(component.create());
        QVERIFY2(field, qPrintable(component.errorString()));
        QStringList missing;
        // What DigboxField declares beyond TextField, and all of the rules.
        const QMetaObject* own = field->metaObject();
        const QMetaObject* textField = own->superClass();
        for (const auto& [meta, from] : {std::pair{own, textField}, std::pair{&Digbox::FieldRules::staticMetaObject, &QObject::staticMetaObject}}) {
            for (int i = from->propertyCount(); i < meta->propertyCount(); ++i) {
                if (!named(meta->property(i).name()))
                    missing << meta->property(i).name();
            }
            // A property's notify signal is named on the page once for all ("<property>Changed").
            QSet<int> notifiers;
            for (int i = 0; i < meta->propertyCount(); ++i)
                notifiers.insert(meta->property(i).notifySignalIndex());
            for (int i = from->methodCount(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.access() == QMetaMethod::Public && method.methodType() != QMetaMethod::Constructor &&
                    !notifiers.contains(i) && !named(method.name()))
                    missing << method.name();
            }
            for (int i = meta->enumeratorOffset(); i < meta->enumeratorCount(); ++i) {
                const QMetaEnum kind = meta->enumerator(i);
                for (int k = 0; k < kind.keyCount(); ++k) {
                    if (!named(kind.key(k)))
                        missing << kind.key(k);
                }
            }
        }
        // And what DigboxCellEditor declares beyond DigboxField.
        QQmlComponent editorComponent(&engine);
        editorComponent.setData("import Digbox\nDigboxCellEditor {}", QUrl());
        const std::unique_ptr<QObject> editor(editorComponent.create());
        QVERIFY2(editor, qPrintable(editorComponent.errorString()));
        const QMetaObject* editorMeta = editor->metaObject();
        for (int i = own->propertyCount(); i < editorMeta->propertyCount(); ++i) {
            if (!named(editorMeta->property(i).name()))
                missing << editorMeta->property(i).name();
        }
        for (int i = own->methodCount(); i < editorMeta->methodCount(); ++i) {
            const QMetaMethod method = editorMeta->method(i);
            if (method.methodType() == QMetaMethod::Method && !named(method.name()))
                missing << method.name();
        }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable("not on docs/qml.md: " + missing.join(", ")));
    }
};

QTEST_MAIN(QmlReference)
#include "QmlReference_test.moc"
