// SPDX-License-Identifier: MIT
#include <Digbox/component/IniSettings.h>

#include "inifile/IniText.h"

#include <Digbox/runtime/numbertext.h>

#include <QtCore/QFile>
#include <QtCore/QFileDevice>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace Digbox {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from pos on; false when there is none.
bool skipDigits(std::string_view text, std::size_t& pos)
{
    const std::size_t first = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos > first;
}

bool isCommaNumber(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    if (!skipDigits(text, pos) || pos == text.size() || text[pos] != ',')
        return false;
    ++pos;
    if (!skipDigits(text, pos))
        return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        if (!skipDigits(text, pos))
            return false;
    }
    return pos == text.size();
}

template <typename T>
T integerOf(const IniText& text, bool* ok)
{
    bool converted = false;
    QVariant number(text.toDouble(&converted));
    converted = converted && number.convert(QMetaType::fromType<T>());
    if (ok)
        *ok = converted;
    return converted ? number.value<T>() : T();
}

void registerIniText()
{
    static const bool registered = [] {
        QMetaType::registerConverter<IniText, QString>(&IniText::text);
        QMetaType::registerConverter<IniText, QStringList>(&IniText::items);
        QMetaType::registerConverter<IniText, QVariantList>([](const IniText& text) {
            QVariantList items;
            for (const QString& item : text.items())
                items.append(item);
            return items;
        });
        QMetaType::registerConverter<IniText, double>(&IniText::toDouble);
        QMetaType::registerConverter<IniText, float>(&IniText::toFloat);
        QMetaType::registerConverter<IniText, int>(&IniText::toInt);
        QMetaType::registerConverter<IniText, uint>(&IniText::toUInt);
        QMetaType::registerConverter<IniText, qlonglong>(&IniText::toLongLong);
        QMetaType::registerConverter<IniText, qulonglong>(&IniText::toULongLong);
        QMetaType::registerConverter<IniText, bool>(&IniText::toBool);
        return true;
    }();
    (void)registered;
}

} // namespace

struct IniText::Private {
    QString text;
    QStringList items;
};

IniText::IniText()
    : d(std::make_unique<Private>())
{
    registerIniText();
}

IniText::IniText(const QString& text, const QStringList& items)
    : d(std::make_unique<Private>(Private{text, items}))
{
    registerIniText();
}

IniText::IniText(const IniText& other)
    : d(std::make_unique<Private>(*other.d))
{
}

IniText& IniText::operator=(const IniText& other)
{
    *d = *other.d;
    return *this;
}

IniText::~IniText() = default;

QString IniText::text() const
{
    return d->text;
}

QStringList IniText::items() const
{
    return d->items;
}

bool IniText::isNumber() const
{
    return isCommaNumber(d->text.toStdString());
}

double IniText::toDouble(bool* ok) const
{
    const std::string text = d->text.toStdString();
    const FloatParseResult number =
        isCommaNumber(text) ? TryStrToFloat(text, ',') : FloatParseResult{0, FloatParseStatus::Invalid};
    const bool converted = number.status == FloatParseStatus::Ok;
    if (ok)
        *ok = converted;
    return converted ? number.value : 0;
}

float IniText::toFloat(bool* ok) const
{
    bool converted = false;
    const double number = toDouble(&converted);
    converted = converted && std::abs(number) <= static_cast<double>(std::numeric_limits<float>::max());
    if (ok)
        *ok = converted;
    return converted ? static_cast<float>(number) : 0;
}

int IniText::toInt(bool* ok) const
{
    return integerOf<int>(*this, ok);
}

uint IniText::toUInt(bool* ok) const
{
    return integerOf<uint>(*this, ok);
}

qlonglong IniText::toLongLong(bool* ok) const
{
    return integerOf<qlonglong>(*this, ok);
}

qulonglong IniText::toULongLong(bool* ok) const
{
    return integerOf<qulonglong>(*this, ok);
}

bool IniText::toBool() const
{
    bool converted = false;
    const double number = toDouble(&converted);
    return converted ? number != 0 : QVariant(d->text).toBool();
}

bool IniText::operator==(const IniText& other) const
{
    return d->text == other.d->text;
}

namespace {

const QString general = QStringLiteral("General");
const QString escapedGeneral = QStringLiteral("%General");

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The value of count hex digits at pos, or -1.
int hexAt(const QString& text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexDigit(text[pos + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A name of the file in QSettings' terms: IniFormat's notation undone ("\" for "/", %XX, %UXXXX).
QString unescapedName(const std::string& utf8)
{
    const QString name = QString::fromStdString(utf8);
    if (utf8.find_first_of("\\%") == std::string::npos)
        return name; // most names: nothing to undo
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'\\') {
            out += u'/';
        } else if (c == u'%' && i + 1 < name.size() && name[i + 1] == u'U' && hexAt(name, i + 2, 4) >= 0) {
            out += QChar(static_cast<char16_t>(hexAt(name, i + 2, 4)));
            i += 5;
        } else if (c == u'%' && hexAt(name, i + 1, 2) >= 0) {
            out += QChar(static_cast<char16_t>(hexAt(name, i + 1, 2)));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// A new name in IniFormat's notation, its characters beyond ASCII left as they are, so that a
// person reads them and IniFormat still reads the name back.
std::string escapedName(const QString& name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == '/')
            out += u'\\';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
                 u == '.' || u >= 0x80)
            out += c;
        else
            out.append(u'%').append(QLatin1Char(hex[u / 16])).append(QLatin1Char(hex[u % 16]));
    }
    return out.toStdString();
}

bool sameAscii(const std::string& a, const QString& b)
{
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

QString groupOf(const std::string& section)
{
    if (section.empty() || sameAscii(section, general))
        return {};
    return sameAscii(section, escapedGeneral) ? general : unescapedName(section);
}

// The section a new key of a group goes to, spelled as IniFormat spells it.
std::string sectionFor(const QString& group)
{
    return group.compare(general, Qt::CaseInsensitive) == 0 ? escapedGeneral.toStdString() : escapedName(group);
}

// Values in IniFormat's notation, as IniFormat itself reads them: all of them at once, through one
// file of that format. Nothing when no such file could be made.
std::optional<QVariantList> readAsIniFormat(const std::vector<std::string>& stored)
{
    if (stored.empty())
        return QVariantList();
    QTemporaryFile file;
    if (!file.open())
        return std::nullopt;
    QByteArray bytes;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A blank line after each: a value that ends in "\" would run on into the next line.
        bytes += "v" + QByteArray::number(static_cast<qulonglong>(i)) + "=" + QByteArray::fromStdString(stored[i]) +
                 "\n\n";
    }
    if (file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    const QSettings reader(file.fileName(), QSettings::IniFormat);
    if (reader.status() != QSettings::NoError)
        return std::nullopt;
    QVariantList values;
    for (std::size_t i = 0; i < stored.size(); ++i)
        values.append(reader.value(QStringLiteral("v%1").arg(i)));
    return values;
}

// The texts that IniFormat writes for the values, each as its line holds it, all at once.
std::optional<std::vector<std::string>> writeAsIniFormat(const QVariantList& values)
{
    if (values.isEmpty())
        return std::vector<std::string>();
    QTemporaryFile file;
    if (!file.open())
        return std::nullopt;
    {
        QSettings writer(file.fileName(), QSettings::IniFormat);
        for (qsizetype i = 0; i < values.size(); ++i)
            writer.setValue(QStringLiteral("v%1").arg(i), values[i]);
        writer.sync();
        if (writer.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile written(file.fileName()); // QSettings put a new file in its place
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, std::string> byKey;
    for (const ini::Entry& entry : ini::Entries(written.readAll().toStdString()))
        byKey.insert(QString::fromStdString(entry.key), entry.stored);
    std::vector<std::string> texts;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto found = byKey.constFind(QStringLiteral("v%1").arg(i));
        if (found == byKey.constEnd())
            return std::nullopt;
        texts.push_back(*found);
    }
    return texts;
}

// What the layer's quoting leaves of a stored value: the "@lines:" form is the layer's own.
bool isLinesForm(const ini::Entry& entry)
{
    std::string_view stored = entry.stored;
    if (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') && stored.back() == stored.front())
        stored = stored.substr(1, stored.size() - 2);
    return stored.starts_with("@lines:");
}

// A value whose items IniFormat finds by its commas alone: nothing it quotes or escapes, no
// comment, no typed notation. Most texts with a comma are such; they need no file of IniFormat's.
bool isPlainList(std::string_view stored)
{
    return std::none_of(stored.begin(), stored.end(), [](char c) {
        return c == '"' || c == '\'' || c == '\\' || c == ';' || c == '@' || (static_cast<unsigned char>(c) < 0x20 && c != '\t');
    });
}

// The items of a plain list as IniFormat reads them: split at each ",", blanks around each dropped.
QStringList plainItems(std::string_view value)
{
    QStringList items;
    for (const auto part : std::views::split(value, ',')) {
        std::string_view item(part.begin(), part.end());
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        items.push_back(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    }
    return items;
}

// One key of the file as QSettings sees it.
struct FileKey {
    QString key;
    QString group; // the group its section stands for; empty for a top-level key
    ini::Entry entry;
    QVariant value;
    // A later key that QSettings names as an earlier one ([General]'s beside the nameless
    // section's, a name spelled with escapes): not read, but removed with the key it hides.
    bool hidden = false;
};

// The keys of the file in file order, the first of each QSettings key, then the keys they hide.
std::vector<FileKey> readKeys(std::string_view bytes)
{
    std::vector<ini::Entry> entries = ini::Entries(bytes);
    std::vector<FileKey> keys;
    keys.reserve(entries.size());
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(entries.size()));
    std::vector<std::string> askIniFormat;
    std::vector<std::size_t> askedFor;
    std::vector<FileKey> hidden;
    std::optional<std::string> lastSection;
    QString group;
    for (ini::Entry& entry : entries) {
        if (lastSection != entry.section) { // a section's keys come one after another
            group = groupOf(entry.section);
            lastSection = entry.section;
        }
        const QString name = unescapedName(entry.key);
        const QString key = group.isEmpty() ? name : group + u'/' + name;
        if (name.isEmpty())
            continue;
        const qsizetype before = seen.size();
        seen.insert(key.toLower());
        if (seen.size() == before) {
            hidden.push_back(FileKey{key, group, std::move(entry), QVariant(), true});
            continue;
        }
        const bool ours = isLinesForm(entry);
        const bool typed = !ours && entry.value.starts_with('@');
        const bool ambiguous = !ours && entry.value.find(',') != std::string::npos;
        QVariant value = QString::fromStdString(entry.value);
        if (ambiguous && !typed && isPlainList(entry.stored)) {
            value = QVariant::fromValue(IniText(value.toString(), plainItems(entry.value)));
        } else if (typed || ambiguous) {
            askIniFormat.push_back(entry.stored);
            askedFor.push_back(keys.size());
        }
        keys.push_back(FileKey{key, group, std::move(entry), std::move(value)});
    }
    // Should no file of IniFormat's be at hand, the values stay the texts they are.
    const std::optional<QVariantList> read = readAsIniFormat(askIniFormat);
    for (std::size_t i = 0; read && i < askedFor.size(); ++i) {
        FileKey& fileKey = keys[askedFor[i]];
        const QVariant& asIniFormat = (*read)[static_cast<qsizetype>(i)];
        const QString text = fileKey.value.toString();
        if (fileKey.entry.value.starts_with('@'))
            fileKey.value = asIniFormat;
        else if (isCommaNumber(fileKey.entry.value) || asIniFormat.metaType() == QMetaType::fromType<QStringList>())
            fileKey.value = QVariant::fromValue(IniText(text, asIniFormat.toStringList()));
    }
    std::move(hidden.begin(), hidden.end(), std::back_inserter(keys));
    return keys;
}

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    for (FileKey& key : readKeys(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        if (!key.hidden)
            map.insert(key.key, std::move(key.value));
    return true;
}

// The fewest digits that read back as the same number, in the float text's notation ("1E21"),
// with the separator given. A key that held a comma number keeps one: "3,0", "1,0E21".
std::string numberText(const QVariant& value, char separator)
{
    std::string text = value.metaType() == QMetaType::fromType<float>() ? ExactFloatToStr(value.toFloat(), separator)
                                                                      : ExactFloatToStr(value.toDouble(), separator);
    if (separator == ',' && text.find(',') == std::string::npos && std::isfinite(value.toDouble()))
        text.insert(std::min(text.find('E'), text.size()), ",0");
    return text;
}

// How a value goes into the file: as text for the layer to quote and escape, or as the very text
// of its line.
struct Stored {
    std::string text;
    bool asItStands = false;
};

bool isInteger(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The stored form of a value the layer itself writes; nothing for one that IniFormat is to write.
std::optional<Stored> storedByUs(const QVariant& value, const FileKey* current)
{
    const QMetaType type = value.metaType();
    QString text;
    if (type == QMetaType::fromType<IniText>())
        text = value.value<IniText>().text();
    else if (type == QMetaType::fromType<QString>())
        text = value.toString();
    else if (type == QMetaType::fromType<bool>())
        return Stored{value.toBool() ? "true" : "false"};
    else if (isInteger(type))
        return Stored{value.toString().toStdString()};
    else if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>()) {
        // A key that held a comma number keeps its separator.
        const bool comma = current && current->value.metaType() == QMetaType::fromType<IniText>() &&
                           current->value.value<IniText>().isNumber();
        const char separator = comma ? ',' : '.';
        return Stored{numberText(value, separator)};
    } else
        return std::nullopt;

    if (text.startsWith(u'@'))
        return std::nullopt; // "@@" and IniFormat's escapes, as IniFormat writes it
    const bool breaks = text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
    const bool listLike = text.contains(u',') || text.contains(u';');
    if (!breaks && listLike && !text.contains(u'"') && !text.contains(u'\\'))
        return Stored{'"' + text.toStdString() + '"', true}; // IniFormat too reads one text then
    return Stored{text.toStdString()};
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    const auto* target = qobject_cast<QFileDevice*>(&device);
    if (!target)
        return false; // the current bytes of the file are where the changes go
    QFile currentFile(target->fileName());
    QByteArray currentBytes;
    if (currentFile.exists()) {
        if (!currentFile.open(QIODevice::ReadOnly))
            return false;
        currentBytes = currentFile.readAll();
    }
    std::string bytes = currentBytes.toStdString();
    const std::vector<FileKey> keys = readKeys(bytes);
    QHash<QString, const FileKey*> byKey;
    QHash<QString, std::string> sectionOfGroup; // the file's spelling of each group's section
    for (const FileKey& key : keys) {
        if (key.hidden)
            continue;
        byKey.insert(key.key.toLower(), &key);
        if (!key.group.isEmpty())
            sectionOfGroup.insert(key.group.toLower(), key.entry.section);
    }
    // QSettings keeps a key it read and the same key in another case that the program wrote as
    // two: of such spellings, the one that is not the file's own is the program's, and wins.
    QHash<QString, QSettings::SettingsMap::const_iterator> chosen;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString lower = it.key().toLower();
        const auto found = chosen.find(lower);
        if (found == chosen.end())
            chosen.insert(lower, it);
        else if (const FileKey* current = byKey.value(lower); current && found.value().key() == current->key)
            found.value() = it;
    }

    // Removed keys first, so that a key written anew finds no stale line of its name.
    std::vector<ini::Change> changes;
    QSet<QString> inMap;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        inMap.insert(it.key().toLower());
    for (const FileKey& key : keys) {
        if (!inMap.contains(key.key.toLower()))
            changes.push_back({key.entry.section, key.entry.key, std::nullopt, false});
    }

    QVariantList forIniFormat;
    std::vector<std::size_t> writtenByIniFormat; // the changes whose texts IniFormat makes
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (chosen.value(it.key().toLower()) != it)
            continue; // another spelling of the key is written
        const FileKey* current = byKey.value(it.key().toLower());
        if (current && current->value == it.value())
            continue;
        ini::Change change;
        if (current) {
            change.section = current->entry.section;
            change.key = current->entry.key;
        } else if (const qsizetype slash = it.key().indexOf(u'/'); slash > 0) {
            const QString group = it.key().left(slash);
            change.section = sectionOfGroup.value(group.toLower(), sectionFor(group));
            change.key = escapedName(it.key().mid(slash + 1));
        } else {
            change.key = escapedName(it.key());
        }
        if (std::optional<Stored> stored = storedByUs(it.value(), current)) {
            change.value = std::move(stored->text);
            change.asItStands = stored->asItStands;
        } else {
            forIniFormat.append(it.value());
            writtenByIniFormat.push_back(changes.size());
            change.value = std::string(); // the text IniFormat makes, below
            change.asItStands = true;
        }
        changes.push_back(std::move(change));
    }
    const auto iniFormatTexts = writeAsIniFormat(forIniFormat);
    if (!iniFormatTexts)
        return false;
    for (std::size_t i = 0; i < writtenByIniFormat.size(); ++i)
        changes[writtenByIniFormat[i]].value = (*iniFormatTexts)[i];
    // Nothing is written where a change cannot be made: QSettings reports AccessError and keeps the file.
    auto edited = ini::WithChanges(bytes, changes);
    if (!edited)
        return false;
    bytes = std::move(*edited);
    const qint64 size = static_cast<qint64>(bytes.size());
    return device.write(bytes.data(), size) == size;
}

} // namespace

QSettings::Format iniSettingsFormat()
{
    static const QSettings::Format format = [] {
        registerIniText();
        return QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni, Qt::CaseInsensitive);
    }();
    return format;
}

} // namespace Digbox
