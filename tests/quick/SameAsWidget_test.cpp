// SPDX-License-Identifier: MIT
// The Qt Quick field and the Widgets field, typed into alike, keystroke by keystroke: any
// difference in their texts is a fault of one of them.
#include <Digbox/component/Digbox.h>
#include <Digbox/quick/FieldRules.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QLocale>
#include <QtGui/QAccessible>
#include <QtGui/QInputMethodEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <memory>

using namespace Digbox;

class SameAsWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKeyLeavesTheSameText_data();
    void everyKeyLeavesTheSameText();
    void everyCommitLeavesTheSameText_data();
    void everyCommitLeavesTheSameText();
    void assistiveTechnologyHearsTheSame_data();
    void assistiveTechnologyHearsTheSame();
    void theQuickFieldFollowsItsLocale();

private:
    QQmlEngine engine;
};

void SameAsWidget::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    SetDecimalSeparator('.');
    engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
}

void SameAsWidget::everyKeyLeavesTheSameText_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("keys"); // "\b" is Backspace, "^" is Up

    const QStringList typings = {
        QStringLiteral("12.5"),    QStringLiteral("1,5,5"),      QStringLiteral("-1e-5"),   QStringLiteral("e-1"),
        QStringLiteral("5ee7"),    QStringLiteral("-e5"),        QStringLiteral("1ё2д3"),   QStringLiteral("-.5"),
        QStringLiteral("1e5.5"),   QStringLiteral("00-9"),       QStringLiteral("2.5e-1"),  QStringLiteral("7\b\b-3"),
        QStringLiteral("1e\b\b5"), QStringLiteral("3e12"),       QStringLiteral("9+2*x/"),  QStringLiteral("€1 2\t3"),
        QStringLiteral("1.5^^"),   QStringLiteral("99999999999"), QStringLiteral("-5^e-^"),
    };
    const QStringList options = {QString(), QStringLiteral("intOnly"), QStringLiteral("positiveOnly"),
                                 QStringLiteral("notExp"), QStringLiteral("intOnly positiveOnly"),
                                 QStringLiteral("granControl increment")};
    for (const QString& option : options) {
        for (const QString& keys : typings)
            QTest::addRow("%s: %s", qPrintable(option.isEmpty() ? QStringLiteral("none") : option), qPrintable(keys))
                << option << keys;
    }
}

namespace {

// The key event of one character: its key where there is one, and its text.
void typeCharacter(QObject* target, QChar c)
{
    int key = Qt::Key_unknown;
    QString text(c);
    if (c == u'\b') {
        key = Qt::Key_Backspace;
    } else if (c == u'^') {
        key = Qt::Key_Up;
        text.clear();
    } else if (c == u'\t') {
        key = Qt::Key_Tab;
    } else if (c.isDigit() || (c.unicode() < 0x80 && c.isLetter())) {
        key = c.toUpper().unicode();
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    if (auto* window = qobject_cast<QQuickWindow*>(target)) {
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
    } else {
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

// A Widgets field and a Qt Quick field in a window of its own, set alike.
struct BothFields {
    TDigbox box;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> field;

    explicit BothFields(QQmlEngine& engine)
    {
        QQmlComponent component(&engine);
        component.setData("import Digbox\nDigboxField {}", QUrl());
        field.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!field)
            qFatal("%s", qPrintable(component.errorString()));
        field->setParentItem(window.contentItem());
    }

    // Sets a property on both: the widget spells its name with a capital.
    bool set(const QString& name, const QVariant& value)
    {
        return box.setProperty(qPrintable(name.left(1).toUpper() + name.mid(1)), value) &&
               field->setProperty(qPrintable(name), value);
    }
};

} // namespace

void SameAsWidget::everyKeyLeavesTheSameText()
{
    QFETCH(QString, options);
    QFETCH(QString, keys);

    BothFields both(engine);
    for (const QString& option : options.split(u' ', Qt::SkipEmptyParts))
        QVERIFY(both.set(option, option == u"increment" ? QVariant(0.5) : QVariant(true)));
    QVERIFY(both.set(QStringLiteral("hGran"), -2));
    QVERIFY(both.set(QStringLiteral("vGran"), 2));
    TDigbox& box = both.box;
    QQuickItem* field = both.field.get();
    both.window.show();
    field->forceActiveFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&both.window));
    box.show();
    box.setFocus();

    for (QChar c : keys) {
        typeCharacter(&box, c);
        typeCharacter(&both.window, c);
        QCOMPARE(field->property("text").toString(), box.text());
        QCOMPARE(field->property("granError").toBool(), box.GranError());
    }
}

void SameAsWidget::everyCommitLeavesTheSameText_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("commits"); // an input method's commits, one after another

    QTest::newRow("digits and a comma") << QString() << QStringList{"12", ",5"};
    QTest::newRow("a second separator") << QString() << QStringList{"1.5", ".2"};
    QTest::newRow("letters, one exponent") << QString() << QStringList{"2", "eд-3"};
    QTest::newRow("Cyrillic letters first") << QString() << QStringList{"жз", "7"};
    QTest::newRow("integers") << QStringLiteral("intOnly") << QStringList{"1,5", "e-1"};
    QTest::newRow("no minus") << QStringLiteral("positiveOnly") << QStringList{"-4", "-"};
}

// An input method commits several characters at once; each passes the filter against the text the
// ones before it left.
void SameAsWidget::everyCommitLeavesTheSameText()
{
    QFETCH(QString, options);
    QFETCH(QStringList, commits);

    BothFields both(engine);
    if (!options.isEmpty())
        QVERIFY(both.set(options, true));
    both.window.show();
    both.field->forceActiveFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&both.window));
    for (const QString& commit : commits) {
        QInputMethodEvent toWidget;
        toWidget.setCommitString(commit);
        QApplication::sendEvent(&both.box, &toWidget);
        QInputMethodEvent toItem;
        toItem.setCommitString(commit);
        QGuiApplication::sendEvent(&both.window, &toItem);
        QCOMPARE(both.field->property("text").toString(), both.box.text());
    }
    QVERIFY(!both.box.text().isEmpty());
}

void SameAsWidget::assistiveTechnologyHearsTheSame_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");

    QTest::newRow("out of range, in Russian") << "granControl" << "7" << "ru";
    QTest::newRow("out of range, in English") << "granControl" << "-5" << "en";
    QTest::newRow("integers without bounds") << "intOnly" << "3" << "en";
    QTest::newRow("positive numbers without bounds") << "positiveOnly" << "2.5" << "en";
}

// Stepping on, so that both offer a value: the same number, bounds, step and description.
void SameAsWidget::assistiveTechnologyHearsTheSame()
{
    QFETCH(QString, options);
    QFETCH(QString, text);
    QFETCH(QString, language);
    // The catalogue the Qt Quick library carries: the Widgets field speaks it too, the same texts.
    QCOMPARE(InstallQuickFieldTranslation(QLocale(language)), language != u"en");

    BothFields both(engine);
    QVERIFY(both.set(QStringLiteral("increment"), 0.5));
    QVERIFY(both.set(QStringLiteral("hGran"), -1));
    QVERIFY(both.set(QStringLiteral("vGran"), 4));
    QVERIFY(both.set(options, true));
    TDigbox& box = both.box;
    QQuickItem* field = both.field.get();
    box.setText(text);
    field->setProperty("text", text);

    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(&box);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(field);
    QVERIFY(widget && widget->valueInterface());
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Description), widget->text(QAccessible::Description));
    // A spin box's value as Qt Quick reads it: the item's properties of these names, offered once
    // the field is made, after its parts. (Qt 6.4's text input still calls itself editable text
    // whatever role the field asks for, and offers them only from the Qt that honours it.)
    QAccessibleValueInterface* value = widget->valueInterface();
    QTRY_VERIFY(field->property("maximumValue").isValid());
    QCOMPARE(field->property("value").toDouble(), value->currentValue().toDouble());
    QCOMPARE(field->property("minimumValue"), value->minimumValue());
    QCOMPARE(field->property("maximumValue"), value->maximumValue());
    QCOMPARE(field->property("stepSize"), value->minimumStepSize());
    if (QAccessibleValueInterface* offered = item->valueInterface())
        QCOMPARE(offered->maximumValue(), value->maximumValue());
    if (options == u"granControl")
        QVERIFY(widget->text(QAccessible::Description)
                    .startsWith(language == u"ru" ? QStringLiteral("Вне диапазона") : QStringLiteral("Out of range")));
    InstallQuickFieldTranslation(QLocale::c());
}

// The Widgets field follows its own locale on request (LocaleSeparator); the Qt Quick field
// follows the application's unless it is named one, as its window tells of a change, and the
// number stays as it was. Whoever hears of the new separator finds the text already written with it.
void SameAsWidget::theQuickFieldFollowsItsLocale()
{
    BothFields both(engine);
    QQuickItem* field = both.field.get();
    field->setProperty("text", QStringLiteral("1.5"));
    QStringList heard;
    auto* rules = qobject_cast<FieldRules*>(field->property("rules").value<QObject*>());
    QVERIFY(rules);
    QObject::connect(rules, &FieldRules::localeChanged,
                     [&] { heard << QString::number(field->property("value").toDouble()) + u' ' + field->property("text").toString(); });
    QLocale::setDefault(QLocale(QLocale::German));
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&both.window, &change);
    QCOMPARE(field->property("decimalSeparator").toString(), QStringLiteral(","));
    QCOMPARE(field->property("text").toString(), QStringLiteral("1,5"));
    QCOMPARE(heard, QStringList{QStringLiteral("1.5 1,5")});

    field->setProperty("localeName", QStringLiteral("en_US")); // its own, which it keeps
    QLocale::setDefault(QLocale(QLocale::Russian));
    QCoreApplication::sendEvent(&both.window, &change);
    QCOMPARE(field->property("text").toString(), QStringLiteral("1.5"));
    QCOMPARE(heard.size(), 2);
    QLocale::setDefault(QLocale::c());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SameAsWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "SameAsWidget_test.moc"
