// SPDX-License-Identifier: MIT
#include <Digbox/inifile/IniFiles.h>

#include "inifile/IniText.h"
#include "inifile/SafeFile.h"

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

namespace Digbox {

namespace {

// Implements typed INI access over two string operations, then those operations on a disk file.
// Integer, bool and float calls convert text and go through the virtual ReadString and
// WriteString, so a subclass that overrides these changes the typed calls too. TIniFile keeps no
// file content between calls: reads load the bytes and search them, while writes hand
// safefile::Update a callback that works out the new content from the current bytes. Names are
// checked before that update starts.
void checkNames(const std::string& fileName, std::string_view section, std::string_view key)
{
    if (const std::string why = ini::CheckSectionName(section); !why.empty())
        ThrowIniWriteError(fileName, why);
    if (const std::string why = ini::CheckKeyName(key); !why.empty())
        ThrowIniWriteError(fileName, why);
}

} // namespace

struct TCustomIniFile::Private {
    std::string fileName;
};

TCustomIniFile::TCustomIniFile(std::string fileName)
    : d(std::make_unique<Private>(Private{std::move(fileName)}))
{
}

TCustomIniFile::~TCustomIniFile() = default;

const std::string& TCustomIniFile::FileName() const
{
    return d->fileName;
}

std::int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    // The empty fallback text does not convert, so a missing key takes the same route to the
    // default as a malformed value.
    return TryStrToInt(ReadString(section, key, "")).value_or(defaultValue);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Text that is not an integer, such as "true", yields the default rather than true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const
{
    const FloatParseResult result = TryStrToFloat(ReadString(section, key, ""), DecimalSeparator());
    // Any status but Ok, overflow included, gives the default.
    return result.status == FloatParseStatus::Ok ? result.value : defaultValue;
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

void TCustomIniFile::UpdateFile()
{
    safefile::FlushFolder(FileName());
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    safefile::ReadBuffer buffer;
    std::string& bytes = buffer.bytes();
    // A file that cannot be read counts like a missing one here; the caller gets no error.
    if (safefile::Read(FileName(), bytes) != safefile::ReadResult::Read)
        return std::string(defaultValue);
    return ini::FindValue(bytes, section, key).value_or(std::string(defaultValue));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    checkNames(FileName(), section, key);
    // Declared outside the callback so that the inserted text outlives it and the returned content
    // can refer to it.
    std::optional<ini::Edit> edit;
    safefile::Update(FileName(), [&](std::string_view bytes) -> std::optional<safefile::Content> {
        edit = ini::PlanWrite(bytes, section, key, value);
        if (!edit)
            ThrowIniWriteError(FileName(), ini::WhyNotWritable(bytes, section, key, value));
        if (edit->changesNothing())
            return std::nullopt; // the value is there already
        // Splices the edit in: for "k=1" with at 2, erase 1 and insert "25", the pieces are "k=",
        // "25" and whatever follows the old value.
        return safefile::Content{bytes.substr(0, edit->at), edit->insert, bytes.substr(edit->at + edit->erase)};
    });
}

void TIniFile::WriteStrings(std::string_view section, const std::vector<TIniKeyValue>& values)
{
    for (const TIniKeyValue& value : values)
        checkNames(FileName(), section, value.key);
    std::string edited;
    safefile::Update(FileName(), [&](std::string_view bytes) -> std::optional<safefile::Content> {
        edited = bytes;
        // Each pair is applied to the result of the one before, so a key listed twice ends with
        // its last value. Throwing midway drops the working copy, and no pair reaches the file.
        for (const auto& [key, value] : values) {
            auto next = ini::WithValue(edited, section, key, value);
            if (!next)
                ThrowIniWriteError(FileName(), ini::WhyNotWritable(edited, section, key, value));
            edited = std::move(*next);
        }
        // Compares the final text only, so an empty list, or changes that cancel out, cause no
        // write.
        if (edited == bytes)
            return std::nullopt;
        return safefile::Content{edited, {}, {}};
    });
}

std::vector<std::string> TIniFile::ReadSections() const
{
    safefile::ReadBuffer buffer;
    std::string& bytes = buffer.bytes();
    if (safefile::Read(FileName(), bytes) != safefile::ReadResult::Read)
        return {};
    return ini::SectionNames(bytes);
}

} // namespace Digbox
