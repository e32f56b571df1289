// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/inifile/inifile_export.h>

#include <Digbox/inifile/IniFiles.h>

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace Digbox {

/// A set of 8-bit characters.
using TCharSet = std::bitset<256>;

/// The set of the given characters.
DIGBOX_INIFILE_EXPORT TCharSet CharSet(std::string_view characters);

/// Replaces, in the text itself, every character that is a member of the set by the replacement,
/// and returns the changed text.
DIGBOX_INIFILE_EXPORT std::string ReplaceChars(std::string& text, const TCharSet& characters, char replacement);

/// The INI file of the test bench: a TIniFile whose float read takes "." and "," alike, and which
/// writes an array of doubles as one value.
class DIGBOX_INIFILE_EXPORT TINIFile_2 : public TIniFile {
public:
    using TIniFile::TIniFile;

    /// Reads the value (the default's float text when the key is missing), puts the current
    /// decimal separator in place of every "," and ".", and converts it by the float parse.
    /// Unlike the base, it does not fall back to the default: an empty or malformed value raises
    /// EConvertError with the replaced text, a value beyond a double EOverflow.
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const override;

    /// Writes the values' float texts (current decimal separator) separated by single blanks, as
    /// one value. Throws Exception "Динамический массив неопределен." for an empty array, and
    /// writes nothing then.
    virtual void WriteFloatArray(std::string_view section, std::string_view key, std::vector<double> values);
};

} // namespace Digbox
