// SPDX-License-Identifier: MIT
#include <Digbox/inifile/INIFiles_2.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

namespace Digbox {

// Reads floats leniently and writes float arrays for INI files, on top of the string reads and
// writes inherited from the base class. A read swaps both "," and "." for the current decimal
// separator before parsing, so a file written under one separator still loads under another.
// CharSet builds the set that ReplaceChars tests each byte against, and ReadFloat joins the two.
TCharSet CharSet(std::string_view characters)
{
    TCharSet set;
    for (char c : characters)
        set.set(static_cast<unsigned char>(c));
    return set;
}

std::string ReplaceChars(std::string& text, const TCharSet& characters, char replacement)
{
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (characters.test(static_cast<unsigned char>(text[i])))
            text[i] = replacement;
    }
    return text;
}

double TINIFile_2::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const
{
    const char separator = DecimalSeparator();
    // The default travels through the same text path as a stored value. A value such as "1,234.5"
    // ends up with two separators and does not parse.
    std::string text = ReadString(section, key, FloatToStr(defaultValue, separator));
    ReplaceChars(text, CharSet(",."), separator);
    return StrToFloat(text, separator);
}

void TINIFile_2::WriteFloatArray(std::string_view section, std::string_view key, std::vector<double> values)
{
    if (values.empty())
        ThrowUndefinedArray();
    const char separator = DecimalSeparator();
    std::string text;
    // Each number is followed by a blank, so {1.5, 2.5} gives "1.5 2.5 " until the trim.
    for (double value : values)
        text.append(FloatToStr(value, separator)).append(1, ' ');
    // Drop every character from 0 to 32 at both ends; the number texts hold none, so this only
    // takes the blank after the last number.
    const auto isControlOrBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isControlOrBlank(text.back()))
        text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && isControlOrBlank(text[first]))
        ++first;
    WriteString(section, key, std::string_view(text).substr(first));
}

} // namespace Digbox
