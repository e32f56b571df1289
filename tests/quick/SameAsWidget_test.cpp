// SPDX-License-Identifier: MIT
// The Qt Quick field and the Widgets field, typed into alike, keystroke by keystroke: any
// difference in their texts is a fault of one of them.
#include <Digbox/component/Digbox.h>
#include <Digbox/component/Translation.h>
#include <Digbox/quick/FieldRules.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QInputMethodEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>

#include <cmath>
#include <map>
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
    void aPasteOfSeveralSeparatorsIsANumberOfTheLocaleOrNothing_data();
    void aPasteOfSeveralSeparatorsIsANumberOfTheLocaleOrNothing();
    void everyEditLeavesTheSameState_data();
    void everyEditLeavesTheSameState();
    void aKeyOfSeveralCharactersIsOneEdit_data();
    void aKeyOfSeveralCharactersIsOneEdit();
    void adaptiveStepsAsQtsSpinBox();
    void emptyAndBadInputAsTheFieldIsTold_data();
    void emptyAndBadInputAsTheFieldIsTold();
    void aStepFromATextARepairChangesIsOneEditOfTheUsers();
    void unitsAsTheFieldIsTold_data();
    void unitsAsTheFieldIsTold();
    void theNumberIsToldAsKeyboardTrackingSays_data();
    void theNumberIsToldAsKeyboardTrackingSays();
    void undoGroupsAndRestoresAsQtsLineEdits_data();
    void undoGroupsAndRestoresAsQtsLineEdits();
    void aCallFromCppLeavesNoJavaScriptError();
    void bothLibrariesShareOneTranslator();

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

    // Each in turn in the active window, with the focus, as a half-typed number, a number held back
    // or an expression waits only while its field has the focus.
    bool focusWidget()
    {
        box.show();
        box.activateWindow();
        if (!QTest::qWaitForWindowActive(&box))
            return false;
        box.setFocus();
        return true;
    }
    bool focusItem()
    {
        box.hide();
        window.show();
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        field->forceActiveFocus();
        return true;
    }

    // Sets a property on both: the widget spells the names of its first settings with a capital,
    // and the Qt Quick field holds its later ones in its rules.
    bool set(const QString& name, const QVariant& value)
    {
        const QByteArray capital = (name.left(1).toUpper() + name.mid(1)).toLatin1();
        const bool capitalised = box.metaObject()->indexOfProperty(capital.constData()) >= 0;
        QObject* item = field.get();
        if (item->metaObject()->indexOfProperty(qPrintable(name)) < 0)
            item = item->property("rules").value<QObject*>();
        return box.setProperty(capitalised ? capital.constData() : qPrintable(name), value) &&
               item->setProperty(qPrintable(name), value);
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
    QSignalSpy boxRejected(&box, &QLineEdit::inputRejected);
    QSignalSpy fieldRejected(field, SIGNAL(inputRejected()));

    for (QChar c : keys) {
        typeCharacter(&box, c);
        typeCharacter(&both.window, c);
        QCOMPARE(field->property("text").toString(), box.text());
        QCOMPARE(field->property("granError").toBool(), box.GranError());
        QCOMPARE(fieldRejected.size(), boxRejected.size()); // each refused key is told of alike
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
    QAccessible::setActive(true); // a screen reader listens from before the fields are made
    const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });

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
    QVERIFY(item && item->valueInterface());
    QCOMPARE(item->role(), widget->role());
    QCOMPARE(item->text(QAccessible::Description), widget->text(QAccessible::Description));
    QCOMPARE(item->text(QAccessible::Value), widget->text(QAccessible::Value));
    QCOMPARE(item->textInterface()->characterCount(), widget->textInterface()->characterCount());
    QAccessibleValueInterface* value = widget->valueInterface();
    QAccessibleValueInterface* offered = item->valueInterface();
    QCOMPARE(offered->currentValue(), value->currentValue());
    QCOMPARE(offered->minimumValue(), value->minimumValue());
    QCOMPARE(offered->maximumValue(), value->maximumValue());
    QCOMPARE(offered->minimumStepSize(), value->minimumStepSize());
    if (options == u"granControl")
        QVERIFY(widget->text(QAccessible::Description)
                    .startsWith(language == u"ru" ? QStringLiteral("Вне диапазона") : QStringLiteral("Out of range")));
    // With stepping off, each is Qt's own editable text again, with no value.
    QVERIFY(both.set(QStringLiteral("increment"), 0));
    QVERIFY(!QAccessible::queryAccessibleInterface(&box)->valueInterface());
    QVERIFY(!QAccessible::queryAccessibleInterface(field)->valueInterface());
    InstallQuickFieldTranslation(QLocale::c());
}

void SameAsWidget::aPasteOfSeveralSeparatorsIsANumberOfTheLocaleOrNothing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("ownSeparator"); // the locale's separator, or the program's "."
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("pasted"); // "own" for -1234567.5 as the locale writes it
    QTest::addColumn<QString>("expected"); // "12", the text before, for a paste refused
    QTest::addColumn<int>("rejections");

    QTest::newRow("German, grouped") << "de_DE" << true << "" << "1.234,56" << "1234,56" << 0;
    QTest::newRow("German, the program's separator") << "de_DE" << false << "" << "1.234,56" << "1234.56" << 0;
    QTest::newRow("American, grouped") << "en_US" << true << "" << "1,234.56" << "1234.56" << 0;
    QTest::newRow("French, narrow no-break spaces") << "fr_FR" << true << "" << "1\u202F234\u202F567,5" << "1234567,5" << 0;
    QTest::newRow("German, millions, sign and exponent") << "de_DE" << true << "" << " -1.234.567,5e-3 " << "-1234567,5E-3" << 0;
    // As each locale writes a number: its own minus (Swedish U+2212), direction marks (Hebrew).
    for (const char* locale : {"de_DE", "en_US", "fr_FR", "sv_SE", "he_IL", "ru_RU", "de_CH"}) {
        const QString separator = QLocale(QString::fromLatin1(locale)).decimalPoint();
        QTest::addRow("as %s writes it", locale) << locale << true << "" << "own" << "-1234567" + separator + "5" << 0;
    }
    QTest::newRow("German, the American form") << "de_DE" << true << "" << "1,234.56" << "12" << 1;
    QTest::newRow("American, dots as groups") << "en_US" << true << "" << "1.234.567" << "12" << 1;
    QTest::newRow("American, groups of two") << "en_US" << true << "" << "12,34,567" << "12" << 1;
    QTest::newRow("two separators and letters") << "en_US" << true << "" << "v1.2.3" << "12" << 1;
    // A number read whole is refused whole where the field would drop a part of it.
    QTest::newRow("integers only") << "en_US" << true << "intOnly" << "1,234.56" << "12" << 1;
    QTest::newRow("no exponent") << "en_US" << true << "notExp" << "1,234.5e3" << "12" << 1;
    QTest::newRow("no negative numbers") << "en_US" << true << "positiveOnly" << "-1,234.5" << "12" << 1;
    QTest::newRow("integers only, grouped integer") << "en_US" << true << "intOnly" << "1,234,567" << "1234567" << 0;
    // One separator is not a grouped number: each character is filtered as typed, as before.
    QTest::newRow("German, one separator") << "de_DE" << true << "" << "2.5" << "2,5" << 0;
    QTest::newRow("American, one group separator") << "en_US" << true << "" << "1,234" << "1.234" << 0;
}

// The same paste into both fields over their whole text, "12".
void SameAsWidget::aPasteOfSeveralSeparatorsIsANumberOfTheLocaleOrNothing()
{
    QFETCH(QString, locale);
    QFETCH(bool, ownSeparator);
    QFETCH(QString, options);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QFETCH(int, rejections);
    if (pasted == u"own")
        pasted = QLocale(locale).toString(-1234567.5, 'f', 1);

    BothFields both(engine);
    for (const QString& option : options.split(u' ', Qt::SkipEmptyParts))
        QVERIFY(both.set(option, true));
    int keysMet = 0;
    both.box.OnKeyPress = [&keysMet](QObject*, char&) { ++keysMet; };
    both.box.setLocale(QLocale(locale));
    both.box.SetLocaleSeparator(ownSeparator);
    both.field->setProperty("localeName", ownSeparator ? locale : QStringLiteral("C"));
    both.window.show();
    both.field->forceActiveFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&both.window));
    both.box.setText(QStringLiteral("12"));
    both.field->setProperty("text", QStringLiteral("12"));
    both.box.selectAll();
    QMetaObject::invokeMethod(both.field.get(), "selectAll");
    QSignalSpy boxRejected(&both.box, &QLineEdit::inputRejected);
    QSignalSpy fieldRejected(both.field.get(), SIGNAL(inputRejected()));

    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(&both.box, QKeySequence::Paste);
    QTest::keySequence(&both.window, QKeySequence::Paste);
    QCOMPARE(both.box.text(), expected);
    QCOMPARE(boxRejected.size(), rejections);
    if (expected == u"12" && !pasted.isEmpty() && options.isEmpty())
        QCOMPARE(keysMet, 0); // refused whole before any character is typed
    // The Quick field reads the locale it is given; "C" groups with "," as American does.
    if (ownSeparator || locale == u"en_US") {
        QCOMPARE(both.field->property("text").toString(), expected);
        QCOMPARE(fieldRejected.size(), rejections);
    }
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

void SameAsWidget::everyEditLeavesTheSameState_data()
{
    QTest::addColumn<QString>("options");
    // Steps: "type:<keys>" as typeCharacter types them, "paste:<text>", "undo", "redo", "home",
    // "enter", "leave" (the focus goes), "focus" (and comes back), "write:<text>" (the program's), "colour:<name>".
    QTest::addColumn<QStringList>("script");
    QTest::newRow("a refused paste keeps the text")
        << QString() << QStringList{"type:40", "paste:+/", "undo", "undo", "redo", "redo"};
    QTest::newRow("either separator, any letter")
        << QString() << QStringList{"paste:2,5e3", "undo", "redo", "paste:1.5"};
    QTest::newRow("a paste and its repair are one step")
        << QString() << QStringList{"write:-5", "home", "paste:-", "type:7", "undo", "undo", "undo", "redo"};
    QTest::newRow("integers") << QStringLiteral("intOnly") << QStringList{"paste:1234.5", "paste:e-1", "undo"};
    QTest::newRow("no minus") << QStringLiteral("positiveOnly") << QStringList{"paste:-3e-2", "undo", "redo"};
    QTest::newRow("over the range and back") << QStringLiteral("granControl")
                                             << QStringList{"type:1", "type:5", "undo", "redo", "paste:.5"};
    QTest::newRow("a program's write ends the history")
        << QString() << QStringList{"type:12", "write:3", "undo", "type:4", "undo"};
    QTest::newRow("repair on leave") << QStringLiteral("repairOnLeave granControl")
                                     << QStringList{"type:-", "type:\b", "enter", "type:\b", "leave"};
    QTest::newRow("a colour set during the warning shows from the next one")
        << QStringLiteral("granControl") << QStringList{"type:5", "colour:blue", "type:\b", "type:7", "colour:green"};
}

namespace {

void sendKey(QObject* target, QKeySequence::StandardKey key)
{
    const QKeyCombination combination = QKeySequence(key)[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Runs a script on one field, given its key target and the calls that differ, and tells the state
// after each step: the text, the warning and its colour, and whether the number is acceptable.
template <typename Field>
QStringList runScript(const QStringList& script, QObject* keys, Field& field)
{
    QStringList states;
    for (const QString& step : script) {
        const QString argument = step.section(u':', 1);
        if (step.startsWith(u"type:")) {
            for (QChar c : argument)
                typeCharacter(keys, c);
        } else if (step.startsWith(u"paste:")) {
            QGuiApplication::clipboard()->setText(argument);
            sendKey(keys, QKeySequence::Paste);
        } else if (step == u"undo") {
            sendKey(keys, QKeySequence::Undo);
        } else if (step == u"redo") {
            sendKey(keys, QKeySequence::Redo);
        } else if (step == u"home") {
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QCoreApplication::sendEvent(keys, &home);
        } else if (step == u"enter") {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(keys, &enter);
        } else if (step == u"leave") {
            field.leave();
        } else if (step == u"focus") {
            field.focus();
        } else if (step.startsWith(u"write:")) {
            field.write(argument);
        } else if (step.startsWith(u"colour:")) {
            field.setColour(QColor(argument));
        }
        states << QStringLiteral("%1: \"%2\"%3%4")
                      .arg(step, field.text(), field.warning() ? QStringLiteral(" warning ") + field.colour().name() : QString(),
                           field.acceptable() ? QStringLiteral(" acceptable") : QString());
    }
    return states;
}

struct WidgetSide {
    TDigbox& box;
    QString text() const { return box.text(); }
    bool warning() const { return box.GranError(); }
    QColor colour() const { return box.palette().color(QPalette::Text); }
    bool acceptable() const { return box.hasAcceptableNumber(); }
    void write(const QString& text) { box.setText(text); }
    void setColour(const QColor& colour) { box.setGranColor(colour); }
    void leave() { box.clearFocus(); }
    void focus() { box.setFocus(); }
};

struct ItemSide {
    QQuickItem& field;
    QString text() const { return field.property("text").toString(); }
    bool warning() const { return field.property("granError").toBool(); }
    QColor colour() const { return field.property("color").value<QColor>(); }
    bool acceptable() const { return field.property("acceptableNumber").toBool(); }
    void write(const QString& text) { field.setProperty("text", text); }
    void setColour(const QColor& colour) { field.setProperty("granColor", colour); }
    void leave() { field.setFocus(false); }
    void focus() { field.forceActiveFocus(); }
};

} // namespace

// Pastes, undo and redo, repair on leave and colours: step by step, the same state in both.
void SameAsWidget::everyEditLeavesTheSameState()
{
    QFETCH(QString, options);
    QFETCH(QStringList, script);

    BothFields both(engine);
    for (const QString& option : options.split(u' ', Qt::SkipEmptyParts))
        QVERIFY(both.set(option, true));
    QVERIFY(both.set(QStringLiteral("hGran"), -2));
    QVERIFY(both.set(QStringLiteral("vGran"), 2));
    QVERIFY(both.focusWidget());
    WidgetSide widget{both.box};
    const QStringList expected = runScript(script, &both.box, widget);
    QVERIFY(both.focusItem());
    ItemSide item{*both.field};
    QCOMPARE(runScript(script, &both.window, item), expected);
}

void SameAsWidget::aKeyOfSeveralCharactersIsOneEdit_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed"); // one key event's text
    QTest::addColumn<QString>("after");
    QTest::newRow("a minus and a digit into the empty field") << "" << "" << "-5" << "-5";
    QTest::newRow("an exponent with its sign") << "" << "12" << "e-3" << "12E-3";
    QTest::newRow("a second separator refused") << "" << "1" << ".5.5" << "1.55";
    QTest::newRow("no minus at the start") << "positiveOnly" << "" << "-5" << "5";
    QTest::newRow("nothing passes") << "" << "7" << "+/" << "7";
    // Control characters among them are no keys of their own, and never inserted.
    QTest::newRow("a return among them") << "" << "" << "12\r" << "12";
    QTest::newRow("a tab among them") << "" << "" << "1\t2" << "12";
    QTest::newRow("one character and a return") << "" << "3" << "4\r" << "34";
}

// A key event that carries several characters (an input method, an on-screen keyboard) passes the
// filter as a commit does: each character against the text as the ones before left it, with no
// repair in between, and one change.
void SameAsWidget::aKeyOfSeveralCharactersIsOneEdit()
{
    QFETCH(QString, options);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    BothFields both(engine);
    if (!options.isEmpty())
        QVERIFY(both.set(options, true));
    both.box.setText(before);
    both.field->setProperty("text", before);
    both.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&both.window));
    both.field->forceActiveFocus();
    QSignalSpy boxChanges(&both.box, &TDigbox::Changed);
    QSignalSpy fieldChanges(both.field.get(), SIGNAL(changed()));
    QKeyEvent toWidget(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(&both.box, &toWidget);
    QKeyEvent toItem(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QGuiApplication::sendEvent(&both.window, &toItem);
    QCOMPARE(both.box.text(), after);
    QCOMPARE(both.field->property("text").toString(), after);
    QCOMPARE(boxChanges.size(), after == before ? 0 : 1);
    QCOMPARE(fieldChanges.size(), boxChanges.size());
}

// With the adaptive decimal step, both fields step as Qt's spin box does with six decimals, whose
// smallest step is then 1e-6, from every kind of number: a power of ten up and down, a leading
// digit other than 1, below 1, 0, negative numbers; one step and ten.
void SameAsWidget::adaptiveStepsAsQtsSpinBox()
{
    QDoubleSpinBox spinBox;
    spinBox.setDecimals(6);
    spinBox.setRange(-1e9, 1e9);
    spinBox.setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    BothFields both(engine);
    QVERIFY(both.set(QStringLiteral("increment"), 1e-6));
    QVERIFY(both.set(QStringLiteral("stepType"), FieldRules::AdaptiveDecimalStepType));
    for (const double start : {1234.0, 100.0, 99.0, 0.5, 0.01, 0.0, 1.0, 10.0, -100.0, -1.0, 1e-6, 250.0, 1000.0}) {
        for (const int count : {1, -1, 10, -10}) {
            spinBox.setValue(start);
            spinBox.stepBy(count);
            both.box.SetNumb(Variant(start));
            QVERIFY(both.box.Step(count));
            both.field->setProperty("value", start);
            QObject* rules = both.field->property("rules").value<QObject*>();
            QVERIFY(QMetaObject::invokeMethod(rules, "step", Q_ARG(int, count)));
            const QString expected = QString::number(spinBox.value(), 'g', 12);
            QCOMPARE(QString::number(both.box.value(), 'g', 12), expected);
            QCOMPARE(QString::number(both.field->property("value").toDouble(), 'g', 12), expected);
        }
    }
}

void SameAsWidget::undoGroupsAndRestoresAsQtsLineEdits_data()
{
    // Digits and moves only, which the filter lets through as Qt's line edits take them: "<" and
    // ">" move the caret, "H" is Home, "[" Shift+Left, "A" select all, "b" Backspace, "d" Delete,
    // "v" pastes "34", "x" cuts, "{56}" is one key event carrying "56", "u" undoes, "r" redoes.
    QTest::addColumn<QString>("script");
    QTest::newRow("a run, a move, a run") << "123<>45uuurrr";
    QTest::newRow("typed over everything selected") << "123A9uurr";
    QTest::newRow("Backspace and Delete make runs of their own") << "123bb45uuurrrHdd6uuu";
    QTest::newRow("a paste between two runs") << "12v56uuur";
    QTest::newRow("typed over a selection made backwards") << "12345[[9uru";
    QTest::newRow("a cut") << "12345[[x7uuu";
    QTest::newRow("typing after an undo") << "12<3u4uuu";
    QTest::newRow("several characters in one key") << "1{56}7uur";
}

namespace {

// The state of a text field as its properties tell it: text, caret, and selection.
QString stateOf(const QString& text, int cursor, int start, int end)
{
    return QStringLiteral("\"%1\" caret %2").arg(text).arg(cursor) +
           (start < end ? QStringLiteral(" selected %1..%2").arg(start).arg(end) : QString());
}

// Plays an undo script on whatever takes key events, after the text "9" written by the program
// (the fields would repair the empty text); state() tells the field's state after each key.
template <typename State>
QStringList playUndoScript(const QString& script, QObject* keys, QObject* field, State state)
{
    field->setProperty("text", QStringLiteral("9"));
    const auto press = [keys](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(keys, &down);
        QCoreApplication::sendEvent(keys, &up);
    };
    QStringList states;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c.isDigit()) {
            press(c.unicode(), Qt::NoModifier, c);
        } else if (c == u'{') {
            const qsizetype close = script.indexOf(u'}', i);
            press(Qt::Key_unknown, Qt::NoModifier, script.mid(i + 1, close - i - 1));
            i = close;
        } else if (c == u'v') {
            QGuiApplication::clipboard()->setText(QStringLiteral("34"));
            sendKey(keys, QKeySequence::Paste);
        } else {
            const std::map<QChar, std::pair<int, Qt::KeyboardModifiers>> keysOf = {
                {u'<', {Qt::Key_Left, Qt::NoModifier}},   {u'>', {Qt::Key_Right, Qt::NoModifier}},
                {u'H', {Qt::Key_Home, Qt::NoModifier}},   {u'[', {Qt::Key_Left, Qt::ShiftModifier}},
                {u'b', {Qt::Key_Backspace, Qt::NoModifier}}, {u'd', {Qt::Key_Delete, Qt::NoModifier}}};
            if (const auto key = keysOf.find(c); key != keysOf.end())
                press(key->second.first, key->second.second);
            else
                sendKey(keys, c == u'A' ? QKeySequence::SelectAll : c == u'x' ? QKeySequence::Cut
                                         : c == u'u' ? QKeySequence::Undo : QKeySequence::Redo);
        }
        states << c + QStringLiteral(": ") + state();
    }
    return states;
}

} // namespace

// Key for key, both fields group their steps and bring back the caret and the selection as Qt's
// line edit does. Qt Quick's text input groups alike, but brings back no selection, so only its
// texts are compared.
void SameAsWidget::undoGroupsAndRestoresAsQtsLineEdits()
{
    QFETCH(QString, script);
    QLineEdit edit;
    BothFields both(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nTextField {}", QUrl());
    std::unique_ptr<QQuickItem> textField(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY(textField);

    const auto widgetState = [](QLineEdit& e) {
        return [&e] {
            return stateOf(e.text(), e.cursorPosition(), e.selectionStart(), e.selectionStart() + int(e.selectedText().size()));
        };
    };
    const auto itemState = [](QQuickItem& item) {
        return [&item] {
            return stateOf(item.property("text").toString(), item.property("cursorPosition").toInt(),
                           item.property("selectionStart").toInt(), item.property("selectionEnd").toInt());
        };
    };
    edit.show();
    const QStringList expected = playUndoScript(script, &edit, &edit, widgetState(edit));
    both.box.show();
    const QStringList boxStates = playUndoScript(script, &both.box, &both.box, widgetState(both.box));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // After a redo Qt's line edit can leave its caret one past the end: its own fault, not
        // followed.
        if (script[i] == u'r' && boxStates[i].section(u'"', 1, 1) == expected[i].section(u'"', 1, 1) &&
            expected[i].section(QStringLiteral(" caret "), 1).toInt() > expected[i].section(u'"', 1, 1).size())
            continue;
        QCOMPARE(boxStates[i], expected[i]);
    }

    both.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&both.window));
    both.field->forceActiveFocus();
    QCOMPARE(playUndoScript(script, &both.window, both.field.get(), itemState(*both.field)), boxStates);
    textField->setParentItem(both.window.contentItem());
    textField->forceActiveFocus();
    const QStringList textFieldStates = playUndoScript(script, &both.window, textField.get(), itemState(*textField));
    const auto texts = [](const QStringList& states) {
        QStringList only;
        for (const QString& state : states)
            only << state.section(u'"', 0, 1);
        return only;
    };
    QCOMPARE(texts(boxStates), texts(textFieldStates));
}

void SameAsWidget::emptyAndBadInputAsTheFieldIsTold_data()
{
    // Settings as "name=value", then a script as everyEditLeavesTheSameState plays it, on fields
    // whose bounds are 1 and 10; what the last step leaves.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("last");
    QTest::newRow("the empty text stays, and is acceptable")
        << QStringList{"allowEmpty=1"} << QStringList{"type:5", "type:\b", "leave"} << "leave: \"\" acceptable";
    QTest::newRow("unless required")
        << QStringList{"allowEmpty=1", "required=1"} << QStringList{"type:5", "type:\b", "leave"} << "leave: \"\"";
    QTest::newRow("without allowEmpty the empty text is repaired")
        << QStringList{} << QStringList{"type:5", "type:\b"} << "type:\b: \"0\" acceptable";
    QTest::newRow("kept and flagged") << QStringList{"granControl=1"} << QStringList{"type:50", "leave"}
                                      << "leave: \"50\" warning #ff0000";
    QTest::newRow("back to the previous value on Enter")
        << QStringList{"granControl=1", "correctionMode=0"} << QStringList{"type:50", "enter"} << "enter: \"5\" acceptable";
    QTest::newRow("to the nearest bound as the field is left, one step of undo")
        << QStringList{"granControl=1", "correctionMode=1"} << QStringList{"type:50", "leave", "focus", "undo"}
        << "undo: \"50\" warning #ff0000";
    QTest::newRow("to the nearest bound, integers")
        << QStringList{"granControl=1", "correctionMode=1", "intOnly=1", "hGran=0.5"} << QStringList{"type:-", "enter"}
        << "enter: \"1\" acceptable";
    QTest::newRow("an empty required field goes back")
        << QStringList{"allowEmpty=1", "required=1", "correctionMode=1"} << QStringList{"type:7", "type:\b", "enter"}
        << "enter: \"7\" acceptable";
    QTest::newRow("never while typing") << QStringList{"granControl=1", "correctionMode=1"} << QStringList{"type:500"}
                                        << "type:500: \"500\" warning #ff0000";
    // Arithmetic: left as typed while the field has the focus, evaluated on Enter or leave, an
    // expression with no value kept as typed in the warning state; undo brings the typing back.
    QTest::newRow("an expression on Enter")
        << QStringList{"acceptsExpression=1"} << QStringList{"type:(3+4)/2", "enter"} << "enter: \"3.5\" acceptable";
    QTest::newRow("an expression as the field is left, then undone")
        << QStringList{"acceptsExpression=1"} << QStringList{"type:12.5*4", "leave", "focus", "undo"}
        << "undo: \"12.5*4\"";
    QTest::newRow("numbers stay numbers") << QStringList{"acceptsExpression=1"} << QStringList{"type:1e-2", "enter"}
                                          << "enter: \"1E-2\" acceptable";
    QTest::newRow("a division by zero stays, warned")
        << QStringList{"acceptsExpression=1"} << QStringList{"type:7/0", "enter"} << "enter: \"7/0\" warning #ff0000";
    QTest::newRow("and goes with the next good number")
        << QStringList{"acceptsExpression=1"} << QStringList{"type:7/0", "enter", "type:\b\b", "enter"}
        << "enter: \"7\" acceptable";
    QTest::newRow("an expression out of range") << QStringList{"acceptsExpression=1", "granControl=1"}
                                                << QStringList{"type:5*3", "enter"} << "enter: \"15\" warning #ff0000";
}

// allowEmpty, required and correctionMode, step by step the same in both fields.
void SameAsWidget::emptyAndBadInputAsTheFieldIsTold()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, script);
    QFETCH(QString, last);
    BothFields both(engine);
    QVERIFY(both.set(QStringLiteral("hGran"), 1));
    QVERIFY(both.set(QStringLiteral("vGran"), 10));
    for (const QString& setting : settings)
        QVERIFY2(both.set(setting.section(u'=', 0, 0), setting.section(u'=', 1).toDouble()), qPrintable(setting));
    QVERIFY(both.focusWidget());
    WidgetSide widget{both.box};
    const QStringList states = runScript(script, &both.box, widget);
    QCOMPARE(states.last(), last);
    QVERIFY(both.focusItem());
    ItemSide item{*both.field};
    QCOMPARE(runScript(script, &both.window, item), states);
}

// A step from the empty text first repairs it to "0", then steps: two writes, one edit of the
// user's, which valueModified tells and one undo takes back (before, the second write counted as
// the program's: nothing was told, and the history was cleared).
void SameAsWidget::aStepFromATextARepairChangesIsOneEditOfTheUsers()
{
    BothFields both(engine);
    QVERIFY(both.set(QStringLiteral("increment"), 0.5));
    const auto play = [](QObject* keys, QObject* field, auto side) {
        QSignalSpy modified(field, SIGNAL(valueModified(double)));
        QStringList states = runScript({"type:^"}, keys, side);
        states << QStringLiteral("modified %1").arg(modified.size() == 1 ? modified.first().first().toDouble() : -1);
        states << runScript({"undo", "undo", "redo"}, keys, side);
        return states;
    };
    QVERIFY(both.focusWidget());
    // Undo brings back the empty text, which the field repairs to "0" at once, as it does every
    // empty text; there is nothing further back.
    const QStringList expected{"type:^: \"0.5\" acceptable", "modified 0.5", "undo: \"0\" acceptable",
                               "undo: \"0\" acceptable", "redo: \"0.5\" acceptable"};
    QCOMPARE(play(&both.box, &both.box, WidgetSide{both.box}), expected);
    QVERIFY(both.focusItem());
    QCOMPARE(play(&both.window, both.field.get(), ItemSide{*both.field}), expected);
}

void SameAsWidget::unitsAsTheFieldIsTold_data()
{
    // Settings as "name=value" (a number, or else a text), a script as everyEditLeavesTheSameState
    // plays it, and what the field then holds: its text, value, warning, what assistive technology
    // hears of the value and the warning, and what it shows.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("state");
    const QStringList prefixes{"siPrefixes=1"};
    QTest::newRow("a prefix scales the number") << prefixes << QStringList{"type:4.7k"} << "4.7k | 4700 | | 4.7k | | 4.7k";
    QTest::newRow("micro as u") << prefixes << QStringList{"type:10u"} << "10u | 1e-05 | | 10u | | 10u";
    QTest::newRow("E stays the exponent") << prefixes << QStringList{"type:2e3"} << "2E3 | 2000 | | 2E3 | | 2E3";
    QTest::newRow("an unknown prefix stays, warned, with its reason")
        << prefixes << QStringList{"type:4.7q"}
        << "4.7q | nan | warning | 4.7q | The number has no value: an unknown unit prefix | 4.7q";
    QTest::newRow("and goes with the next good text")
        << prefixes << QStringList{"type:4q", "type:\b"} << "4 | 4 | | 4 | | 4";
    QTest::newRow("the suffix typed in")
        << QStringList{"siPrefixes=1", "suffix= mm"} << QStringList{"type:12mm"}
        << "12mm | nan | warning | 12mm mm | The number has no value: the field shows the unit: type the number alone | 12mm";
    QTest::newRow("Enter puts back the last good number")
        << QStringList{"siPrefixes=1", "correctionMode=0"} << QStringList{"type:5", "enter", "type:k", "type:7", "enter"}
        << "5k | 5000 | | 5k | | 5k";
    QTest::newRow("integers: no fraction by a prefix")
        << QStringList{"siPrefixes=1", "intOnly=1"} << QStringList{"type:5mk"} << "5k | 5000 | | 5k | | 5k";
    QTest::newRow("shown with its prefix")
        << QStringList{"siPrefixes=1", "displayDecimals=2"} << QStringList{"type:4700", "leave"}
        << "4700 | 4700 | | 4700 | | 4.70k";
    QTest::newRow("in an expression")
        << QStringList{"siPrefixes=1", "acceptsExpression=1"} << QStringList{"type:4.7k*2", "enter"}
        << "9400 | 9400 | | 9400 | | 9400";
    QTest::newRow("a paste leaves the units out")
        << QStringList{"prefix=\u2248", "suffix= mm"} << QStringList{"paste:\u2248 12.5 mm"}
        << "12.5 | 12.5 | | \u224812.5 mm | | 12.5";
    QTest::newRow("the Greek mu is micro")
        << prefixes << QStringList{"type:10", "paste:\u03BC"} << "10\u00B5 | 1e-05 | | 10\u00B5 | | 10\u00B5";
    QTest::newRow("a unit with a digit stays in a paste")
        << QStringList{"suffix=2"} << QStringList{"paste:122"} << "122 | 122 | | 1222 | | 122";
    QTest::newRow("units read out with the number")
        << QStringList{"prefix=$", "increment=1"} << QStringList{"type:3", "type:^"} << "4 | 4 | | $4 | | 4";
}

// Unit prefixes, and the units beside the number, step by step the same in both fields.
void SameAsWidget::unitsAsTheFieldIsTold()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, script);
    QFETCH(QString, state);
    QAccessible::setActive(true);
    const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });
    BothFields both(engine);
    for (const QString& setting : settings) {
        bool number = false;
        const double value = setting.section(u'=', 1).toDouble(&number);
        QVERIFY2(both.set(setting.section(u'=', 0, 0), number ? QVariant(value) : QVariant(setting.section(u'=', 1))),
                 qPrintable(setting));
    }
    // The value as assistive technology reads it, from the field's own interface where it has one
    // of its own (stepping or units), else from Qt's, which reads the text.
    const auto heard = [](QObject* field, const QString& text, double value, bool warning, const QString& description,
                          const QString& shown) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        return QStringList{text, QString::number(value), warning ? QStringLiteral("warning") : QString(),
                           accessible ? accessible->text(QAccessible::Value) : text, description, shown}
            .join(QStringLiteral(" | "))
            .replace(QStringLiteral("  "), QStringLiteral(" "));
    };
    QVERIFY(both.focusWidget());
    WidgetSide widget{both.box};
    runScript(script, &both.box, widget);
    TDigbox& box = both.box;
    QCOMPARE(heard(&box, box.text(), box.value(), box.GranError(), box.accessibleDescription(), box.shownText()), state);
    QVERIFY(both.focusItem());
    ItemSide item{*both.field};
    runScript(script, &both.window, item);
    QQuickItem* field = both.field.get();
    const QObject* rules = field->property("rules").value<QObject*>();
    QCOMPARE(heard(field, field->property("text").toString(), field->property("value").toDouble(),
                   field->property("granError").toBool(), rules->property("rangeDescription").toString(),
                   rules->property("shownText").toString()),
             state);
}

void SameAsWidget::theNumberIsToldAsKeyboardTrackingSays_data()
{
    QTest::addColumn<bool>("tracking");
    // Steps: "type:<keys>", "enter", "leave", "focus", "write:<text>" (the program's), "undo"; after
    // each, what was heard: "changed N" for valueChanged, "modified N" for valueModified.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("heard");
    const QStringList script = {"type:12", "enter", "type:3", "leave", "focus", "write:5", "type:^", "undo", "enter"};
    QTest::newRow("tracking") << true << script
                              << QStringList{"changed 1, modified 1, changed 12, modified 12", "", "changed 123, modified 123",
                                             "", "", "changed 5", "changed 6, modified 6", "changed 5, modified 5", ""};
    QTest::newRow("no tracking: told on Enter, leave, a step, and the program's write")
        << false << script
        << QStringList{"", "changed 12, modified 12", "", "changed 123, modified 123", "", "changed 5",
                       "changed 6, modified 6", "", "changed 5, modified 5"};
}

void SameAsWidget::theNumberIsToldAsKeyboardTrackingSays()
{
    QFETCH(bool, tracking);
    QFETCH(QStringList, script);
    QFETCH(QStringList, heard);
    BothFields both(engine);
    QVERIFY(both.set(QStringLiteral("increment"), 1.0));
    QVERIFY(both.set(QStringLiteral("keyboardTracking"), tracking));
    // values: whoever raises valueChanged(double), the Qt Quick field's rules (the field's own
    // has no argument); modified: the field.
    const auto play = [&script](QObject* keys, QObject* values, QObject* field, auto side) {
        QStringList told;
        QSignalSpy numbers(values, SIGNAL(valueChanged(double)));
        QSignalSpy modified(field, SIGNAL(valueModified(double)));
        for (const QString& action : script) {
            runScript({action}, keys, side);
            // The two spies in the order the signals came: each valueModified right after its
            // valueChanged.
            QStringList now;
            for (qsizetype i = 0, m = 0; i < numbers.size(); ++i) {
                now << QStringLiteral("changed %1").arg(numbers[i].first().toDouble());
                if (m < modified.size() && modified[m].first() == numbers[i].first())
                    now << QStringLiteral("modified %1").arg(modified[m++].first().toDouble());
            }
            told << now.join(QStringLiteral(", "));
            numbers.clear();
            modified.clear();
        }
        return told;
    };
    QVERIFY(both.focusWidget());
    QCOMPARE(play(&both.box, &both.box, &both.box, WidgetSide{both.box}), heard);
    QVERIFY(both.focusItem());
    QCOMPARE(play(&both.window, both.field->property("rules").value<QObject*>(), both.field.get(), ItemSide{*both.field}),
             heard);
}

// Read or written from C++, a failure is told as a warning: no JavaScript error waits in the
// engine for its next evaluation. From JavaScript, it is a JavaScript error (tst_DigboxField).
void SameAsWidget::aCallFromCppLeavesNoJavaScriptError()
{
    BothFields both(engine);
    QQuickItem* field = both.field.get();
    QVERIFY(field->setProperty("intOnly", true));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Overflow while converting")));
    field->setProperty("value", 1e12);
    QCOMPARE(engine.evaluate(QStringLiteral("2 + 2")).toInt(), 4);
    // A read of it raises: at the change, and at the read.
    const QRegularExpression rangeError(QStringLiteral("Range check error"));
    QTest::ignoreMessage(QtWarningMsg, rangeError);
    QTest::ignoreMessage(QtWarningMsg, rangeError);
    field->setProperty("text", QStringLiteral("3E10"));
    QObject* rules = field->property("rules").value<QObject*>();
    double number = 0;
    QVERIFY(QMetaObject::invokeMethod(rules, "numb", Q_RETURN_ARG(double, number)));
    QVERIFY(std::isnan(number));
    QCOMPARE(engine.evaluate(QStringLiteral("2 + 2")).toInt(), 4);
    QCOMPARE(field->property("text").toString(), QStringLiteral("3E10"));
}

// The two libraries carry the same catalogue: whichever installs it, the application holds one
// translator of it, which the other's call replaces.
void SameAsWidget::bothLibrariesShareOneTranslator()
{
    // (This program installs no translator of its own.)
    const auto translators = [] { return QCoreApplication::instance()->findChildren<QTranslator*>().size(); };
    QVERIFY(InstallFieldTranslation(QLocale(QLocale::Russian)));
    QVERIFY(InstallQuickFieldTranslation(QLocale(QLocale::Russian)));
    QCOMPARE(translators(), 1);
    QCOMPARE(QCoreApplication::translate("Digbox::TDigbox", "Out of range: the number must lie from %1 to %2"),
             QStringLiteral("Вне диапазона: число должно лежать от %1 до %2"));
    QVERIFY(!InstallFieldTranslation(QLocale::c())); // English: the texts as they are written
    QCOMPARE(translators(), 0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SameAsWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "SameAsWidget_test.moc"
