// SPDX-License-Identifier: MIT
#include <Digbox/quick/FieldRules.h>

#include "component/FieldTranslation.h"
#include "component/TypedKeys.h"
#include "runtime/fieldrules.h"

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QAccessible>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlProperty>
#include <QtQml/QQmlInfo>
#include <QtQuick/QQuickItem>

#include <cmath>
#include <limits>
#include <optional>

namespace Digbox {

namespace {

// One watcher of the application's language and locale for all fields: an application-wide
// event filter sees every event, so there is one, not one per field.
class ApplicationWatcher : public QObject {
    Q_OBJECT
public:
    static ApplicationWatcher* instance()
    {
        static QPointer<ApplicationWatcher> watcher;
        if (!watcher && QCoreApplication::instance()) {
            watcher = new ApplicationWatcher(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watcher);
        }
        return watcher;
    }

Q_SIGNALS:
    void languageChanged();
    void localeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::LanguageChange)
                emit languageChanged();
            else if (event->type() == QEvent::LocaleChange)
                emit localeChanged();
        }
        return false;
    }

private:
    using QObject::QObject;
};

template <typename T>
bool assign(T& setting, T value)
{
    if (setting == value)
        return false;
    setting = value;
    return true;
}

char separatorOf(const QLocale& locale)
{
    return DecimalSeparatorFromSetting(locale.decimalPoint().toStdString());
}

// The text field's properties and its change signal, looked up once for every field of a kind:
// TextField and TextInput have them from the one class that declares them.
struct TextInputMeta {
    const QMetaObject* owner = nullptr;
    QMetaProperty text, readOnly, selectionStart, selectionEnd, cursorPosition, inputMethodHints;
    QMetaMethod textChanged;
};

std::optional<TextInputMeta> textInputMetaOf(const QObject* field)
{
    static TextInputMeta last;
    for (const QMetaObject* kind = field->metaObject(); kind; kind = kind->superClass()) {
        if (kind == last.owner)
            return last;
    }
    const QMetaObject* kind = field->metaObject();
    const int text = kind->indexOfProperty("text");
    if (text < 0)
        return std::nullopt;
    TextInputMeta meta;
    meta.owner = kind->property(text).enclosingMetaObject();
    const auto property = [&](const char* name) { return meta.owner->property(meta.owner->indexOfProperty(name)); };
    meta.text = property("text");
    meta.readOnly = property("readOnly");
    meta.selectionStart = property("selectionStart");
    meta.selectionEnd = property("selectionEnd");
    meta.cursorPosition = property("cursorPosition");
    meta.inputMethodHints = property("inputMethodHints");
    meta.textChanged = meta.text.notifySignal();
    last = meta;
    return meta;
}

} // namespace

struct FieldRules::Private {
    QPointer<QQuickItem> field;
    TextInputMeta meta;
    bool complete = false;
    rules::Options options;
    bool granControl = false;
    bool granError = false;
    double vGran = 0;
    double hGran = 0;
    double increment = 0;
    QColor granColor{Qt::red};
    QString localeName; // set by the program; empty for the application's default locale
    double notifiedValue = 0;         // the value last raised by valueChanged (the empty text's at first)
    int wheelDelta = 0;               // wheel turns not yet a whole step, in eighths of a degree
    std::optional<double> pendingValue; // written before there was a field to write to
    QPointer<QObject> warningColour;  // a Binding of the field's colour, made at the first warning
    bool offersValue = false;         // assistive technology is offered a spin box's value
    QVariant ownDescription;          // the field's accessible description, kept during a warning

    QString text() const { return field ? meta.text.read(field).toString() : QString(); }
    std::string utf8() const { return text().toStdString(); }
    void write(const std::string& value) const
    {
        const QString text = QString::fromStdString(value);
        if (field && text != this->text())
            meta.text.write(field, text); // the field's textChanged runs the change handling
    }
    bool readOnly() const { return field && meta.readOnly.read(field).toBool(); }
    int cursor() const { return meta.cursorPosition.read(field).toInt(); }
    std::pair<int, int> selection() const
    {
        return {meta.selectionStart.read(field).toInt(), meta.selectionEnd.read(field).toInt()};
    }
    int caret() const
    {
        const auto [start, end] = selection();
        return start != end ? start : cursor();
    }
};

FieldRules::FieldRules(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->options.separator = separatorOf(QLocale());
    if (ApplicationWatcher* watcher = ApplicationWatcher::instance()) {
        connect(watcher, &ApplicationWatcher::languageChanged, this, [this] {
            if (d->granError)
                describeWarning();
        });
        connect(watcher, &ApplicationWatcher::localeChanged, this, [this] {
            if (d->localeName.isEmpty())
                takeSeparator();
        });
    }
}

FieldRules::~FieldRules() = default;

QQuickItem* FieldRules::field() const
{
    return d->field;
}

void FieldRules::setField(QQuickItem* field)
{
    if (field == d->field)
        return;
    if (d->field) {
        d->field->removeEventFilter(this);
        disconnect(d->field, nullptr, this, nullptr);
        disconnect(this, nullptr, d->field, nullptr);
    }
    const std::optional<TextInputMeta> meta = field ? textInputMetaOf(field) : std::nullopt;
    if (field && !meta) {
        qmlWarning(this) << "the field has no text: it is not a text field";
        field = nullptr;
    }
    d->field = field;
    if (field) {
        d->meta = *meta;
        field->installEventFilter(this);
        d->meta.inputMethodHints.write(field, QVariant::fromValue(Qt::InputMethodHints(Qt::ImhFormattedNumbersOnly)));
        static const QMetaMethod onTextChanged = staticMetaObject.method(staticMetaObject.indexOfSlot("onTextChanged()"));
        connect(field, d->meta.textChanged, this, onTextChanged);
        forwardSignals(field);
    }
    emit fieldChanged();
    if (d->complete) {
        readGivenText();
        describeStepping();
    }
}

void FieldRules::forwardSignals(QQuickItem* field)
{
    // changed and rangeOut are raised as the field's own signals of those names too, when it has
    // them (DigboxField does): a connection, cheaper than a handler in every field.
    static const int changedSignal = staticMetaObject.indexOfSignal("changed()");
    static const int rangeOutSignal = staticMetaObject.indexOfSignal("rangeOut()");
    const QMetaObject* kind = field->metaObject();
    if (const int changed = kind->indexOfSignal("changed()"); changed >= 0)
        QMetaObject::connect(this, changedSignal, field, changed);
    if (const int rangeOut = kind->indexOfSignal("rangeOut()"); rangeOut >= 0)
        QMetaObject::connect(this, rangeOutSignal, field, rangeOut);
}

void FieldRules::readGivenText()
{
    if (d->field && !d->text().isEmpty())
        onTextChanged(); // the text the field was given is read as any change is
}

void FieldRules::classBegin() {}

void FieldRules::componentComplete()
{
    d->complete = true;
    if (!d->field)
        setField(qobject_cast<QQuickItem*>(parent()));
    else
        readGivenText();
    // The field gives itself its accessible role as it completes, which comes after its parts:
    // the spin box is offered once the whole field is made.
    if (d->increment > 0)
        QMetaObject::invokeMethod(this, &FieldRules::describeStepping, Qt::QueuedConnection);
    if (d->pendingValue)
        setValue(*std::exchange(d->pendingValue, std::nullopt));
}

bool FieldRules::intOnly() const
{
    return d->options.intOnly;
}

void FieldRules::setIntOnly(bool on)
{
    if (!assign(d->options.intOnly, on))
        return;
    emit intOnlyChanged(on);
    describeStepping();
}

bool FieldRules::positiveOnly() const
{
    return d->options.positiveOnly;
}

void FieldRules::setPositiveOnly(bool on)
{
    if (!assign(d->options.positiveOnly, on))
        return;
    emit positiveOnlyChanged(on);
    describeStepping();
}

bool FieldRules::notExp() const
{
    return d->options.notExp;
}

void FieldRules::setNotExp(bool on)
{
    if (assign(d->options.notExp, on))
        emit notExpChanged(on);
}

bool FieldRules::granControl() const
{
    return d->granControl;
}

void FieldRules::setGranControl(bool on)
{
    if (!assign(d->granControl, on))
        return;
    emit granControlChanged(on);
    describeStepping();
}

double FieldRules::vGran() const
{
    return d->vGran;
}

void FieldRules::setVGran(double bound)
{
    if (!assign(d->vGran, bound))
        return;
    emit vGranChanged(bound);
    describeStepping();
    if (d->granError)
        describeWarning();
}

double FieldRules::hGran() const
{
    return d->hGran;
}

void FieldRules::setHGran(double bound)
{
    if (!assign(d->hGran, bound))
        return;
    emit hGranChanged(bound);
    describeStepping();
    if (d->granError)
        describeWarning();
}

QColor FieldRules::granColor() const
{
    return d->granColor;
}

void FieldRules::setGranColor(const QColor& color)
{
    if (!assign(d->granColor, color))
        return;
    if (d->warningColour)
        d->warningColour->setProperty("value", color);
    emit granColorChanged(color);
}

double FieldRules::increment() const
{
    return d->increment;
}

void FieldRules::setIncrement(double step)
{
    if (!assign(d->increment, std::isfinite(step) && step > 0 ? step : 0.0))
        return;
    emit incrementChanged(d->increment);
    describeStepping();
}

QString FieldRules::localeName() const
{
    return d->localeName;
}

void FieldRules::setLocaleName(const QString& name)
{
    if (!assign(d->localeName, name))
        return;
    emit localeChanged();
    takeSeparator();
}

void FieldRules::takeSeparator()
{
    const char separator = separatorOf(d->localeName.isEmpty() ? QLocale() : QLocale(d->localeName));
    const char old = std::exchange(d->options.separator, separator);
    if (old == separator)
        return;
    emit localeChanged(); // the separator moved
    // The number stays as it was: its separator becomes the new one, with the change handling of
    // any other write.
    d->write(rules::withSeparator(d->utf8(), old, separator));
}

QString FieldRules::decimalSeparator() const
{
    return QString(QChar(d->options.separator));
}

bool FieldRules::granError() const
{
    return d->granError;
}

double FieldRules::value() const
{
    return rules::valueOf(rules::read(d->utf8(), d->options));
}

void FieldRules::setValue(double value)
{
    if (!d->field) {
        d->pendingValue = value;
        return;
    }
    try {
        d->write(rules::writeText(Variant(value), d->options));
    } catch (const Exception& error) {
        raise(error);
    }
}

QString FieldRules::rangeDescription() const
{
    if (!d->granError)
        return {};
    return outOfRangeDescription(QString::fromStdString(FloatToStr(d->hGran, d->options.separator)),
                                 QString::fromStdString(FloatToStr(d->vGran, d->options.separator)));
}

double FieldRules::numb()
{
    try {
        return read();
    } catch (const Exception& error) {
        raise(error);
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool FieldRules::numbInGran(double low, double high)
{
    const double number = numb();
    return !std::isnan(number) && rules::inRange(number, low, high);
}

bool FieldRules::step(int count)
{
    if (!(d->increment > 0) || count == 0 || !d->field)
        return false;
    double number = 0;
    try {
        number = read();
    } catch (const Exception&) {
        return false; // a text the field cannot read, such as an integer beyond 32 bits
    }
    const rules::StepRange range{d->granControl, d->hGran, d->vGran};
    const std::optional<std::string> text = rules::stepText(number, count, d->increment, range, d->options, d->utf8());
    if (!text)
        return false;
    d->write(*text);
    return true;
}

double FieldRules::read()
{
    return rules::readApplying(
               d->options, [this] { return d->utf8(); }, [this](std::string_view text) { d->write(std::string(text)); })
        .number;
}

void FieldRules::raise(const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    if (QQmlEngine* engine = qmlEngine(this))
        engine->throwError(message);
    else
        qmlWarning(this) << message;
}

void FieldRules::onTextChanged()
{
    if (!d->complete)
        return; // the text set at creation is read once the field is complete
    // 1. The read is made for its repairs. One that raises ends the change here, before the
    //    owner hears of it; with range control on, the field shows the warning first, as no number
    //    it cannot read lies in range.
    try {
        read();
    } catch (const Exception& error) {
        if (d->granControl && std::isnan(value()))
            setGranError(true);
        notifyValue();
        qmlWarning(this) << QString::fromUtf8(error.what());
        return;
    }
    // 2. Range control: rangeOut at every change out of range, before granError moves.
    if (d->granControl) {
        bool inside = false;
        try {
            inside = rules::inRange(read(), d->hGran, d->vGran);
        } catch (const Exception& error) {
            qmlWarning(this) << QString::fromUtf8(error.what());
        }
        if (!inside) {
            emit rangeOut();
            setGranError(true);
        } else {
            setGranError(false);
        }
    }
    notifyValue();
    emit changed();
}

void FieldRules::setGranError(bool error)
{
    if (!assign(d->granError, error))
        return;
    // A colour reaches no screen reader: the description says it too, and the field's own
    // description comes back afterwards.
    if (error) {
        d->ownDescription = readAccessible("description");
        describeWarning();
    } else {
        writeAccessible("description", d->ownDescription);
        emit rangeDescriptionChanged();
    }
    showWarningColour(error);
    emit granErrorChanged(error);
}

void FieldRules::showWarningColour(bool on)
{
    // A Binding over the field's colour: whatever colour the style binds the text to comes back
    // when it is let go. Made at the first warning, as most fields never show one.
    if (!d->warningColour && on && d->field) {
        QQmlEngine* engine = qmlEngine(this) ? qmlEngine(this) : qmlEngine(d->field);
        if (!engine)
            return;
        static const QLatin1String name("Digbox.warningColour");
        auto* component = engine->findChild<QQmlComponent*>(name, Qt::FindDirectChildrenOnly);
        if (!component) {
            component = new QQmlComponent(engine, engine);
            component->setObjectName(name);
            component->setData("import QtQml\nBinding { property: \"color\"; when: false }", QUrl());
        }
        QObject* binding = component->beginCreate(qmlContext(d->field));
        if (!binding) {
            qmlWarning(this) << component->errorString();
            return;
        }
        binding->setParent(this);
        binding->setProperty("target", QVariant::fromValue<QObject*>(d->field));
        binding->setProperty("value", d->granColor);
        component->completeCreate();
        d->warningColour = binding;
    }
    if (d->warningColour)
        d->warningColour->setProperty("when", on);
}

void FieldRules::describeWarning()
{
    writeAccessible("description", rangeDescription());
    emit rangeDescriptionChanged();
}

void FieldRules::describeStepping()
{
    // While stepping is on, the field is offered as a spin box: Qt Quick reads a spin box's value,
    // bounds and step from the item's properties of these names.
    const bool offer = d->increment > 0 && d->field;
    if (!d->complete || (!offer && !d->offersValue))
        return;
    if (offer != d->offersValue)
        writeAccessible("role", offer ? QAccessible::SpinBox : QAccessible::EditableText);
    d->offersValue = offer;
    if (!d->field)
        return;
    const rules::ValueRange range = rules::valueRange({d->granControl, d->hGran, d->vGran}, d->options);
    d->field->setProperty("minimumValue", offer ? QVariant(range.low) : QVariant());
    d->field->setProperty("maximumValue", offer ? QVariant(range.high) : QVariant());
    d->field->setProperty("stepSize", offer ? QVariant(rules::stepOf(d->increment, d->options)) : QVariant());
}

// The field's attached Accessible properties, made only when first written: most fields never
// need them.
QQmlProperty FieldRules::accessibleProperty(const char* name) const
{
    QQmlContext* context = qmlContext(this);
    if (!context && d->field)
        context = qmlContext(d->field);
    return QQmlProperty(d->field, QStringLiteral("Accessible.") + QLatin1String(name), context);
}

QVariant FieldRules::readAccessible(const char* name) const
{
    return d->field ? accessibleProperty(name).read() : QVariant();
}

void FieldRules::writeAccessible(const char* name, const QVariant& value)
{
    if (d->field)
        accessibleProperty(name).write(value);
}

void FieldRules::notifyValue()
{
    const double now = value();
    if (rules::sameValue(now, d->notifiedValue))
        return;
    d->notifiedValue = now;
    emit valueChanged(now);
}

bool FieldRules::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != d->field)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return filterKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        filterCommit(static_cast<QInputMethodEvent*>(event));
        return false;
    case QEvent::Wheel:
        return stepByWheel(static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool FieldRules::filterKey(QKeyEvent* event)
{
    if (d->readOnly() || isStandardEditingKey(*event))
        return false;
    if (const int count = d->increment > 0 ? stepsOfKey(*event) : 0; count != 0) {
        step(count);
        return true; // a held key repeats: each repeat is a press of its own
    }
    const std::optional<std::u32string> typed = typedCharacters(*event);
    if (!typed)
        return false;
    for (char32_t c : *typed) {
        const char original = toSingleByte(c);
        const char key = rules::filterKey(original, singleBytesOf(d->text()), d->caret(), d->options);
        if (key == 0)
            continue;
        if (key == original && typed->size() == 1)
            return false; // the field's own handling of the key
        if (isInsertable(key)) {
            // The replacement types as the key would have, over the selection.
            QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(unicodeOf(key)));
            QCoreApplication::sendEvent(d->field, &replaced);
        }
    }
    return true;
}

void FieldRules::filterCommit(QInputMethodEvent* event)
{
    if (d->readOnly() || event->commitString().isEmpty())
        return;
    // Each committed character goes through the filter, one at a time, against the text as the
    // characters before it leave it: the commit replaces the selection, or the stretch it names.
    QString text = d->text();
    int caret = d->cursor();
    const auto [start, end] = d->selection();
    if (start != end) {
        caret = start;
        text.remove(start, end - start);
    } else if (event->replacementLength() > 0) {
        caret = std::clamp(caret + event->replacementStart(), 0, static_cast<int>(text.size()));
        text.remove(caret, event->replacementLength());
    }
    QString filtered;
    for (char32_t c : event->commitString().toUcs4()) {
        const char key = rules::filterKey(toSingleByte(c), singleBytesOf(text), caret, d->options);
        if (isInsertable(key)) {
            filtered += unicodeOf(key);
            text.insert(caret++, unicodeOf(key));
        }
    }
    event->setCommitString(filtered, event->replacementStart(), event->replacementLength());
}

bool FieldRules::stepByWheel(QWheelEvent* event)
{
    if (!(d->increment > 0) || d->readOnly() || !d->field->hasActiveFocus())
        return false; // left to the items around the field: a scroll passes it by
    event->accept();
    const int notches = notchesOfWheel(*event, d->wheelDelta); // a step per whole notch
    if (notches != 0)
        step(notches);
    return true;
}

bool InstallQuickFieldTranslation(const QLocale& locale)
{
    static QPointer<QTranslator> installed;
    return installFieldTranslation(locale, installed);
}

} // namespace Digbox

#include "FieldRules.moc"
