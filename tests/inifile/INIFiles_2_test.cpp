// SPDX-License-Identifier: MIT
#include <Digbox/inifile/INIFiles_2.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include "fixture.h"

#include "../runtime/expect_error.h"

using namespace Digbox;

namespace {

// Tests replacing characters in place, and an INI file class that reads floats with either decimal
// separator and writes arrays of them. The file cases run in a temporary folder that SetUp
// supplies with an INI file. The current decimal separator is shared state that outlives a test,
// so the cases set it themselves and TearDown puts the point back.
TEST(ReplaceChars, ReplacesInTheCallersTextAndReturnsIt)
{
    std::string text = "1,234.5";
    EXPECT_EQ(ReplaceChars(text, CharSet(",."), '|'), "1|234|5");
    EXPECT_EQ(text, "1|234|5");
    std::string empty;
    EXPECT_EQ(ReplaceChars(empty, CharSet(",."), ','), "");
    std::string plain = "12E5";
    EXPECT_EQ(ReplaceChars(plain, CharSet(",."), ','), "12E5");
    // Bytes from 0x80 up are negative where char is signed. The set must still find 0xFF and leave
    // 0xC0 alone.
    std::string high = "\xC0\xFF.";
    EXPECT_EQ(ReplaceChars(high, CharSet("\xFF"), 'x'), "\xC0x.");
}

class FloatFile : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        put(path("f.ini"), data("comma_separator.ini"));
    }
    void TearDown() override
    {
        // Without this a comma or "|" set by one case would still be current in the next.
        SetDecimalSeparator('.');
        TempFolder::TearDown();
    }
};

TEST_F(FloatFile, EitherSeparatorReadsUnderEitherLocale)
{
    const TINIFile_2 ini(path("f.ini"));
    // "|" is neither of the separators in the file, so under it both values are read without help
    // from the current one.
    for (const char separator : {'.', ',', '|'}) {
        SetDecimalSeparator(separator);
        EXPECT_EQ(ini.ReadFloat("floats", "comma", 0), 3.5) << separator;
        EXPECT_EQ(ini.ReadFloat("floats", "dot", 0), 3.5) << separator;
    }
}

TEST_F(FloatFile, TheOverrideIsReachedThroughTheBase)
{
    SetDecimalSeparator('.');
    const TINIFile_2 derived(path("f.ini"));
    // Through a reference to the base, the call reaches the derived reader only because ReadFloat
    // is virtual.
    const TCustomIniFile& base = derived;
    EXPECT_EQ(base.ReadFloat("floats", "comma", 0), 3.5);
    // The base alone takes only the current separator and falls back to the default.
    EXPECT_EQ(TIniFile(path("f.ini")).ReadFloat("floats", "comma", 7), 7);
    EXPECT_EQ(TIniFile(path("f.ini")).ReadFloat("floats", "dot", 7), 3.5);
}

TEST_F(FloatFile, MissingKeyGivesTheDefaultThroughItsText)
{
    SetDecimalSeparator(',');
    const TINIFile_2 ini(path("f.ini"));
    EXPECT_EQ(ini.ReadFloat("floats", "missing", 0.25), 0.25);
    // The default is turned into text and back, which keeps 15 significant digits: 1.0 / 3 returns
    // as 0.333333333333333, not as the same double.
    EXPECT_EQ(ini.ReadFloat("floats", "missing", 1.0 / 3), 0.333333333333333);
    EXPECT_EQ(TINIFile_2(path("none.ini")).ReadFloat("floats", "x", -2), -2);
}

TEST_F(FloatFile, BadValuesRaiseInsteadOfGivingTheDefault)
{
    SetDecimalSeparator('.');
    const TINIFile_2 ini(path("f.ini"));
    EXPECT_THROW_MSG(ini.ReadFloat("floats", "both", 0), EConvertError,
                     "'1.234.5' is not a valid floating point value");
    // A key with an empty value counts as present, so it raises where a missing key would give the
    // default.
    EXPECT_THROW_MSG(ini.ReadFloat("floats", "empty", 0), EConvertError, "'' is not a valid floating point value");
    EXPECT_THROW_MSG(ini.ReadFloat("floats", "huge", 0), EOverflow, "Floating point overflow");
}

TEST_F(FloatFile, WriteFloatArray)
{
    const std::string file = path("a.ini");
    TINIFile_2 ini(file);
    SetDecimalSeparator('.');
    ini.WriteFloatArray("S", "dot", {1.5, -2, 0.25});
    SetDecimalSeparator(',');
    ini.WriteFloatArray("S", "comma", {1.5, -2, 0.25});
    ini.WriteFloatArray("S", "one", {1e-5});
    EXPECT_EQ(get(file), "[S]\r\ndot=1.5 -2 0.25\r\ncomma=1,5 -2 0,25\r\none=1E-5\r\n");

    EXPECT_THROW_MSG(ini.WriteFloatArray("S", "none", {}), Exception, "Динамический массив неопределен.");
    // The empty array is refused before the file is touched: no new file appears, and the existing
    // one keeps its bytes.
    EXPECT_THROW(TINIFile_2(path("new.ini")).WriteFloatArray("S", "none", {}), Exception);
    EXPECT_FALSE(std::filesystem::exists(path("new.ini")));
    EXPECT_EQ(get(file), "[S]\r\ndot=1.5 -2 0.25\r\ncomma=1,5 -2 0,25\r\none=1E-5\r\n");
}

} // namespace
