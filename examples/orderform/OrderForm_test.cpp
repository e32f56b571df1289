// SPDX-License-Identifier: MIT
#include "OrderForm.h"

#include <Digbox/component/Digbox.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

// Drives the order dialog with simulated keys and checks when its OK button can be pressed. Each
// test builds its own form, so no text or focus carries over from one to the next. The first runs
// once per row of its data function, the second follows an emptied field through typing and
// leaving, and the third steps the quantity with the keyboard.
class tst_OrderForm : public QObject {
    Q_OBJECT

private slots:
    void okOnlyWhileBothNumbersAreInRange_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("ok");
        QTest::newRow("both in range") << "12" << "25" << true;
        QTest::newRow("no price yet") << "12" << "0" << false;
        QTest::newRow("no quantity") << "0" << "25" << false;
        QTest::newRow("too many") << "1001" << "25" << false;
        QTest::newRow("too dear") << "1" << "100001" << false;
        QTest::newRow("no separator in a quantity") << "2.5" << "25" << true; // typed as 25
        // Quantities that no integer holds: the field cannot read them, so they lie in no range.
        QTest::newRow("beyond 32 bits") << "3E9" << "25" << false;
        QTest::newRow("beyond 64 bits") << "1E20" << "25" << false;
    }

    void okOnlyWhileBothNumbersAreInRange()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(bool, ok);
        OrderForm form;
        QVERIFY(!form.okButton()->isEnabled()); // the price starts at 0
        // Selecting all first makes the typed text replace the start value instead of joining it.
        for (auto [field, text] : {std::pair{form.quantity(), quantity}, std::pair{form.price(), price}}) {
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        QCOMPARE(form.okButton()->isEnabled(), ok);
        // In the rows priced "25" only the quantity can block OK, so it must show the error
        // exactly there; with price "0" or "100001" it must not.
        QCOMPARE(form.quantity()->GranError(), !ok && price == "25"); // drawn in red
    }

    void aHalfTypedNumberWaitsUntilTheFieldIsLeft()
    {
        OrderForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // An acceptable price leaves OK depending on the quantity alone.
        form.price()->SetText("25");
        form.quantity()->setFocus();
        form.quantity()->selectAll();
        QTest::keyClick(form.quantity(), Qt::Key_Backspace);
        QCOMPARE(form.quantity()->text(), ""); // left as typed
        QVERIFY(form.quantity()->GranError()); // but no quantity in range yet
        QVERIFY(!form.okButton()->isEnabled());
        QTest::keyClicks(form.quantity(), "7");
        QCOMPARE(form.quantity()->text(), "7"); // not "07"
        QVERIFY(form.okButton()->isEnabled());
        QTest::keyClick(form.quantity(), Qt::Key_Backspace);
        QTest::keyClick(form.quantity(), Qt::Key_Tab); // leaving the field reads it
        QCOMPARE(form.quantity()->text(), "0");
        QVERIFY(!form.okButton()->isEnabled());
    }

    void quantitySteps()
    {
        OrderForm form;
        QTest::keyClick(form.quantity(), Qt::Key_Up);
        QCOMPARE(form.quantity()->Text(), "2");
        QTest::keyClick(form.quantity(), Qt::Key_PageUp);
        QCOMPARE(form.quantity()->Text(), "12");
        // From 12 the first step gives 2, the second would give -8 and stops at 1, and the third
        // stays there.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form.quantity(), Qt::Key_PageDown);
        QCOMPARE(form.quantity()->Text(), "1"); // never below the lower bound
    }
};

QTEST_MAIN(tst_OrderForm)
#include "OrderForm_test.moc"
