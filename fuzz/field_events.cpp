// SPDX-License-Identifier: MIT
// What a user and a program do to a field, in an order the input chooses: keys (several characters
// in one event too), input-method commits, pastes, undo and redo, the focus, the wheel, enabling and
// read-only, every setter with any value (bounds that cross, NaN, infinities), locale changes,
// handlers that delete the field, throw or run a modal loop, deleteLater() and re-creation. The
// Widgets field and the Qt Quick field get the same sequence, each in a window of its own. The
// property: nothing crashes and the sanitizers report nothing; each field's acceptableNumber
// answer is the one its text and settings give.

#include "check.h"

#include <Digbox/component/Digbox.h>
#include <Digbox/component/ExceptionHandler.h>
#include <Digbox/quick/FieldRules.h>

#include "runtime/fieldrules.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

using namespace Digbox;

namespace {

// The input, read a byte at a time; past its end every byte is 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& choices) { return choices[next() % N]; }
    QString text(std::u16string_view alphabet, int longest)
    {
        QString text;
        for (int length = next() % (longest + 1); length > 0; --length)
            text += QChar(alphabet[next() % alphabet.size()]);
        return text;
    }
    std::string_view input() const { return {reinterpret_cast<const char*>(m_data), m_size}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// What a number field is typed and pasted with, and a little more.
constexpr std::u16string_view typedCharacters = u"0123456789,.-eEx+ д\u202F";
constexpr std::array<double, 10> values{0.0, 1.0, -1.0, 2.5, -7.25, 1e300, -1e-300,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity()};
constexpr std::array<const char*, 6> locales{"C", "de_DE", "en_US", "fr_FR", "ru_RU", "de_CH"};
constexpr std::array<const char*, 9> pastes{"1.234,56", "1,234.56", "1\u202F234,5", "-2,5e3", "1.2.3",
                                            "12,34,567", "abc", "99999999999", ""};

// What the next handler does when it runs: nothing, delete the field, throw, or open a modal loop.
enum class Mood : std::uint8_t { Calm, DeleteLater, Throw, Modal };

void runModalLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A handler's act, once: the mood goes back to calm first, so a modal loop does not nest for ever.
template <typename Object>
void act(Mood& mood, const QPointer<Object>& target)
{
    switch (std::exchange(mood, Mood::Calm)) {
    case Mood::Calm:
        break;
    case Mood::DeleteLater:
        if (target)
            target->deleteLater();
        break;
    case Mood::Throw:
        throw std::runtime_error("the owner's error");
    case Mood::Modal:
        runModalLoop();
        break;
    }
}

struct WidgetSide {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPointer<QLineEdit> other = new QLineEdit(window.get());
    QPointer<TDigbox> field;
    Mood mood = Mood::Calm;

    WidgetSide()
    {
        new QVBoxLayout(window.get());
        window->layout()->addWidget(other);
        window->show();
        window->activateWindow();
    }

    TDigbox& ensure()
    {
        if (!field) {
            field = new TDigbox(window.get());
            window->layout()->addWidget(field);
            field->show();
            field->OnChange = [this](QObject*) { act(mood, field); };
            field->OnRangeOut = [this](QObject*) { act(mood, field); };
            field->OnKeyPress = [this](QObject*, char&) { act(mood, field); };
            // No slot may throw into Qt's signals: a throwing mood waits for a handler.
            QObject::connect(field, &TDigbox::valueChanged, field, [this] {
                if (mood != Mood::Throw)
                    act(mood, field);
            });
        }
        return *field;
    }

    void key(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Press, window->windowHandle(), key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, window->windowHandle(), key, text, modifiers);
    }
};

struct QuickSide {
    QQmlEngine engine;
    QQuickWindow window;
    QQmlComponent component{&engine};
    QPointer<QQuickItem> field;
    QQuickItem other;
    Mood mood = Mood::Calm;

    QuickSide()
    {
        engine.addImportPath(QStringLiteral(DIGBOX_QML_DIR));
        component.setData("import Digbox\nDigboxField { width: 200 }", QUrl());
        other.setParentItem(window.contentItem());
        window.resize(300, 100);
        window.show();
    }
    ~QuickSide() { delete field; } // made by the component, so owned here
    QuickSide(const QuickSide&) = delete;
    QuickSide& operator=(const QuickSide&) = delete;

    QQuickItem& ensure()
    {
        if (!field) {
            field = qobject_cast<QQuickItem*>(component.create());
            if (!field)
                qFatal("%s", qPrintable(component.errorString()));
            field->setParentItem(window.contentItem());
            // QML's handlers, like slots, cannot throw: a throwing mood is left alone here.
            const auto handler = [this] {
                if (mood != Mood::Throw)
                    act(mood, field);
            };
            auto* rules = qobject_cast<FieldRules*>(field->property("rules").value<QObject*>());
            QObject::connect(rules, &FieldRules::changed, field, handler);
            QObject::connect(rules, &FieldRules::rangeOut, field, handler);
            QObject::connect(rules, &FieldRules::valueChanged, field, handler);
        }
        return *field;
    }

    void key(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Press, &window, key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, &window, key, text, modifiers);
    }
};

// Qt's key for a character: its upper-case code for printable ASCII, no key for the rest.
Qt::Key keyOf(QChar c)
{
    return c.unicode() < 0x80 && c.unicode() >= 0x20 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
}

// Each field's acceptableNumber is the answer its text and settings give, whatever came before.
void checkAcceptable(const WidgetSide& w, const QuickSide& q, std::string_view input)
{
    if (w.field) {
        const TDigbox& f = *w.field;
        const rules::Options options{f.IntOnly(), f.PositiveOnly(), f.NotExp(), f.decimalSeparator()};
        const bool expected = rules::glance(f.Text(), options, {f.GranControl(), f.HGran(), f.VGran()}).acceptable;
        if (f.hasAcceptableNumber() != expected)
            std::fprintf(stderr, "text \"%s\", options %d%d%d%c, range %d %g..%g\n", f.Text().c_str(), f.IntOnly(),
                         f.PositiveOnly(), f.NotExp(), f.decimalSeparator(), f.GranControl(), f.HGran(), f.VGran());
        Check(f.hasAcceptableNumber() == expected, "the Widgets field's acceptableNumber follows its text", input);
    }
    if (q.field) {
        const auto* r = qobject_cast<const FieldRules*>(q.field->property("rules").value<QObject*>());
        const rules::Options options{r->intOnly(), r->positiveOnly(), r->notExp(), r->decimalSeparator().at(0).toLatin1()};
        const std::string text = q.field->property("text").toString().toStdString();
        const bool expected = rules::glance(text, options, {r->granControl(), r->hGran(), r->vGran()}).acceptable;
        Check(r->hasAcceptableNumber() == expected, "the Qt Quick field's acceptableNumber follows its text", input);
    }
}

// The actions taken so far in this process, told at its end: how long a run went.
unsigned long long actions = 0;

// One thing a user or a program does, to both fields alike.
void step(Bytes& in, WidgetSide& w, QuickSide& q)
{
    ++actions;
    TDigbox& box = w.ensure();
    QQuickItem& item = q.ensure();
    // A handler may delete either field on the way: each use below asks first.
    const QPointer<TDigbox> widget(&box);
    const QPointer<QQuickItem> quick(&item);
    QObject* rules = item.property("rules").value<QObject*>();

    const int action = in.next() % 23;
    static const bool trace = qEnvironmentVariableIsSet("DIGBOX_TRACE_FIELD_EVENTS");
    if (trace)
        std::fprintf(stderr, "action %d on \"%s\"\n", action, box.text().toUtf8().constData());
    switch (action) {
    case 0:
    case 1:
    case 2:
    case 3: { // a typed character
        const QChar c(typedCharacters[in.next() % typedCharacters.size()]);
        w.key(keyOf(c), QString(c));
        q.key(keyOf(c), QString(c));
        break;
    }
    case 4: { // a key that types nothing, or Enter
        static constexpr std::array<Qt::Key, 12> keys{Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right,
                                                      Qt::Key_Home,      Qt::Key_End,    Qt::Key_Up,   Qt::Key_Down,
                                                      Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Return, Qt::Key_Escape};
        const Qt::Key key = in.pick(keys);
        const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Backspace ? QStringLiteral("\b") : QString();
        const Qt::KeyboardModifiers modifiers = in.next() % 4 == 0 ? Qt::ShiftModifier : Qt::NoModifier;
        w.key(key, text, modifiers);
        q.key(key, text, modifiers);
        break;
    }
    case 5: { // one key event with several characters, as input methods and on-screen keyboards send
        const QString text = in.text(typedCharacters, 4);
        w.key(Qt::Key_unknown, text);
        q.key(Qt::Key_unknown, text);
        break;
    }
    case 6: { // an input method's commit, with a preedit now and then
        const QString text = in.text(typedCharacters, 5);
        const QString preedit = in.next() % 3 == 0 ? QStringLiteral("1") : QString();
        QInputMethodEvent toWidget(preedit, {});
        toWidget.setCommitString(text);
        if (QWidget* focus = QApplication::focusWidget())
            QApplication::sendEvent(focus, &toWidget);
        QInputMethodEvent toItem(preedit, {});
        toItem.setCommitString(text);
        QGuiApplication::sendEvent(&q.window, &toItem);
        break;
    }
    case 7: { // a paste
        QGuiApplication::clipboard()->setText(in.next() % 2 ? QString::fromUtf8(in.pick(pastes)) : in.text(typedCharacters, 8));
        w.key(Qt::Key_V, {}, Qt::ControlModifier);
        q.key(Qt::Key_V, {}, Qt::ControlModifier);
        break;
    }
    case 8: { // undo, redo, select all
        static constexpr std::array<std::pair<Qt::Key, int>, 3> keys{
            {{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_A, Qt::ControlModifier}}};
        const auto [key, modifiers] = in.pick(keys);
        w.key(key, {}, Qt::KeyboardModifiers(modifiers));
        q.key(key, {}, Qt::KeyboardModifiers(modifiers));
        break;
    }
    case 9: // the focus comes or goes
        if (in.next() % 2) {
            w.window->activateWindow();
            box.setFocus();
            if (quick) // a handler's modal loop may have let a pending deletion through
                item.forceActiveFocus();
        } else {
            w.other->setFocus();
            q.other.forceActiveFocus();
        }
        break;
    case 10: { // the wheel, over the field
        const int delta = in.pick(std::array<int, 4>{120, -120, 40, -360});
        const Qt::KeyboardModifiers modifiers = in.next() % 4 == 0 ? Qt::ControlModifier : Qt::NoModifier;
        QWheelEvent toWidget(QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, delta), Qt::NoButton, modifiers,
                             Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &toWidget);
        if (quick) {
            const QPointF at = item.mapToScene(QPointF(5, 5));
            QWheelEvent toItem(at, q.window.mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, modifiers,
                               Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&q.window, &toItem);
        }
        break;
    }
    case 11: { // enabled, read-only
        const bool on = in.next() % 2;
        if (in.next() % 2) {
            box.setEnabled(on);
            if (quick)
                item.setEnabled(on);
        } else {
            box.setReadOnly(on);
            if (quick)
                item.setProperty("readOnly", on);
        }
        break;
    }
    case 12: { // an option
        static constexpr std::array<const char*, 6> options{"intOnly", "positiveOnly", "notExp", "granControl",
                                                            "repairOnLeave", "localeSeparator"};
        const QString name = QString::fromLatin1(in.pick(options));
        const bool on = in.next() % 2;
        box.setProperty(qPrintable(name.left(1).toUpper() + name.mid(1)), on);
        if (quick && name != u"localeSeparator")
            item.setProperty(qPrintable(name), on);
        break;
    }
    case 13: { // a bound or the step, any double, bounds that cross
        static constexpr std::array<const char*, 3> names{"vGran", "hGran", "increment"};
        const QString name = QString::fromLatin1(in.pick(names));
        const double value = in.pick(values);
        box.setProperty(qPrintable(name.left(1).toUpper() + name.mid(1)), value);
        if (quick)
            item.setProperty(qPrintable(name), value);
        break;
    }
    case 14: { // the program writes a number
        const double value = in.pick(values);
        try {
            box.SetNumb(Variant(value));
        } catch (const std::exception&) {
            // what SetNumb throws (a value integers cannot hold, the owner's error) is the program's
        }
        if (quick)
            item.setProperty("value", value);
        break;
    }
    case 15: { // the program writes a text
        const QString text = in.text(typedCharacters, 6);
        try {
            box.SetText(text.toStdString());
        } catch (const std::exception&) {
        }
        if (quick)
            item.setProperty("text", text);
        break;
    }
    case 16: { // the program reads, or steps
        const int count = in.pick(std::array<int, 4>{1, -1, 10, 0});
        try {
            if (count == 0)
                box.Numb();
            else
                box.Step(count);
        } catch (const std::exception&) {
        }
        if (quick && count == 0)
            QMetaObject::invokeMethod(rules, "numb");
        else if (quick)
            QMetaObject::invokeMethod(rules, "step", Q_ARG(int, count));
        break;
    }
    case 17: { // the locale changes: the application's, the field's own
        const QLocale locale(QString::fromLatin1(in.pick(locales)));
        QLocale::setDefault(locale);
        box.setLocale(locale);
        QEvent toWidget(QEvent::LocaleChange);
        QApplication::sendEvent(w.window.get(), &toWidget);
        QEvent toItem(QEvent::LocaleChange);
        QGuiApplication::sendEvent(&q.window, &toItem);
        if (quick && in.next() % 2)
            item.setProperty("localeName", in.next() % 2 ? locale.name() : QString());
        break;
    }
    case 18: { // what the next handler does
        const Mood mood = in.pick(std::array<Mood, 4>{Mood::Calm, Mood::DeleteLater, Mood::Throw, Mood::Modal});
        w.mood = mood;
        q.mood = mood;
        break;
    }
    case 19: // deleted, to be made again
        box.deleteLater();
        item.deleteLater();
        settle();
        break;
    case 20: { // the field moves into a window that deletes itself on closing, which it does
        QPointer<QWidget> window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        box.setParent(window); // the focus leaves it: its handlers may run their loops
        if (widget) {
            window->show();
            box.show();
            window->activateWindow();
            box.setFocus();
        }
        if (widget && in.next() % 2)
            w.key(Qt::Key_1, QStringLiteral("1"));
        if (window)
            window->close();
        break;
    }
    case 21: // asked to go outside any event, and not gone yet: the next modal loop of a handler
             // runs the deletion, in the middle of whatever the field is doing then
        if (in.next() % 2) {
            box.deleteLater();
        } else {
            QPointer<QWidget> window = new QWidget;
            box.setParent(window); // as above
            if (widget) {
                window->show();
                box.show();
            }
            window->deleteLater();
        }
        if (quick)
            item.deleteLater();
        return;
    default:
        settle();
        break;
    }
    if ((widget || quick) && in.next() % 4 != 0)
        settle();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // libFuzzer's run ends with exit(): the application is left to it. A caller with an
    // application of its own keeps it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance())
        new QApplication(*argc, *argv);
    std::atexit([] { std::fprintf(stderr, "field events: %llu actions\n", actions); });
    // Errors of the handlers reach the exception handler: taken and dropped here.
    SetExceptionHandler([](std::exception_ptr) {});
    // Once through every action first: what Qt and the system libraries set up once for the
    // process (fonts, styles, the QML types) is not a leak of any input's.
    std::array<std::uint8_t, 512> warmUp{};
    for (std::size_t i = 0; i < warmUp.size(); ++i)
        warmUp[i] = static_cast<std::uint8_t>(i * 7 % 256);
    LLVMFuzzerTestOneInput(warmUp.data(), warmUp.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QLocale::setDefault(QLocale::c());
    Bytes in(data, size);
    WidgetSide w;
    QuickSide q;
    while (!in.empty()) {
        step(in, w, q);
        checkAcceptable(w, q, in.input());
    }
    return 0;
}
