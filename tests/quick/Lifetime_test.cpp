// SPDX-License-Identifier: MIT
// The Qt Quick field asked to go (deleteLater()) by a C++ slot of one of its signals that then
// runs a modal loop, as a slot that shows a message box does: the field goes once its rules have
// returned, never under them. Triggered by the program outside any event, where such a loop runs
// the pending deletion at once.

#include <Digbox/quick/FieldRules.h>

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <functional>

using namespace Digbox;

namespace {

void runModalLoop()
{
    QEventLoop loop;
    // Due at once, but delivered only when exec() turns the loop: the loop handles what is pending
    // and then ends by itself.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

using Trigger = std::function<void(QQuickItem& field, FieldRules& rules)>;

} // namespace

// Lets QtTest carry a Trigger as a column's value; it has to stand outside any namespace.
Q_DECLARE_METATYPE(Trigger)

class tst_QuickLifetime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR)); }

    void aSlotsModalLoopLetsTheFieldGoOnlyAfterItsRules_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<Trigger>("trigger");
        // The field starts at 0.5 with vGran 1, so 7 lies beyond the bound; this one edit serves
        // the four rows below.
        const Trigger outOfRange = [](QQuickItem& field, FieldRules&) { field.setProperty("text", QStringLiteral("7")); };
        QTest::newRow("changed") << QByteArray(SIGNAL(changed())) << outOfRange;
        QTest::newRow("rangeOut") << QByteArray(SIGNAL(rangeOut())) << outOfRange;
        QTest::newRow("valueChanged") << QByteArray(SIGNAL(valueChanged(double))) << outOfRange;
        QTest::newRow("granErrorChanged") << QByteArray(SIGNAL(granErrorChanged(bool))) << outOfRange;
        // The text stays 0.5 and the bound moves below it, to -1.
        QTest::newRow("acceptableNumberChanged") << QByteArray(SIGNAL(acceptableNumberChanged(bool)))
                                                 << Trigger([](QQuickItem&, FieldRules& rules) { rules.setVGran(-1); });
        QTest::newRow("vGranChanged") << QByteArray(SIGNAL(vGranChanged(double)))
                                      << Trigger([](QQuickItem&, FieldRules& rules) { rules.setVGran(5); });
        QTest::newRow("intOnlyChanged") << QByteArray(SIGNAL(intOnlyChanged(bool)))
                                        << Trigger([](QQuickItem&, FieldRules& rules) { rules.setIntOnly(true); });
        QTest::newRow("incrementChanged") << QByteArray(SIGNAL(incrementChanged(double)))
                                          << Trigger([](QQuickItem&, FieldRules& rules) { rules.setIncrement(1); });
        QTest::newRow("localeChanged") << QByteArray(SIGNAL(localeChanged()))
                                       << Trigger([](QQuickItem&, FieldRules& rules) { rules.setLocaleName(QStringLiteral("de_DE")); });
        // Two calls in a row: whichever emits first, the rules must still be there for numb()
        // after setValue() has returned.
        QTest::newRow("a repair's changed") << QByteArray(SIGNAL(changed()))
                                            << Trigger([](QQuickItem&, FieldRules& rules) { rules.setValue(1e300); rules.numb(); });
    }

    void aSlotsModalLoopLetsTheFieldGoOnlyAfterItsRules()
    {
        QFETCH(QByteArray, signal);
        QFETCH(Trigger, trigger);
        QQuickWindow window;
        QQmlComponent component(&engine);
        component.setData("import Digbox\nDigboxField { granControl: true; vGran: 1; text: \"0.5\" }", QUrl());
        QPointer<QQuickItem> field = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(field, qPrintable(component.errorString()));
        // A visual parent only. The window does not own the field, so its deletion comes from
        // deleteLater().
        field->setParentItem(window.contentItem());
        auto* rules = qobject_cast<FieldRules*>(field->property("rules").value<QObject*>());
        QVERIFY(rules);
        bool asked = false;
        const auto goAndWait = [&] {
            // The signal may come more than once; only the first call asks for the deletion and
            // runs the loop. The flag also shows, after the trigger, that the signal came at all.
            if (std::exchange(asked, true))
                return;
            field->deleteLater();
            runModalLoop();
        };
        // SIGNAL() puts a digit before the signature, which indexOfSignal() does not expect:
        // "2changed()" is looked up as "changed()".
        const QMetaMethod method = rules->metaObject()->method(rules->metaObject()->indexOfSignal(signal.constData() + 1));
        QVERIFY(method.isValid());
        // The signal is known only by its name from the row, so both ends are connected as
        // meta-methods. call() takes no arguments, so it fits signals with and without one.
        QObject::connect(rules, method, this, metaObject()->method(metaObject()->indexOfSlot("call()")));
        // Set before the trigger, since the slot runs inside it. The lambda refers to locals of
        // this function, so it is good for this row only.
        m_call = goAndWait;
        trigger(*field, *rules);
        QVERIFY(asked);
        QCoreApplication::processEvents(); // the deletion, asked for again once the rules returned
        // processEvents() leaves deferred deletions alone outside a running loop, so they are
        // asked for by their event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(field.isNull());
    }

public Q_SLOTS:
    // Public, as QtTest would run a private slot as a test of its own.
    void call() { m_call(); }

private:
    QQmlEngine engine;
    std::function<void()> m_call;
};

QTEST_MAIN(tst_QuickLifetime)
#include "Lifetime_test.moc"
