// SPDX-License-Identifier: MIT
// The API reference's Qt help file as Qt Creator and Qt Assistant read it: registered in a help
// collection, it names its namespace and serves the reference's pages and index.

#include <QtCore/QTemporaryDir>
#include <QtHelp/QHelpEngineCore>
#include <QtHelp/QHelpLink>
#include <QtTest/QTest>

class tst_HelpFile : public QObject {
    Q_OBJECT

private slots:
    void registeredTheReferenceServesItsPagesAndIndex()
    {
        const QString helpFile = QStringLiteral(DIGBOX_QCH);
        const QString namespaceName = QHelpEngineCore::namespaceName(helpFile);
        QVERIFY2(namespaceName.startsWith("org.example.digbox."), qPrintable(namespaceName));

        const QTemporaryDir folder;
        QHelpEngineCore engine(folder.filePath("collection.qhc"));
        engine.setReadOnly(false); // a collection of the test's own, which registering writes to
        QVERIFY2(engine.setupData(), qPrintable(engine.error()));
        QVERIFY2(engine.registerDocumentation(helpFile), qPrintable(engine.error()));
        QCOMPARE(engine.registeredDocumentations(), QStringList{namespaceName});

        const QList<QUrl> pages = engine.files(namespaceName, QString(), QStringLiteral("html"));
        const auto page = [&pages](const QString& name) {
            for (const QUrl& url : pages) {
                if (url.fileName() == name)
                    return url;
            }
            return QUrl();
        };
        QVERIFY(page("index.html").isValid());
        const QUrl field = page("classDigbox_1_1TDigbox.html");
        QVERIFY(field.isValid());
        QVERIFY(engine.fileData(field).contains("GranError"));
        QVERIFY(page("classDigbox_1_1FieldRules.html").isValid());
        // The free functions on the namespace's page, the QML types on a page of their own, and the
        // headers under the names a program includes them by, with no folder of the build's.
        const QByteArray functions = engine.fileData(page("namespaceDigbox.html"));
        for (const char* name : {"StrToFloat", "VarToFloat", "FilterKey", "SetExceptionHandler", "RunGuarded",
                                 "InstallFieldTranslation", "DecimalSeparator"})
            QVERIFY2(functions.contains(QByteArray(">") + name + "<"), name);
        QVERIFY(engine.fileData(page("qml.html")).contains("buttonSymbols"));
        const QByteArray files = engine.fileData(page("files.html"));
        QVERIFY(files.contains(">component<") && files.contains(">Digbox.h<"));
        QVERIFY(!files.contains("build"));

        // The index that the help's search looks a name up in: the field's class leads to its page.
        const QList<QHelpLink> links = engine.documentsForKeyword(QStringLiteral("Digbox::TDigbox"));
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.front().url.fileName(), field.fileName());
    }
};

QTEST_GUILESS_MAIN(tst_HelpFile)
#include "HelpFile_test.moc"
