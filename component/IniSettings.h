// SPDX-License-Identifier: MIT
#pragma once

// QSettings on top of our INI layer: the files read as our INI rules read them (and as the
// Windows profile-file functions do), and a write changes only the lines of what changed.

#include <Digbox/component/widgets_export.h>

#include <QtCore/QMetaType>
#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace Digbox {

/// A value of an INI file that reads two ways, as the format of iniSettingsFormat() gives it for
/// exactly two kinds of value: a decimal number written with "," ("1,5", "-2,75E3", as TINIFile_2
/// and people write them) and any other text that holds a ",". QSettings' own IniFormat reads
/// both as a list ("1,5" as "1" and "5"), our INI layer as one text; this keeps both readings, so
/// that value(key).toDouble() is 1.5 while value(key).toString() is "1,5" and
/// value(key).toStringList() is what IniFormat gives. Every other text reads as a plain QString.
///
/// Converts (QVariant::value, toString, toDouble...) to QString (the text as it stands),
/// QStringList (the items), double and float (the number, whatever the locale; a text that is no
/// comma number does not convert), int, uint, qlonglong and qulonglong (the number as QVariant
/// converts a double; no conversion for a text or a number out of range) and bool (false for a
/// number equal to 0, else as QVariant converts the text). Two compare equal when their texts do.
class DIGBOX_WIDGETS_EXPORT IniText {
public:
    /// The empty text, no items.
    IniText();
    /// The text as the file holds it (our layer's quotes and escapes undone), and the items that
    /// IniFormat reads from the same value.
    IniText(const QString& text, const QStringList& items);
    IniText(const IniText& other);
    IniText& operator=(const IniText& other);
    ~IniText();

    /// The text as it stands.
    QString text() const;
    /// The value as IniFormat reads it: a list split at its commas.
    QStringList items() const;
    /// Whether the text is a decimal number with "," as the separator: an optional sign, digits,
    /// ",", digits, an optional exponent ("E" or "e", an optional sign, digits), nothing else.
    bool isNumber() const;

    /// The number of a comma number, correctly rounded; 0 and *ok false for any other text.
    double toDouble(bool* ok = nullptr) const;
    /// toDouble as a float; *ok false also beyond the range of a float.
    float toFloat(bool* ok = nullptr) const;
    /// toDouble converted as QVariant converts a double; 0 and *ok false where that fails.
    int toInt(bool* ok = nullptr) const;
    /// As toInt.
    uint toUInt(bool* ok = nullptr) const;
    /// As toInt.
    qlonglong toLongLong(bool* ok = nullptr) const;
    /// As toInt.
    qulonglong toULongLong(bool* ok = nullptr) const;
    /// A comma number: whether it is not 0; any other text as QVariant converts a QString.
    bool toBool() const;

    /// Whether the texts are the same.
    bool operator==(const IniText& other) const;
    /// Whether the texts differ.
    bool operator!=(const IniText& other) const { return !(*this == other); }

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

/// The QSettings format "ini" whose reads and writes go through our INI layer, registered with
/// QSettings on the first call (from any thread) and the same on every call; use it as
/// QSettings(iniSettingsFormat(), QSettings::UserScope, organization, application) (the file
/// organization/application.ini in QSettings' folder for the scope) or as
/// QSettings(fileName, iniSettingsFormat()). Groups, arrays, childKeys, childGroups, remove and
/// sync behave as QSettings documents them. The format is registered as Qt::CaseInsensitive, as
/// the layer compares names without regard to ASCII case, and a write finds a key's line under any
/// case (keeping the file's spelling); the lookups of value() are QSettings' own, and Qt 6.4's
/// still match the case of the key there.
///
/// Reading: every file reads, as far as it is INI (a file that is not UTF-8 as code page 1251, one
/// with a UTF-16 mark as UTF-16); a line that is no key is skipped, never an error. Keys before the
/// first header and keys of [General] are the top-level keys; section S, key k is "S/k"; in names,
/// "\" reads as "/", [%General] as the group General, and %XX and %UXXXX as the characters they
/// stand for, so that a file written by QSettings::IniFormat reads as that format reads it. Values
/// are first read as the layer reads them (one pair of quotes stripped, "@lines:" undone), then:
/// a comma number or a text with a "," reads as IniText (see there); a value in IniFormat's typed
/// notation (@ByteArray(...), @Variant(...), @DateTime(...), @Rect(...), @Size(...), @Point(...),
/// @Invalid(), "@@" for a text that starts with "@") as IniFormat reads it; anything else as the
/// QString it is. A backslash is a character of the text, as in every file the layer reads: a text
/// that IniFormat wrote with escapes (line breaks, quotes, backslashes) reads with them.
///
/// Writing: QSettings hands over all keys; the file's current bytes are read again and only what
/// differs is changed: a changed value is replaced where it stands (its line's layout, the file's
/// encoding, line endings and quoting kept), a new key goes to its section (a new top-level key
/// before the first header, a new section at the end), a removed key's lines go, and with them
/// the header of a section left with nothing but blank lines. Comments, blank lines, the order of
/// sections and keys, lines that are no key and every value that did not change stay byte for
/// byte. A new name is spelled as IniFormat spells it (%XX for ASCII other than letters, digits,
/// "_", "-" and "."; "/" as "\"), but with its other characters as they are. A QString is written
/// as its text: a text with a line break in the layer's "@lines:" form, one with "," or ";" in
/// double quotes (so that IniFormat reads one text), one that starts with "@" as IniFormat writes
/// it. A bool is "true" or "false", an integer its decimal digits, a double or float the shortest
/// text that reads back exactly, with "," where the key held a comma number, else ".". Every other
/// value (QStringList, QByteArray, QRect, QDateTime, QColor, QVariantList...) is written exactly
/// as QSettings::IniFormat writes it, so that either format reads what the other wrote. A name or
/// value that the file cannot hold (a code page 1251 file and a character beyond it) fails the
/// whole write: the file stays as it was and QSettings::status() is AccessError (QSettings keeps
/// that status, also after a later write lands, until the object is made anew).
///
/// Guaranteed: no reader ever sees a half-written file, even when the writer is killed: QSettings
/// writes the new bytes to a new file beside the old one and renames it over the old one (keep
/// QSettings::isAtomicSyncRequired() true, its default: otherwise, in a folder that takes no new
/// file, QSettings rewrites the file in place). The rename keeps the file's permission bits.
/// Writers that use QSettings are serialised by QSettings' lock file beside the file, so no
/// update of one is lost by another. Not guaranteed: a file owned by another user becomes the
/// writer's; hard links to the file are broken (the name gets the new file); a write through
/// TIniFile at the very same moment is not serialised with QSettings' lock, so one of the two
/// updates may be lost (never torn).
DIGBOX_WIDGETS_EXPORT QSettings::Format iniSettingsFormat();

} // namespace Digbox

Q_DECLARE_METATYPE(Digbox::IniText)
