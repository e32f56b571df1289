// SPDX-License-Identifier: MIT
#include "bench.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

using namespace Digbox;

// Opens the about dialog from Form1's menu action twice, then checks its title, the first lines of
// its text and the label's position. The handler given to whenModal must be set up before the
// trigger, because it is what closes the dialog.
class tst_TfAbout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initializeInRussian(); }

    void showsModallyAndAgain()
    {
        TestBench bench;
        for (int round = 0; round < 2; ++round) {
            // Cleared in each round, so the check after the trigger also fails when the handler
            // did not run.
            bool shownModally = false;
            whenModal([&] {
                shownModally = QApplication::activeModalWidget() == fAbout;
                QVERIFY(!Form1->isEnabled() || QApplication::activeModalWidget() == fAbout);
                fAbout->close();
            });
            Form1->mmAbout->trigger();
            QVERIFY(shownModally);
            QVERIFY(!fAbout->isVisible());
        }
        QCOMPARE(fAbout->windowTitle(), "О программе");
        const QStringList lines = fAbout->Label1->text().split('\n');
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines[0], "       Компонент для ввода");
        QCOMPARE(lines[1], "        численных данных");
        QCOMPARE(lines[2], "");
        QCOMPARE(fAbout->Label1->pos(), QPoint(0, 0));
    }
};

QTEST_MAIN(tst_TfAbout)
#include "ufAbout_test.moc"
