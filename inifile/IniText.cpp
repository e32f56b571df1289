// SPDX-License-Identifier: MIT
#include "inifile/IniText.h"

#include "runtime/encoding.h"

#include <bit>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace Digbox {

namespace ini {

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";
constexpr std::string_view utf16LittleEndianBom = "\xFF\xFE";
constexpr std::string_view utf16BigEndianBom = "\xFE\xFF";
constexpr std::string_view linesPrefix = "@lines:";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name or value: ended by a NUL, trimmed of the blanks at both ends of what is left.
std::string_view field(std::string_view s)
{
    return trim(s.substr(0, s.find('\0')));
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

struct Line {
    enum class Kind { Blank, Comment, Header, Key, Other };
    std::size_t begin = 0;      // first byte of the line
    std::size_t end = 0;        // end of its content, before the line ending
    std::size_t next = 0;       // first byte after the line ending
    Kind kind = Kind::Other;
    std::string_view name;      // header name or key, trimmed, cut at a NUL
    std::string_view value;     // stored value, trimmed, cut at a NUL, quotes not yet stripped
    std::size_t valueBegin = 0; // where the stored value starts, after "=" and blanks
};

// The first CR or LF from p on, or end: eight bytes at a time, as most lines are short.
const char* findLineEnd(const char* p, const char* end)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    while (end - p >= 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, p, 8);
        // The lowest flagged byte is exact; flags above it may be false, and are not looked at.
        const std::uint64_t hits = zeroBytes(eight ^ (ones * '\n')) | zeroBytes(eight ^ (ones * '\r'));
        if (hits != 0)
            return p + (std::countr_zero(hits) >> 3);
        p += 8;
    }
    while (p != end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

// Walks the lines of a text.
class Lines {
public:
    // afterMark skips a byte-order mark at the start: a file's text; without it, a part of one.
    explicit Lines(std::string_view text, bool afterMark = true)
        : m_text(text)
        , m_pos(afterMark && text.starts_with(bom) ? bom.size() : 0)
    {
    }

    // Reads the next line. Without full, only a header is told apart from the rest (all of which
    // come out as Other): what a walk needs outside the section it looks for.
    bool next(Line& line, bool full = true)
    {
        if (m_pos >= m_text.size())
            return false;
        const char* const data = m_text.data();
        const std::size_t end = static_cast<std::size_t>(findLineEnd(data + m_pos, data + m_text.size()) - data);
        line.begin = m_pos;
        line.end = end;
        if (end == m_text.size())
            line.next = end;
        else if (m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n')
            line.next = end + 2;
        else
            line.next = end + 1;
        m_pos = line.next;
        if (full)
            classify(line);
        else
            classifyHeader(line);
        return true;
    }

    // The line ending the text uses first; CR LF when it has none.
    std::string_view lineEnding() const
    {
        const std::size_t start = m_text.starts_with(bom) ? bom.size() : 0;
        const std::size_t end = m_text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            return "\r\n";
        if (m_text[end] == '\n')
            return "\n";
        return end + 1 < m_text.size() && m_text[end + 1] == '\n' ? "\r\n" : "\r";
    }

private:
    void classifyHeader(Line& line) const
    {
        std::size_t first = line.begin;
        while (first < line.end && isBlank(m_text[first]))
            ++first;
        line.kind = Line::Kind::Other;
        if (first == line.end || m_text[first] != '[')
            return;
        const std::string_view rest = m_text.substr(first, line.end - first);
        const std::size_t close = rest.rfind(']');
        if (close == std::string_view::npos)
            return;
        line.kind = Line::Kind::Header;
        line.name = field(rest.substr(1, close - 1));
    }

    void classify(Line& line) const
    {
        const std::string_view raw = m_text.substr(line.begin, line.end - line.begin);
        const std::string_view content = trim(raw);
        line.name = {};
        line.value = {};
        if (content.empty()) {
            line.kind = Line::Kind::Blank;
        } else if (content.front() == ';') {
            line.kind = Line::Kind::Comment;
        } else if (content.front() == '[' && content.find(']') != std::string_view::npos) {
            line.kind = Line::Kind::Header;
            const std::size_t close = content.rfind(']');
            line.name = field(content.substr(1, close - 1));
        } else if (const std::size_t eq = raw.find('='); eq != std::string_view::npos) {
            line.kind = Line::Kind::Key;
            line.name = field(raw.substr(0, eq));
            std::size_t valueBegin = eq + 1;
            while (valueBegin < raw.size() && isBlank(raw[valueBegin]))
                ++valueBegin;
            line.valueBegin = line.begin + valueBegin;
            line.value = field(raw.substr(valueBegin));
        } else {
            line.kind = Line::Kind::Other;
        }
    }

    std::string_view m_text;
    std::size_t m_pos;
};

// Our UTF-8 text in the file's encoding; nothing when it is not UTF-8 at all (a stray byte would
// turn a UTF-8 file into one read as code page 1251) or code page 1251 lacks a character of it.
std::optional<std::string> toFile(std::string_view utf8, Encoding encoding)
{
    if (encoding == Encoding::Cp1251)
        return Utf8ToCp1251(utf8);
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    return std::string(utf8);
}

std::string fromFile(std::string_view bytes, Encoding encoding)
{
    return encoding == Encoding::Cp1251 ? Cp1251ToUtf8(bytes) : std::string(bytes);
}

std::string unescape(std::string_view escaped)
{
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '\\' || i + 1 == escaped.size()) {
            out += c;
            continue;
        }
        switch (escaped[i + 1]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        default: out += c; continue; // not an escape: the backslash stands for itself
        }
        ++i;
    }
    return out;
}

// What a reader returns for a stored value: one pair of quotes stripped, then our escapes undone.
std::string decodeValue(std::string_view stored, Encoding encoding)
{
    if (stored.size() >= 2 && isQuote(stored.front()) && stored.back() == stored.front())
        stored = stored.substr(1, stored.size() - 2);
    std::string value = fromFile(stored, encoding);
    if (value.starts_with(linesPrefix))
        return unescape(std::string_view(value).substr(linesPrefix.size()));
    return value;
}

// How a value is stored so that it reads back as it was written.
std::string encodeValue(std::string_view value)
{
    std::string stored;
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos || value.starts_with(linesPrefix)) {
        stored = linesPrefix;
        for (char c : value) {
            switch (c) {
            case '\n': stored += "\\n"; break;
            case '\r': stored += "\\r"; break;
            case '\0': stored += "\\0"; break;
            case '\\': stored += "\\\\"; break;
            default: stored += c;
            }
        }
    } else {
        stored = value;
    }
    // Reading trims blanks and strips a pair of quotes: a pair of our own keeps the ends as they are.
    if (!stored.empty() && (isBlank(stored.front()) || isQuote(stored.front()) || isBlank(stored.back()) ||
                            isQuote(stored.back())))
        stored = '"' + stored + '"';
    return stored;
}

// The lookup name as the file spells it: trimmed, in the file's encoding.
std::optional<std::string> queryName(std::string_view name, Encoding encoding)
{
    return toFile(trim(name), encoding);
}

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16LittleEndian || encoding == Encoding::Utf16BigEndian;
}

ByteOrder byteOrderOf(Encoding encoding)
{
    return encoding == Encoding::Utf16LittleEndian ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
}

// A UTF-16 file's text as UTF-8, without its byte-order mark.
Utf16Text fromUtf16(std::string_view bytes, Encoding encoding)
{
    return Utf16ToUtf8(bytes.substr(2), byteOrderOf(encoding));
}

// A header without a name ("[]", "[ ]") opens a section that no name finds and no list shows.
bool isNamed(const Line& line)
{
    return !line.name.empty();
}

} // namespace

Encoding DetectEncoding(std::string_view bytes)
{
    if (bytes.starts_with(bom))
        return Encoding::Utf8WithBom;
    if (bytes.starts_with(utf16LittleEndianBom))
        return Encoding::Utf16LittleEndian;
    if (bytes.starts_with(utf16BigEndianBom))
        return Encoding::Utf16BigEndian;
    return IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp1251;
}

std::optional<std::string> FindValue(std::string_view bytes, std::string_view section, std::string_view key)
{
    const Encoding encoding = DetectEncoding(bytes);
    if (isUtf16(encoding))
        return FindValue(fromUtf16(bytes, encoding).text, section, key);
    const auto sectionName = queryName(section, encoding);
    const auto keyName = queryName(key, encoding);
    if (!sectionName || !keyName)
        return std::nullopt; // no name in the file can be spelled so

    // Keys before the first header form a nameless section, found by the empty name.
    bool inTarget = sectionName->empty();
    bool targetSeen = false;
    Lines lines(bytes);
    Line line;
    while (lines.next(line, inTarget)) {
        if (line.kind == Line::Kind::Header) {
            if (inTarget && targetSeen)
                return std::nullopt; // the first section of that name had no such key
            inTarget = isNamed(line) && sameName(line.name, *sectionName);
            targetSeen = targetSeen || inTarget;
        } else if (line.kind == Line::Kind::Key && inTarget) {
            targetSeen = true;
            if (sameName(line.name, *keyName))
                return decodeValue(line.value, encoding);
        }
    }
    return std::nullopt;
}

std::vector<std::string> SectionNames(std::string_view bytes)
{
    const Encoding encoding = DetectEncoding(bytes);
    if (isUtf16(encoding))
        return SectionNames(fromUtf16(bytes, encoding).text);
    std::vector<std::string> names;
    Lines lines(bytes);
    Line line;
    while (lines.next(line, false)) {
        if (line.kind == Line::Kind::Header && isNamed(line))
            names.push_back(fromFile(line.name, encoding));
    }
    return names;
}

namespace {

std::string lowerAsciiName(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    return lower;
}

} // namespace

std::vector<Entry> Entries(std::string_view bytes)
{
    const Encoding encoding = DetectEncoding(bytes);
    if (isUtf16(encoding))
        return Entries(fromUtf16(bytes, encoding).text);
    std::vector<Entry> entries;
    // Names as lookups compare them, so that the first of each name wins as it does there.
    std::unordered_set<std::string> sectionsSeen;
    std::unordered_set<std::string> keysSeen;
    bool visible = true; // the nameless section, before the first header
    std::string section;
    Lines lines(bytes);
    Line line;
    while (lines.next(line)) {
        if (line.kind == Line::Kind::Header) {
            keysSeen.clear();
            visible = isNamed(line) && sectionsSeen.insert(lowerAsciiName(line.name)).second;
            section = fromFile(line.name, encoding);
        } else if (line.kind == Line::Kind::Key && visible && keysSeen.insert(lowerAsciiName(line.name)).second) {
            entries.push_back(Entry{section, fromFile(line.name, encoding), decodeValue(line.value, encoding),
                                    fromFile(line.value, encoding)});
        }
    }
    return entries;
}

std::string CheckSectionName(std::string_view section)
{
    if (section.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "a section name cannot hold a line break or a NUL character";
    return {};
}

std::string CheckKeyName(std::string_view key)
{
    if (key.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "a key name cannot hold a line break or a NUL character";
    if (key.find('=') != std::string_view::npos)
        return "a key name cannot hold \"=\"";
    const std::string_view trimmed = trim(key);
    if (trimmed.starts_with(';') || trimmed.starts_with('['))
        return "a key name cannot start with \";\" or \"[\"";
    return {};
}

namespace {

// How the value handed to a write is to be stored: as text that reading gives back exactly, or as
// the very characters the line is to hold.
enum class Form { Text, Stored };

// A write's texts in the file's encoding: the stored value, the names as written and as looked
// up, and the key's line.
struct WriteTexts {
    std::string stored;
    std::string sectionText;
    std::string sectionName;
    std::string keyName;
    std::string keyLine;
};

std::optional<WriteTexts> writeTexts(std::string_view section, std::string_view key, std::string_view value,
                                     Form form, Encoding encoding)
{
    auto stored = toFile(form == Form::Text ? encodeValue(value) : std::string(value), encoding);
    auto sectionText = toFile(section, encoding);
    const auto keyText = toFile(key, encoding);
    auto sectionName = queryName(section, encoding);
    auto keyName = queryName(key, encoding);
    if (!stored || !sectionText || !keyText || !sectionName || !keyName)
        return std::nullopt;
    // A key that starts with the bytes of a byte-order mark would, on the file's first line, be
    // taken for the mark; a blank before it, which reading trims, keeps it a key.
    const bool startsLikeAMark =
        keyText->starts_with(bom) || keyText->starts_with(utf16LittleEndianBom) || keyText->starts_with(utf16BigEndianBom);
    std::string keyLine = (startsLikeAMark ? " " : "") + *keyText + "=" + *stored;
    return WriteTexts{std::move(*stored), std::move(*sectionText), std::move(*sectionName), std::move(*keyName),
                      std::move(keyLine)};
}

// The value a key's line holds, to compare with one to be written in the form given.
std::string currentValue(std::string_view stored, Form form, Encoding encoding)
{
    return form == Form::Text ? decodeValue(stored, encoding) : fromFile(stored, encoding);
}

std::optional<Edit> planEdit(std::string_view bytes, Encoding encoding, std::string_view section, std::string_view key,
                             std::string_view value, Form form)
{
    const auto texts = writeTexts(section, key, value, form, encoding);
    if (!texts)
        return std::nullopt;
    const std::string& stored = texts->stored;
    const std::string& keyLine = texts->keyLine;

    // Keys before the first header form the nameless section, which every file has, if empty.
    const bool nameless = texts->sectionName.empty();
    if (bytes.empty() || bytes == bom) {
        std::string text;
        if (!nameless)
            text.append("[").append(texts->sectionText).append("]\r\n");
        text.append(keyLine).append("\r\n");
        return Edit{bytes.size(), 0, std::move(text)};
    }

    Lines lines(bytes);
    const std::string_view eol = lines.lineEnding();
    bool inTarget = nameless;
    bool targetSeen = nameless;
    std::optional<std::size_t> insertAfter; // end of the target section's last non-blank line
    if (nameless)
        insertAfter = bytes.starts_with(bom) ? bom.size() : 0;
    bool insertAfterHasEol = true;
    Line line;
    while (lines.next(line, inTarget)) {
        if (line.kind == Line::Kind::Header) {
            if (inTarget && targetSeen)
                break;
            inTarget = isNamed(line) && sameName(line.name, texts->sectionName);
            targetSeen = targetSeen || inTarget;
        } else if (line.kind == Line::Kind::Key && inTarget) {
            targetSeen = true;
            if (sameName(line.name, texts->keyName)) {
                if (currentValue(line.value, form, encoding) == value)
                    return Edit{}; // already there: the file stays as it is
                return Edit{line.valueBegin, line.end - line.valueBegin, stored};
            }
        }
        if (inTarget && line.kind != Line::Kind::Blank) {
            insertAfter = line.next;
            insertAfterHasEol = line.next != line.end;
        }
    }

    if (targetSeen && insertAfter) {
        if (!insertAfterHasEol)
            return Edit{*insertAfter, 0, std::string(eol) + keyLine};
        return Edit{*insertAfter, 0, keyLine + std::string(eol)};
    }
    const bool lastLineEnded = bytes.back() == '\n' || bytes.back() == '\r';
    std::string appended(lastLineEnded ? std::string_view() : eol);
    appended.append("[").append(texts->sectionText).append("]").append(eol).append(keyLine).append(eol);
    return Edit{bytes.size(), 0, std::move(appended)};
}

bool hasNonAscii(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A code page 1251 file is one that is not UTF-8. Should an edit take away its last bytes that
// are not, what is left would read as UTF-8 and every other name or value with letters would
// change its meaning; the whole file then goes over to UTF-8, each text as it read.
std::optional<std::string> legacyTurnedUtf8(Encoding encoding, std::string_view after)
{
    if (encoding == Encoding::Cp1251 && IsValidUtf8(after) && hasNonAscii(after))
        return Cp1251ToUtf8(after);
    return std::nullopt;
}

std::optional<std::string> withValue(std::string_view bytes, std::string_view section, std::string_view key,
                                     std::string_view value, Form form);

std::optional<Edit> planWrite(std::string_view bytes, std::string_view section, std::string_view key,
                              std::string_view value, Form form)
{
    const Encoding encoding = bytes.empty() ? Encoding::Utf8 : DetectEncoding(bytes);
    if (isUtf16(encoding)) {
        // The edit is made on the text; the file stays UTF-16 with its mark, every other
        // character as it was. A file that is not UTF-16 throughout could not be kept so.
        const Utf16Text text = fromUtf16(bytes, encoding);
        const auto edited = text.exact ? withValue(text.text, section, key, value, form) : std::nullopt;
        if (!edited)
            return std::nullopt;
        if (*edited == text.text)
            return Edit{};
        std::string utf16(bytes.substr(0, 2)); // the mark
        utf16.append(*Utf8ToUtf16(*edited, byteOrderOf(encoding)));
        return Edit{0, bytes.size(), std::move(utf16)};
    }
    auto edit = planEdit(bytes, encoding, section, key, value, form);
    if (!edit || encoding != Encoding::Cp1251 || edit->changesNothing())
        return edit;
    std::string after(bytes.substr(0, edit->at));
    after.append(edit->insert).append(bytes.substr(edit->at + edit->erase));
    if (auto utf8 = legacyTurnedUtf8(encoding, after))
        return Edit{0, bytes.size(), std::move(*utf8)};
    return edit;
}

std::optional<std::string> withValue(std::string_view bytes, std::string_view section, std::string_view key,
                                     std::string_view value, Form form)
{
    const auto edit = planWrite(bytes, section, key, value, form);
    if (!edit)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() + edit->insert.size());
    out.append(bytes.substr(0, edit->at)).append(edit->insert).append(bytes.substr(edit->at + edit->erase));
    return out;
}

} // namespace

std::optional<Edit> PlanWrite(std::string_view bytes, std::string_view section, std::string_view key,
                              std::string_view value)
{
    return planWrite(bytes, section, key, value, Form::Text);
}

std::string WhyNotWritable(std::string_view bytes, std::string_view section, std::string_view key,
                           std::string_view value)
{
    if (!IsValidUtf8(section) || !IsValidUtf8(key) || !IsValidUtf8(value))
        return "the text is not valid UTF-8";
    switch (DetectEncoding(bytes)) {
    case Encoding::Cp1251:
        return "the file is in code page 1251, which has no character for part of the text";
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        return "the file is not valid UTF-16";
    default:
        return "the text cannot be stored in the file";
    }
}

std::optional<std::string> WithValue(std::string_view bytes, std::string_view section, std::string_view key,
                                     std::string_view value)
{
    return withValue(bytes, section, key, value, Form::Text);
}

namespace {

// Whether a stored value reads back as it stands: no line break or NUL, no blanks at its ends.
bool readsAsItStands(std::string_view stored)
{
    return stored.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos && trim(stored) == stored;
}

} // namespace

std::optional<std::string> WithStoredValue(std::string_view bytes, std::string_view section, std::string_view key,
                                           std::string_view stored)
{
    if (!readsAsItStands(stored))
        return std::nullopt;
    return withValue(bytes, section, key, stored, Form::Stored);
}

std::optional<std::string> WithoutKey(std::string_view bytes, std::string_view section, std::string_view key)
{
    const Encoding encoding = DetectEncoding(bytes);
    if (isUtf16(encoding)) {
        const Utf16Text text = fromUtf16(bytes, encoding);
        const auto edited = text.exact ? WithoutKey(text.text, section, key) : std::nullopt;
        if (!edited)
            return std::nullopt;
        if (*edited == text.text)
            return std::string(bytes);
        return std::string(bytes.substr(0, 2)).append(*Utf8ToUtf16(*edited, byteOrderOf(encoding)));
    }
    const auto sectionName = queryName(section, encoding);
    const auto keyName = queryName(key, encoding);
    if (!sectionName || !keyName)
        return std::string(bytes); // no name in the file is spelled so

    const bool nameless = sectionName->empty();
    bool inTarget = nameless;
    bool targetSeen = nameless;
    bool targetEnded = false;
    bool keepsHeader = nameless; // the nameless section has none to drop
    std::size_t headerBegin = 0;
    std::size_t targetEnd = bytes.size();
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    Lines lines(bytes);
    Line line;
    while (lines.next(line, inTarget)) {
        if (line.kind == Line::Kind::Header) {
            const bool named = isNamed(line) && sameName(line.name, *sectionName);
            if (targetEnded || (inTarget && targetSeen)) {
                if (!targetEnded)
                    targetEnd = line.begin;
                targetEnded = true;
                inTarget = false;
                keepsHeader = keepsHeader || named; // a later one of the name would come to light
                continue;
            }
            inTarget = named;
            targetSeen = targetSeen || named;
            headerBegin = line.begin;
        } else if (inTarget && line.kind == Line::Kind::Key && sameName(line.name, *keyName)) {
            cuts.emplace_back(line.begin, line.next);
        } else if (inTarget && line.kind != Line::Kind::Blank) {
            keepsHeader = true;
        }
    }
    if (cuts.empty())
        return std::string(bytes);
    if (!keepsHeader)
        cuts.assign(1, {headerBegin, targetEnd});
    std::string out;
    out.reserve(bytes.size());
    std::size_t from = 0;
    for (const auto& [begin, end] : cuts) {
        out.append(bytes.substr(from, begin - from));
        from = end;
    }
    out.append(bytes.substr(from));
    if (auto utf8 = legacyTurnedUtf8(encoding, out))
        return utf8;
    return out;
}

namespace {

std::optional<std::string> withChange(std::string_view bytes, const Change& change)
{
    if (!change.value)
        return WithoutKey(bytes, change.section, change.key);
    return change.asItStands ? WithStoredValue(bytes, change.section, change.key, *change.value)
                             : WithValue(bytes, change.section, change.key, *change.value);
}

// One line as a section of a batch holds it: its text, which points into the file's bytes or into
// the section's own texts for a line that a change made, what it is, and whether a line ending
// follows it. Names and values are read from the text again where needed: a section may hold a
// million lines.
struct BatchLine {
    std::string_view text;
    int previous = -1;
    int next = -1;
    Line::Kind kind = Line::Kind::Blank;
    bool ended = true;
    bool gone = false;
};

// The text read as one line of the file, its views pointing into text.
Line readLine(std::string_view text)
{
    Line line;
    if (Lines lines(text, false); !lines.next(line))
        line.kind = Line::Kind::Blank;
    return line;
}

BatchLine batchLine(std::string_view text, bool ended)
{
    return BatchLine{text, -1, -1, readLine(text).kind, ended, false};
}

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names as they compare: without regard to ASCII case.
struct NameHash {
    std::size_t operator()(std::string_view name) const
    {
        std::size_t hash = 14695981039346656037ull;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ull;
        return hash;
    }
};

struct SameName {
    bool operator()(std::string_view a, std::string_view b) const { return sameName(a, b); }
};

// A section of a batch, from its header (none for the nameless one) to the next: its bytes as the
// file held them until a change reaches it, then its lines, linked in file order. Lines that are
// not blank stand in the order of their indices: a new one goes after the last of them.
struct BatchSection {
    std::string_view original;
    bool named = false;
    std::string name; // as names compare
    bool gone = false;
    bool parsed = false;
    std::vector<BatchLine> lines;
    std::deque<std::string> texts; // of the lines that changes made; a deque keeps them in place
    int head = -1;
    int tail = -1;
    std::size_t others = 0;  // lines that are neither blank nor the header
    std::size_t endings = 0; // lines followed by a line ending
    std::optional<int> lastFilled; // the last line that is not blank, -1 for none; nothing until asked
    // The key lines by name, once the section has been looked up often enough to pay for it;
    // until then a lookup walks the lines.
    std::unordered_multimap<std::string_view, int, NameHash, SameName> keys;
    bool indexed = false;
    int lookups = 0;

    void parse()
    {
        if (parsed)
            return;
        parsed = true;
        endings = 0;
        lines.reserve(static_cast<std::size_t>(std::count(original.begin(), original.end(), '\n')) + 2);
        Lines walk(original, false);
        Line line;
        while (walk.next(line))
            insertAfter(tail, batchLine(original.substr(line.begin, line.end - line.begin), line.next != line.end));
    }

    std::string_view own(std::string text) { return texts.emplace_back(std::move(text)); }

    BatchLine& at(int index) { return lines[static_cast<std::size_t>(index)]; }

    static bool isOther(const BatchLine& line)
    {
        return line.kind != Line::Kind::Blank && line.kind != Line::Kind::Header;
    }

    // Links the line in after the line at, or first where at is -1; returns where it went.
    int insertAfter(int after, BatchLine line)
    {
        const int index = static_cast<int>(lines.size());
        line.previous = after;
        line.next = after == -1 ? head : at(after).next;
        (line.next == -1 ? tail : at(line.next).previous) = index;
        (after == -1 ? head : at(after).next) = index;
        if (indexed && line.kind == Line::Kind::Key)
            keys.emplace(readLine(line.text).name, index);
        others += isOther(line) ? 1u : 0u;
        endings += line.ended ? 1u : 0u;
        lines.push_back(line);
        return index;
    }

    void remove(int index)
    {
        BatchLine& line = at(index);
        (line.previous == -1 ? head : at(line.previous).next) = line.next;
        (line.next == -1 ? tail : at(line.next).previous) = line.previous;
        line.gone = true;
        others -= isOther(line) ? 1u : 0u;
        endings -= line.ended ? 1u : 0u;
        if (lastFilled == index)
            lastFilled = filledFrom(line.previous);
    }

    // Gives the line a line ending (the file's last line, before a line goes after it).
    void end(int index)
    {
        endings += at(index).ended ? 0u : 1u;
        at(index).ended = true;
    }

    // The key lines of the name, in file order.
    std::vector<int> keyLines(std::string_view keyName)
    {
        if (!indexed && ++lookups > 16) {
            indexed = true;
            keys.reserve(lines.size());
            for (int line = head; line != -1; line = at(line).next) {
                if (at(line).kind == Line::Kind::Key)
                    keys.emplace(readLine(at(line).text).name, line);
            }
        }
        std::vector<int> found;
        if (indexed) {
            const auto [first, last] = keys.equal_range(keyName);
            for (auto it = first; it != last; ++it)
                found.push_back(it->second);
            std::sort(found.begin(), found.end());
            return found;
        }
        for (int line = head; line != -1; line = at(line).next) {
            if (at(line).kind == Line::Kind::Key && sameName(readLine(at(line).text).name, keyName))
                found.push_back(line);
        }
        return found;
    }

    // Removes the key lines of the name; whether there were any.
    bool removeKeys(std::string_view keyName)
    {
        const std::vector<int> found = keyLines(keyName);
        for (const int line : found)
            remove(line);
        if (indexed)
            keys.erase(keyName);
        return !found.empty();
    }

    // The last line that is not blank, from the line given back.
    int filledFrom(int line)
    {
        while (line != -1 && at(line).kind == Line::Kind::Blank)
            line = at(line).previous;
        return line;
    }

    int lastNotBlank()
    {
        if (!lastFilled)
            lastFilled = filledFrom(tail);
        return *lastFilled;
    }
};

// A UTF-8 text cut into its sections, each edited as the single edits edit the whole text.
class Batch {
public:
    enum class Outcome { Done, Failed, Alone };

    // Nothing for a text whose edits can change more than a section: an empty one, which a write
    // makes anew; one that is not UTF-8 (code page 1251 may turn into UTF-8); one of mixed line
    // endings, whose first ending, which new lines take, an edit may remove; and one without a
    // mark with a line that starts like one, which would become the mark should the lines before
    // it go.
    static std::optional<Batch> of(std::string_view text)
    {
        const Encoding encoding = DetectEncoding(text);
        if ((encoding != Encoding::Utf8 && encoding != Encoding::Utf8WithBom) || text.empty() || text == bom)
            return std::nullopt;
        Batch batch;
        Lines lines(text);
        batch.m_mark = text.substr(0, encoding == Encoding::Utf8WithBom ? bom.size() : 0);
        batch.m_eol = lines.lineEnding();
        std::size_t start = batch.m_mark.size();
        batch.m_sections.emplace_back();
        Line line;
        while (lines.next(line, false)) {
            if (line.next != line.end && text.substr(line.end, line.next - line.end) != batch.m_eol)
                return std::nullopt;
            if (batch.m_mark.empty() && text.substr(line.begin).starts_with(bom))
                return std::nullopt;
            const bool ended = line.next != line.end;
            batch.m_endings += ended ? 1 : 0;
            if (line.kind != Line::Kind::Header) {
                batch.m_sections.back().endings += ended ? 1 : 0;
                continue;
            }
            batch.m_sections.back().original = text.substr(start, line.begin - start);
            start = line.begin;
            BatchSection& section = batch.m_sections.emplace_back();
            section.named = isNamed(line);
            section.name = lowerAsciiName(line.name);
            section.endings = ended ? 1 : 0;
            if (section.named)
                batch.addNamed(section.name);
        }
        batch.m_sections.back().original = text.substr(start);
        return batch;
    }

    // Makes the change; Alone where it is one for the single edit to make on the whole text (the
    // batch then unchanged).
    Outcome apply(const Change& change)
    {
        if (!change.value)
            return remove(change.section, change.key);
        if (change.asItStands && !readsAsItStands(*change.value))
            return Outcome::Failed;
        const Form form = change.asItStands ? Form::Stored : Form::Text;
        auto texts = writeTexts(change.section, change.key, *change.value, form, Encoding::Utf8);
        if (!texts)
            return Outcome::Failed;
        // Names that are no names (a line break in them, a key that does not read as one) are
        // for the single edits to write as they may.
        if (holdsLineBreak(texts->keyLine) || holdsLineBreak(texts->sectionText) ||
            batchLine(texts->keyLine, true).kind != Line::Kind::Key)
            return Outcome::Alone;
        // A text without a line ending takes CR LF for its new lines, as a new file does.
        const bool endsLines = m_endings != 0;
        BatchSection* section = find(texts->sectionName);
        if (!section)
            return endsLines ? appendSection(*texts) : Outcome::Alone;
        section->parse();
        if (const std::vector<int> found = section->keyLines(texts->keyName); !found.empty()) {
            BatchLine& line = section->at(found.front());
            const Line current = readLine(line.text);
            if (currentValue(current.value, form, Encoding::Utf8) == *change.value)
                return Outcome::Done;
            std::string text(line.text.substr(0, current.valueBegin));
            text.append(texts->stored);
            const Line changed = readLine(text);
            if (changed.kind != Line::Kind::Key || changed.name != current.name)
                return Outcome::Alone;
            line.text = section->own(std::move(text));
            return Outcome::Done;
        }
        if (!endsLines)
            return Outcome::Alone;
        const std::size_t endings = section->endings;
        const int after = section->lastNotBlank();
        const bool last = after != -1 && !section->at(after).ended; // the file's last line
        if (last)
            section->end(after);
        section->lastFilled =
            section->insertAfter(after, batchLine(section->own(std::move(texts->keyLine)), !last));
        m_endings += section->endings - endings;
        return Outcome::Done;
    }

    std::string text() const
    {
        std::string out(m_mark);
        for (const BatchSection& section : m_sections) {
            if (section.gone)
                continue;
            if (!section.parsed) {
                out.append(section.original);
                continue;
            }
            for (int at = section.head; at != -1; at = section.lines[static_cast<std::size_t>(at)].next) {
                const BatchLine& line = section.lines[static_cast<std::size_t>(at)];
                out.append(line.text);
                if (line.ended)
                    out.append(m_eol);
            }
        }
        return out;
    }

private:
    // The section that a write or removal finds: the nameless one, or the first of the name.
    BatchSection* find(std::string_view name)
    {
        if (name.empty())
            return &m_sections.front();
        const auto found = m_named.find(lowerAsciiName(name));
        return found == m_named.end() || found->second.empty() ? nullptr : &m_sections[found->second.front()];
    }

    Outcome remove(std::string_view sectionText, std::string_view keyText)
    {
        const auto sectionName = queryName(sectionText, Encoding::Utf8);
        const auto keyName = queryName(keyText, Encoding::Utf8);
        BatchSection* section = sectionName && keyName ? find(*sectionName) : nullptr;
        if (!section)
            return Outcome::Done;
        section->parse();
        const std::size_t endings = section->endings;
        const bool cut = section->removeKeys(*keyName);
        m_endings -= endings - section->endings;
        // A section left with blank lines alone goes with its header, unless a later one of its
        // name would come to light.
        if (cut && !sectionName->empty() && section->others == 0) {
            std::vector<std::size_t>& named = m_named.find(section->name)->second;
            if (named.size() == 1) {
                section->gone = true;
                m_endings -= section->endings;
                named.clear();
            }
        }
        return Outcome::Done;
    }

    // The last line of the text, or nothing where the text is empty but for the mark. Sections
    // that went from the end go for good: no name leads to them any more.
    std::optional<std::pair<BatchSection*, int>> lastLine()
    {
        while (m_sections.size() > 1 && m_sections.back().gone)
            m_sections.pop_back();
        for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
            if (section->gone)
                continue;
            section->parse();
            if (section->tail != -1)
                return std::pair{&*section, section->tail};
        }
        return std::nullopt;
    }

    Outcome appendSection(WriteTexts& texts)
    {
        std::string headerText = "[" + texts.sectionText + "]";
        const Line header = readLine(headerText);
        if (header.kind != Line::Kind::Header || !sameName(header.name, texts.sectionName))
            return Outcome::Alone;
        const auto last = lastLine();
        if (!last)
            return Outcome::Alone;
        const std::size_t endings = last->first->endings;
        last->first->end(last->second);
        m_endings += last->first->endings - endings;
        BatchSection& section = m_sections.emplace_back();
        section.parsed = true;
        section.named = true;
        section.name = lowerAsciiName(texts.sectionName);
        section.insertAfter(-1, batchLine(section.own(std::move(headerText)), true));
        section.insertAfter(section.tail, batchLine(section.own(std::move(texts.keyLine)), true));
        m_endings += section.endings;
        addNamed(section.name);
        return Outcome::Done;
    }

    // Adds the last section to the sections of its name.
    void addNamed(const std::string& name)
    {
        auto found = m_named.find(name);
        if (found == m_named.end())
            found = m_named.emplace(name, std::vector<std::size_t>()).first;
        found->second.push_back(m_sections.size() - 1);
    }

    std::string_view m_mark;
    std::string m_eol;
    std::size_t m_endings = 0; // the text's line endings
    std::deque<BatchSection> m_sections;
    std::unordered_map<std::string, std::vector<std::size_t>> m_named; // the sections of each name, in file order
};

} // namespace

std::optional<std::string> WithChanges(std::string_view bytes, const std::vector<Change>& changes)
{
    const Encoding encoding = DetectEncoding(bytes);
    if (isUtf16(encoding) && !changes.empty()) {
        const Utf16Text text = fromUtf16(bytes, encoding);
        const auto edited = text.exact ? WithChanges(text.text, changes) : std::nullopt;
        if (!edited)
            return std::nullopt;
        if (*edited == text.text)
            return std::string(bytes);
        return std::string(bytes.substr(0, 2)).append(*Utf8ToUtf16(*edited, byteOrderOf(encoding)));
    }
    if (changes.size() == 1)
        return withChange(bytes, changes.front());
    std::string text(bytes);
    std::size_t next = 0;
    while (next < changes.size()) {
        std::optional<Batch> batch = Batch::of(text);
        while (batch && next < changes.size()) {
            const Batch::Outcome outcome = batch->apply(changes[next]);
            if (outcome == Batch::Outcome::Failed)
                return std::nullopt;
            if (outcome == Batch::Outcome::Alone)
                break;
            ++next;
        }
        if (batch)
            text = batch->text();
        if (next < changes.size()) {
            auto edited = withChange(text, changes[next++]);
            if (!edited)
                return std::nullopt;
            text = std::move(*edited);
        }
    }
    return text;
}

} // namespace ini

} // namespace Digbox
