// SPDX-License-Identifier: MIT
// The table edited as a user edits it, against a settings file written by hand: the file reads in
// any locale, and an edit changes the one line of its value.
#include "Measurements.h"

#include <Digbox/component/Digbox.h>
#include <Digbox/component/ItemDelegate.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

namespace {

const QByteArray handWritten = "; measured on the bench, 18 December\n"
                               "[measurements]\n"
                               "Frame rate=23,976\n"
                               "Length=120.5\n"
                               "\n"
                               "[window]\n"
                               "width=420\n";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Measurements : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Measurements> model;
    std::unique_ptr<QTableView> table;
    Digbox::ItemDelegate delegate;

    // Types into the value of a row, as a user does: F2, the keys, Enter.
    void edit(int row, const char* keys)
    {
        table->setCurrentIndex(model->index(row, Measurements::ValueColumn));
        QTest::keyClick(table->viewport(), Qt::Key_F2);
        auto* editor = qobject_cast<Digbox::TDigbox*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view's commit
    }

private slots:
    void init()
    {
        path = dir.filePath(QStringLiteral("measurements.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(handWritten);
        file.close();
        model = std::make_unique<Measurements>(path);
        table = std::make_unique<QTableView>();
        table->setModel(model.get());
        table->setItemDelegateForColumn(Measurements::ValueColumn, &delegate);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        table->setFocus();
    }
    void cleanup()
    {
        table.reset();
        model.reset();
    }

    void readsTheFileAsWritten()
    {
        QCOMPARE(model->value(QStringLiteral("Frame rate")), 23.976); // "23,976", whatever the locale
        QCOMPARE(model->value(QStringLiteral("Length")), 120.5);
        QCOMPARE(model->value(QStringLiteral("Voltage")), 5.0); // missing: the start value
        QCOMPARE(delegate.shownText(model->index(1, Measurements::ValueColumn)), QStringLiteral("23.976 fps"));
    }

    void anEditChangesItsOwnLine()
    {
        edit(0, "250.25");
        QCOMPARE(model->value(QStringLiteral("Length")), 250.25);
        QCOMPARE(contents(path), QByteArray(handWritten).replace("Length=120.5", "Length=250.25"));
        edit(1, "29.97"); // written with the file's own ","
        QCOMPARE(contents(path), QByteArray(handWritten).replace("Length=120.5", "Length=250.25")
                                     .replace("Frame rate=23,976", "Frame rate=29,97"));
    }

    void aValueOutOfItsRowsRangeIsNotTaken()
    {
        edit(0, "2000"); // the length goes to 1000 mm
        QCOMPARE(model->value(QStringLiteral("Length")), 120.5);
        QCOMPARE(contents(path), handWritten);
    }
};

QTEST_MAIN(tst_Measurements)
#include "Measurements_test.moc"
