// SPDX-License-Identifier: MIT
// The Qt Quick table edited as a user edits it, against a settings file written by hand.
#include "Measurements.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace {

// One value uses a decimal comma and the other a point, so reading and rewriting meet both forms.
const QByteArray handWritten = "; measured on the bench\n[measurements]\nFrame rate=23,976\nLength=120.5\n";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches depth first for an item that has both the name and the active focus, since the name
// alone would also match an editor that is not receiving keys. Gives null while there is none,
// which lets a caller poll it.
QQuickItem* findEditor(QQuickItem* item)
{
    if (item->objectName() == QLatin1String("editor") && item->hasActiveFocus())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findEditor(child))
            return found;
    return nullptr;
}

} // namespace

class tst_QuickMeasurements : public QObject {
    Q_OBJECT

private slots:
    void editsTheValueOfARowWithinItsBounds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("measurements.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(handWritten);
        file.close();
        // Declared before the engine, so it is destroyed after the QML that uses it.
        Measurements measurements(path);
        QCOMPARE(measurements.value(QStringLiteral("Frame rate")), 23.976);

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
        engine.setInitialProperties({{QStringLiteral("measurements"), QVariant::fromValue(&measurements)}});
        engine.load(QUrl::fromLocalFile(QStringLiteral(MAIN_QML)));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* table = window->findChild<QQuickItem*>(QStringLiteral("table"));
        QVERIFY(table);

        // Opens the row's editor through the table's own edit method, then waits up to two seconds
        // for it to gain focus: the keys go to the window, which passes them to the focused item.
        const auto edit = [&](int row, const char* keys) {
            QMetaObject::invokeMethod(table, "edit", Q_ARG(QModelIndex, measurements.index(row, Measurements::ValueColumn)));
            QVERIFY(QTest::qWaitFor([&] { return findEditor(window->contentItem()) != nullptr; }, 2000));
            for (; *keys; ++keys)
                QTest::keyClick(window, *keys);
            QTest::keyClick(window, Qt::Key_Return);
            // Lets the event loop run, so that work posted by Return is done before the caller
            // compares.
            QTest::qWait(20);
        };
        edit(0, "250.25");
        QCOMPARE(measurements.value(QStringLiteral("Length")), 250.25);
        // Comparing whole files shows that the comment line and "23,976" survive the edit
        // untouched.
        QCOMPARE(contents(path), QByteArray(handWritten).replace("Length=120.5", "Length=250.25"));
        edit(0, "2000"); // beyond the row's 1000 mm: not taken
        QCOMPARE(measurements.value(QStringLiteral("Length")), 250.25);
    }
};

QTEST_MAIN(tst_QuickMeasurements)
#include "QuickMeasurements_test.moc"
