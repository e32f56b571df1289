// SPDX-License-Identifier: MIT
#include "inifile/IniText.h"

#include "fixture.h"

#include "runtime/encoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace Digbox;

namespace Digbox::ini {

// Entries compare and print whole in the checks below.
bool operator==(const Entry& a, const Entry& b)
{
    // The stored form counts too: entries that both read as a, b differ if only one of them has
    // quotes in the file.
    return a.section == b.section && a.key == b.key && a.value == b.value && a.stored == b.stored;
}

void PrintTo(const Entry& e, std::ostream* out)
{
    *out << "[" << e.section << "] " << e.key << " = " << e.value << " (stored " << e.stored << ")";
}

} // namespace Digbox::ini

namespace {

using namespace std::string_literals;

// Tests the INI format as functions on the bytes of a whole file: lookups and listings read them,
// and an edit returns the new bytes, or nothing where it cannot be made. Tables of cases drive
// reading, writing and removing, and a write or removal is also checked by a lookup in its own
// result. The batch tests then require that many changes made at once give the same bytes as
// single edits in sequence, with oneAfterAnother as the reference, on chosen texts and on random
// ones.
struct ReadCase {
    // Becomes part of the test's name, so GoogleTest needs it to be unique within the table and
    // made of letters, digits and underscores.
    std::string name;
    std::string bytes;
    std::string section;
    std::string key;
    // No value means that the lookup finds nothing. A key that is there with nothing after its "="
    // gives an empty string instead.
    std::optional<std::string> expected;
};

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, AsTheProfileFunctionsRead)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(ini::FindValue(c.bytes, c.section, c.key), c.expected);
}

const auto none = std::optional<std::string>();

// Literals with the s suffix hold NUL bytes, at which a plain literal would be cut short. In the
// UTF-16 case the bytes 4F 04 are U+044F, "я", low byte first. Only the first section of a name is
// searched: FirstSectionWins finds no j, although a second [S] has one. One pair of matching
// quotes is taken off, so "a"b" reads as a"b. In EscapedLines the file holds a\r\nb\\n after the
// prefix, which reads as a, CR, LF, b, one backslash and n.
INSTANTIATE_TEST_SUITE_P(
    Rules, Reading,
    testing::Values(
        ReadCase{"CrLf", "[S]\r\nk=v\r\n", "S", "k", "v"}, ReadCase{"Lf", "[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"LoneCr", "[S]\rk=v\rj=w", "S", "j", "w"}, ReadCase{"NoFinalLineEnd", "[S]\nk=v", "S", "k", "v"},
        ReadCase{"TrimmedEverywhere", "  [ S ]  \n \t k \t = \t v \t \x1A\n", "S", "k", "v"},
        ReadCase{"QueryTrimmedToo", "[S]\nk=v\n", " S ", "\tk", "v"},
        ReadCase{"NoBreakSpaceIsNoBlank", "[S]\nk=\xC2\xA0v\n", "S", "k", "\xC2\xA0v"},
        ReadCase{"Comment", "[S]\n;k=v\n", "S", "k", none}, ReadCase{"IndentedComment", "[S]\n  ;k=v\n", "S", "k", none},
        ReadCase{"HashIsNoComment", "[S]\n#k=v\n", "S", "#k", "v"},
        ReadCase{"NoInlineComment", "[S]\nk=v ; c\n", "S", "k", "v ; c"},
        ReadCase{"HeaderToLastBracket", "[x]y]\nk=v\n", "x]y", "k", "v"},
        ReadCase{"TextAfterHeaderIgnored", "[s2]k=v\n", "s2", "k", none},
        ReadCase{"UnclosedHeaderIsNoHeader", "[a]\n[sect\nk=v\n", "a", "k", "v"},
        ReadCase{"FirstEqualsSign", "[S]\nx = = y\n", "S", "x", "= y"},
        ReadCase{"EmptyKey", "[S]\n=v\n", "S", "", "v"}, ReadCase{"LineWithoutEquals", "[S]\nk\n", "S", "k", none},
        ReadCase{"NamelessSection", "k=v\n[S]\n", "", "k", "v"},
        ReadCase{"EmptyHeaderIsNotTheNamelessSection", "[]\nk=v\n", "", "k", none},
        ReadCase{"BlankHeaderIsFoundByNoName", "[ ]\nk=v\n", " ", "k", none},
        ReadCase{"Utf16LittleEndian", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x4F\x04\r\0\n\0"s, "S", "k", "я"},
        ReadCase{"Utf16BigEndian", "\xFE\xFF\0[\0S\0]\0\n\0k\0=\0v"s, "S", "k", "v"},
        ReadCase{"AsciiCaseIgnored", "[SECT]\nKEY=v\n", "Sect", "key", "v"},
        ReadCase{"CyrillicCaseMatters", "[Секция]\nk=v\n", "секция", "k", none},
        ReadCase{"InnerBlanksMatter", "[My  Sect]\nk=v\n", "My Sect", "k", none},
        ReadCase{"FirstSectionWins", "[S]\nk=1\n[S]\nk=2\nj=3\n", "S", "j", none},
        ReadCase{"FirstKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"QuotesStrippedOnce", "[S]\nk=\"a\"b\"\n", "S", "k", "a\"b"},
        ReadCase{"QuotedBlanksKept", "[S]\nk=\"  x  \"\n", "S", "k", "  x  "},
        ReadCase{"SingleQuotes", "[S]\nk='v'\n", "S", "k", "v"},
        ReadCase{"MismatchedQuotes", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
        ReadCase{"LoneQuote", "[S]\nk=\"\n", "S", "k", "\""}, ReadCase{"EmptyValue", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"MissingSection", "[S]\nk=v\n", "T", "k", none}, ReadCase{"EmptyFile", "", "S", "k", none},
        ReadCase{"NulEndsTheValue", "[S]\nk=ab\0cd\nj=2\n"s, "S", "k", "ab"},
        ReadCase{"LinesAfterNulParse", "[S]\nk=ab\0cd\nj=2\n"s, "S", "j", "2"},
        ReadCase{"NulEndsTheName", "[S\0x]\nk=v\n"s, "S", "k", "v"},
        ReadCase{"BlanksBeforeANulTrimmed", "[S \0x]\nk \0=v \0w\n"s, "S", "k", "v"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"CodePage1251", "[\xD2\xE5\xF1\xF2]\nk=\xE4\xE0\n", "Тест", "k", "да"},
        ReadCase{"EscapedLines", "[S]\nk=@lines:a\\r\\nb\\\\n\n", "S", "k", "a\r\nb\\n"},
        ReadCase{"QuotedEscapedLines", "[S]\nk=\"@lines:a\\n \"\n", "S", "k", "a\n "}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(Sections, EveryHeaderInFileOrder)
{
    // Expected are a, b, a and x]y. The keys before the first header add no nameless section, a
    // repeated name is listed again, "[c" is unclosed and so no header, "[x]y]" runs to its last
    // bracket, and "[]" and "[ ]" are left out.
    EXPECT_EQ(ini::SectionNames("k=v\n[a]\nx=1\n[ b ]\n[a]\n[c\n[x]y]\n[]\n[ ]\n"),
              (std::vector<std::string>{"a", "b", "a", "x]y"}));
    EXPECT_EQ(ini::SectionNames("[\xD2\xE5\xF1\xF2]\n"), std::vector<std::string>{"Тест"});
    EXPECT_TRUE(ini::SectionNames("").empty());
}

struct WriteCase {
    std::string name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    // The exact bytes of the whole file, so a change to any other line, blank or line ending fails
    // the case.
    std::string after;
};

class Writing : public testing::TestWithParam<WriteCase> {};

TEST_P(Writing, ChangesOnlyTheAffectedLine)
{
    const WriteCase& c = GetParam();
    // The checks return an empty text for a name that can be stored and the reason for one that
    // cannot. Asserting this first keeps a bad name in the table from looking like a failed edit.
    ASSERT_TRUE(ini::CheckSectionName(c.section).empty());
    ASSERT_TRUE(ini::CheckKeyName(c.key).empty());
    const auto after = ini::WithValue(c.before, c.section, c.key, c.value);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, c.after);
    // The value must survive the round trip, which is why some are quoted or escaped: "  x  "
    // written bare would be trimmed to x, and "q" would lose the quotes that belong to it.
    EXPECT_EQ(ini::FindValue(*after, c.section, c.key), c.value);
}

// New lines take the file's own line ending, or CR LF where it has none. A new key goes after the
// last line of its section that is not blank: z=3 lands below "; note" and above the empty line.
// Backslashes are doubled only in values with the @lines: prefix, and a value that itself starts
// with that prefix gets a second one. A first key that starts with the bytes of a byte-order mark
// is written after a blank, which keeps it from being taken for the mark and is trimmed on
// reading; "яю" in code page 1251 is FF FE.
INSTANTIATE_TEST_SUITE_P(
    Rules, Writing,
    testing::Values(
        WriteCase{"NewFile", "", "S", "K", "V", "[S]\r\nK=V\r\n"},
        WriteCase{"ReplacedWhereItStands", "[S]\r\n  k = old ; c\r\nj=1\r\n", "S", "k", "new", "[S]\r\n  k = new\r\nj=1\r\n"},
        WriteCase{"StoredSpellingKept", "[SECT]\nKey=1\n", "sect", "KEY", "2", "[SECT]\nKey=2\n"},
        WriteCase{"SameValueUntouched", "[a]\nx =  1 \n", "a", "x", "1", "[a]\nx =  1 \n"},
        WriteCase{"NewKeyAfterTrailingComment", "[a]\nx=1\n; note\n\n[b]\ny=2\n", "a", "z", "3",
                  "[a]\nx=1\n; note\nz=3\n\n[b]\ny=2\n"},
        WriteCase{"NewKeyInEmptySection", "[a]\n[b]\n", "a", "z", "3", "[a]\nz=3\n[b]\n"},
        WriteCase{"NewSectionAtTheEnd", "[a]\r\nx=1\r\n\r\n", "b", "y", "2", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
        WriteCase{"NewKeyAfterLastLineWithoutEnding", "[a]\nx=1", "a", "y", "2", "[a]\nx=1\ny=2"},
        WriteCase{"NewSectionAfterLastLineWithoutEnding", "[a]\nx=1", "b", "y", "2", "[a]\nx=1\n[b]\ny=2\n"},
        WriteCase{"FirstOfDuplicateSections", "[a]\nx=1\n[a]\nx=2\n", "a", "x", "3", "[a]\nx=3\n[a]\nx=2\n"},
        WriteCase{"LineEndingOfTheFile", "[a]\rx=1\r", "a", "y", "2", "[a]\rx=1\ry=2\r"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[a]\n", "a", "y", "я", "\xEF\xBB\xBF[a]\ny=я\n"},
        WriteCase{"CodePage1251Kept", "[\xD2\xE5\xF1\xF2]\r\n", "Тест", "k", "да", "[\xD2\xE5\xF1\xF2]\r\nk=\xE4\xE0\r\n"},
        WriteCase{"BlanksAtTheEndsQuoted", "", "S", "K", "  x  ", "[S]\r\nK=\"  x  \"\r\n"},
        WriteCase{"QuotesAtTheEndsQuoted", "", "S", "K", "\"q\"", "[S]\r\nK=\"\"q\"\"\r\n"},
        WriteCase{"EmptyValue", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n"},
        WriteCase{"LineBreaksEscaped", "", "S", "REM", "a\r\n[demo]\r\nIntOnly=1",
                  "[S]\r\nREM=@lines:a\\r\\n[demo]\\r\\nIntOnly=1\r\n"},
        WriteCase{"BackslashesInEscapedValue", "", "S", "REM", "C:\\new\nx", "[S]\r\nREM=@lines:C:\\\\new\\nx\r\n"},
        WriteCase{"PrefixLookalikeEscaped", "", "S", "K", "@lines:x", "[S]\r\nK=@lines:@lines:x\r\n"},
        WriteCase{"PlainBackslashesAsTheyAre", "", "S", "K", "C:\\new", "[S]\r\nK=C:\\new\r\n"},
        WriteCase{"NamelessSection", "k=1\n[a]\n", "", "j", "2", "k=1\nj=2\n[a]\n"},
        WriteCase{"NamelessSectionBeforeTheFirstHeader", "[a]\nk=1\n", "", "j", "2", "j=2\n[a]\nk=1\n"},
        WriteCase{"NamelessSectionAfterTheByteOrderMark", "\xEF\xBB\xBF[a]\n", "", "j", "2", "\xEF\xBB\xBFj=2\n[a]\n"},
        WriteCase{"NamelessSectionOfANewFile", "", "", "j", "2", "j=2\r\n"},
        WriteCase{"NotIntoAnEmptyHeader", "[]\nj=1\n", "", "j", "2", "j=2\n[]\nj=1\n"},
        WriteCase{"KeyLikeAByteOrderMark", "", "", "\xEF\xBB\xBFk", "1", " \xEF\xBB\xBFk=1\r\n"},
        WriteCase{"KeyLikeAUtf16MarkInALegacyFile", "[\xE4]\n", "", "яю", "1", " \xFF\xFE=1\n[\xE4]\n"},
        WriteCase{"SectionNameWithBrackets", "", "Test [2]", "K", "V", "[Test [2]]\r\nK=V\r\n"},
        WriteCase{"Utf16KeepsItsMarkAndLineEnds", "\xFF\xFE[\0S\0]\0\n\0"s, "S", "k", "я",
                  "\xFF\xFE[\0S\0]\0\n\0k\0=\0\x4F\x04\n\0"s},
        WriteCase{"Utf16BigEndianNewSection", "\xFE\xFF"s, "S", "k", "v",
                  "\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n"s},
        WriteCase{"BlanksAroundSectionNameKept", "", " S ", "K", "V", "[ S ]\r\nK=V\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(Writing, RefusesNamesTheFormatCannotHold)
{
    // A line break or a NUL would end the name early, so neither kind of name may hold one.
    for (const std::string& section : {"a\nb"s, "a\rb"s, "x\0y"s})
        EXPECT_FALSE(ini::CheckSectionName(section).empty()) << section;
    // A key must also not change what its line is: a=b would read as the key a, [a] as a header,
    // and " ;a" as a comment even behind its blank.
    for (const std::string& key : {"a\nb"s, "a=b"s, "[a]"s, " ;a"s, "x\0y"s})
        EXPECT_FALSE(ini::CheckKeyName(key).empty()) << key;
    // An empty name is allowed and means the nameless section or an empty key. A semicolon matters
    // only at the start of a key's line, and "#" starts no comment.
    for (const std::string& name : {""s, " padded "s, "Тест"s, "a;b"s, "#a"s})
        EXPECT_TRUE(ini::CheckSectionName(name).empty() && ini::CheckKeyName(name).empty()) << name;
    // Brackets are fine in a section name because a header runs to its last bracket: [[a] reads as
    // "[a" and [a]b] as "a]b".
    EXPECT_TRUE(ini::CheckSectionName("[a").empty());
    EXPECT_TRUE(ini::CheckSectionName("a]b").empty());
}

TEST(Writing, ALegacyFileLosingItsLastLegacyBytesKeepsItsMeaning)
{
    // "д" in code page 1251 makes this a legacy file; "Рё" there happen to be valid UTF-8 ("и").
    const std::string before = "[a]\nx=\xE4\n[b]\ny=\xD0\xB8\n";
    ASSERT_EQ(ini::FindValue(before, "b", "y"), "Рё");
    // This edit takes out E4, the one byte that makes the text invalid as UTF-8. Were D0 B8 left
    // as it is, the untouched y would change from "Рё" to "и", so the rest has to be converted
    // along with the edit.
    const auto after = ini::WithValue(before, "a", "x", "1");
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, "[a]\nx=1\n[b]\ny=Рё\n"); // now UTF-8 throughout
    EXPECT_EQ(ini::FindValue(*after, "b", "y"), "Рё");
}

TEST(Writing, RefusesWhatTheFileCannotHoldAndSaysWhy)
{
    struct Case {
        std::string bytes;
        std::string value;
        std::string why;
    };
    // The three refusals have different causes: a character the file's code page lacks, a value
    // that is itself malformed (C0 occurs nowhere in UTF-8), and a file that is malformed already,
    // since 00 DC is U+DC00, a low surrogate without its high one.
    for (const Case& c : {Case{"[\xD2\xE5\xF1\xF2]\r\n", "中", "the file is in code page 1251, which has no character for part of the text"},
                          Case{"[S]\n", "\xC0", "the text is not valid UTF-8"},
                          Case{"\xFF\xFE[\0S\0]\0\x00\xDC"s, "v", "the file is not valid UTF-16"}}) {
        EXPECT_EQ(ini::WithValue(c.bytes, "S", "k", c.value), std::nullopt) << c.why;
        // An edit that fails returns only an empty optional. The reason comes from this second
        // call, made with the same arguments.
        EXPECT_EQ(ini::WhyNotWritable(c.bytes, "S", "k", c.value), c.why);
    }
}

TEST(Entries, WhatLookupsFindInFileOrder)
{
    const std::string text = "\xEF\xBB\xBF; note\ntop=1\n[b]\n x = \"a, b\" \nX=hidden\n#h=v\n[]\nnone=1\n[a]\nk=@lines:1\\n2\n"
                             "[c\nz=in a\nline without equals\n[B]\ny=hidden too\n";
    // Left out are X=hidden, a second x in a section that ignores case; none=1, which stands under
    // an empty header that no name finds; and y, because [B] is a second [b]. "[c" is not closed
    // and so no header, which leaves z in [a].
    const std::vector<ini::Entry> expected{{"", "top", "1", "1"},
                                           {"b", "x", "a, b", "\"a, b\""},
                                           {"b", "#h", "v", "v"},
                                           {"a", "k", "1\n2", "@lines:1\\n2"},
                                           {"a", "z", "in a", "in a"}};
    EXPECT_EQ(ini::Entries(text), expected);
    // The listing and the lookup have to agree: what is listed for a section and key is what
    // FindValue returns for them.
    for (const ini::Entry& e : expected)
        EXPECT_EQ(ini::FindValue(text, e.section, e.key), e.value) << e.key;
}

TEST(Entries, EveryEncodingAsUtf8)
{
    // Names, keys, values and stored forms are all given in UTF-8, whatever the file uses: the
    // single byte EA comes back as "к".
    EXPECT_EQ(ini::Entries("[\xD2\xE5\xF1\xF2]\n\xEA=\xE4\xE0\n"), (std::vector<ini::Entry>{{"Тест", "к", "да", "да"}}));
    EXPECT_EQ(ini::Entries("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x4F\x04"s), (std::vector<ini::Entry>{{"S", "k", "я", "я"}}));
    EXPECT_TRUE(ini::Entries("").empty());
}

TEST(StoredValues, WrittenAsTheyStandAndComparedSo)
{
    // Quotes and backslashes stay: they belong to the notation of whoever reads the value.
    const auto written = ini::WithStoredValue("[S]\r\nk=1\r\n", "S", "k", "\"a, b\", c\\\\d");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "[S]\r\nk=\"a, b\", c\\\\d\r\n");
    EXPECT_EQ(ini::Entries(*written).at(0).stored, "\"a, b\", c\\\\d");
    // A stored value that is there already leaves the bytes alone, even where the text differs.
    EXPECT_EQ(ini::WithStoredValue("[S]\nk = \"x\" \n", "S", "k", "\"x\""), "[S]\nk = \"x\" \n");
    // The same argument means something else to WithValue: there the quotes are part of the text,
    // so a second pair is put around them. To WithStoredValue above they are notation that the
    // file already holds.
    EXPECT_EQ(ini::WithValue("[S]\nk=x\n", "S", "k", "\"x\""), "[S]\nk=\"\"x\"\"\n");
    // An empty file takes UTF-8 and CR LF, so the two bytes of "д" go in as they are.
    EXPECT_EQ(ini::WithStoredValue("", "", "j", "\xD0\xB4"), "j=\xD0\xB4\r\n");
    // D0 A2 is "Т", which matches the byte D2 in the file, and "д" is stored as the single byte
    // E4.
    EXPECT_EQ(ini::WithStoredValue("[\xD2]\n", "\xD0\xA2", "j", "\xD0\xB4"), "[\xD2]\nj=\xE4\n"); // code page 1251 kept
    // Nothing is quoted or escaped here, so text that would not read back as given is refused: a
    // line break splits the line, a NUL ends the value, and blanks at the ends are trimmed.
    for (const std::string& bad : {"a\nb"s, "a\rb"s, "a\0b"s, " a"s, "a\t"s})
        EXPECT_EQ(ini::WithStoredValue("[S]\n", "S", "k", bad), std::nullopt) << bad;
}

struct RemoveCase {
    std::string name;
    std::string before;
    std::string section;
    std::string key;
    std::string after;
};

class Removing : public testing::TestWithParam<RemoveCase> {};

TEST_P(Removing, TakesTheKeysLinesOnly)
{
    const RemoveCase& c = GetParam();
    const auto after = ini::WithoutKey(c.before, c.section, c.key);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, c.after);
    // This is why duplicates must go as well: with only x=1 removed, X=2 would become the value of
    // x.
    EXPECT_EQ(ini::FindValue(*after, c.section, c.key), std::nullopt);
}

// A header goes with its last key only if nothing but blank lines is left under it; a comment or a
// line of unknown form keeps it. So does a later section of the same name: with [a] gone, [A]
// would become the first of that name and its y=2 would suddenly be found. A key or section that
// is not there is no failure, and the bytes come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, Removing,
    testing::Values(
        RemoveCase{"OneLine", "[a]\r\nx=1\r\n  y = 2 \r\nz=3\r\n", "a", "Y", "[a]\r\nx=1\r\nz=3\r\n"},
        RemoveCase{"MissingKeyLeavesAll", "[a]\nx=1\n", "a", "q", "[a]\nx=1\n"},
        RemoveCase{"MissingSectionLeavesAll", "[a]\nx=1\n", "b", "x", "[a]\nx=1\n"},
        RemoveCase{"DuplicatesGoToo", "[a]\nx=1\nX=2\ny=3\n", "a", "x", "[a]\ny=3\n"},
        RemoveCase{"OnlyTheFirstSection", "[a]\nx=1\ny=1\n[a]\nx=2\n", "a", "x", "[a]\ny=1\n[a]\nx=2\n"},
        RemoveCase{"EmptiedSectionGoesWithItsBlankLines", "[a]\nx=1\n\n[b]\nx=2\n\n[c]\n", "b", "x", "[a]\nx=1\n\n[c]\n"},
        RemoveCase{"LastSectionWithoutLineEnding", "[a]\nx=1\n[b]\nx=2", "b", "x", "[a]\nx=1\n"},
        RemoveCase{"CommentKeepsTheHeader", "[a]\n; why\nx=1\n[b]\n", "a", "x", "[a]\n; why\n[b]\n"},
        RemoveCase{"UnknownLineKeepsTheHeader", "[a]\nx=1\nfree text\n", "a", "x", "[a]\nfree text\n"},
        RemoveCase{"LaterSectionOfTheNameKeepsTheHeader", "[a]\nx=1\n[b]\n[A]\ny=2\n", "a", "x", "[a]\n[b]\n[A]\ny=2\n"},
        RemoveCase{"NamelessSection", "\xEF\xBB\xBFk=1\nj=2\n[a]\nk=3\n", "", "k", "\xEF\xBB\xBFj=2\n[a]\nk=3\n"},
        RemoveCase{"NamelessSectionEmptied", "k=1\n[a]\n", "", "k", "[a]\n"},
        RemoveCase{"LastLineWithoutEnding", "[a]\nx=1\ny=2", "a", "y", "[a]\nx=1\n"},
        RemoveCase{"CodePage1251", "[\xD2]\r\nk=\xE4\r\nj=1\r\n", "Т", "j", "[\xD2]\r\nk=\xE4\r\n"},
        RemoveCase{"LegacyFileLosingItsLastLegacyBytes", "[a]\nx=\xE4\ny=\xD0\xB8\n", "a", "x", "[a]\ny=Рё\n"},
        RemoveCase{"Utf16", "\xFF\xFE[\0S\0]\0\n\0k\0=\0\x4F\x04\n\0j\0=\0v\0"s, "S", "k",
                   "\xFF\xFE[\0S\0]\0\n\0j\0=\0v\0"s}),
    [](const testing::TestParamInfo<RemoveCase>& info) { return info.param.name; });

TEST(Removing, RefusesAUtf16FileThatIsNotUtf16Throughout)
{
    // The stray surrogate, U+DC00, stands in the very value to be removed. The file is still
    // refused, because it is judged as it was before the edit.
    EXPECT_EQ(ini::WithoutKey("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0\x00\xDC"s, "S", "k"), std::nullopt);
}

class Fixtures : public TempFolder {};

TEST_F(Fixtures, LegacyFileReadsWithItsCyrillicAndKeepsItsEncoding)
{
    const std::string legacy = data("cp1251_legacy.ini");
    EXPECT_EQ(ini::DetectEncoding(legacy), ini::Encoding::Cp1251);
    EXPECT_EQ(ini::SectionNames(legacy), std::vector<std::string>{"Опыт"});
    EXPECT_EQ(ini::FindValue(legacy, "Опыт", "REM"), "первая проба");
    const auto written = ini::WithValue(legacy, "Опыт", "REM", "вторая");
    ASSERT_TRUE(written);
    // The new value goes in as code page 1251, one byte for each letter, and the line before it
    // keeps its bytes.
    EXPECT_EQ(*written, "[\xCE\xEF\xFB\xF2]\r\nIntOnly=1\r\nREM=\xE2\xF2\xEE\xF0\xE0\xFF\r\n");
}

TEST_F(Fixtures, ByteOrderMarkAndMixedLineEndings)
{
    EXPECT_EQ(ini::FindValue(data("utf8_bom.ini"), "demo", "REM"), "проба");
    const std::string mixed = data("mixed_line_endings.ini");
    // The line y=2 ends with a lone CR and z=3 with no line ending at all, and both still have to
    // be found.
    EXPECT_EQ(ini::FindValue(mixed, "a", "y"), "2");
    EXPECT_EQ(ini::FindValue(mixed, "b", "z"), "3");
    // The new key takes the first line ending of the file; every other byte stays.
    EXPECT_EQ(ini::WithValue(mixed, "a", "w", "4"), "[a]\nx=1\r\ny=2\rw=4\n[b]\r\nz=3");
}

TEST_F(Fixtures, HandEditedFileKeepsItsLayout)
{
    const std::string edited = data("hand_edited.ini");
    // Text after a semicolon inside a line belongs to the value and is no comment.
    EXPECT_EQ(ini::FindValue(edited, "demo", "VGran"), "1000 ; upper");
    // Only the value is exchanged: the indentation and the blanks around "=" stay as they were
    // typed.
    const auto written = ini::WithValue(edited, "demo", "IntOnly", "1");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "; configurations of the test bench\n\n[demo]\n  IntOnly = 1\nVGran = 1000 ; upper\n\n"
                        "[other]\nx=1\n");
}

TEST(BadFiles, ReadWithoutCrashingAndWriteKeepsTheRest)
{
    std::string garbage;
    // 7919 is odd, so 256 steps in a row give every byte value once, and 4096 steps give each of
    // them 16 times. The text starts with 00 EF DE, which is no byte-order mark.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    EXPECT_NO_THROW(ini::SectionNames(garbage));
    EXPECT_NO_THROW(ini::FindValue(garbage, "S", "k"));
    const auto written = ini::WithValue(garbage, "S", "k", "v");
    ASSERT_TRUE(written);
    // The garbage holds no section S, so the write may only append to it.
    EXPECT_TRUE(written->starts_with(garbage));
    EXPECT_EQ(ini::FindValue(*written, "S", "k"), "v");

    // A line far longer than any fixed line buffer a reader might have.
    const std::string longLine = "[S]\nk=" + std::string(1024 * 1024, 'x') + "\nj=1\n";
    // Were the long line cut into pieces, the lookup of j or the full length of k below would
    // fail.
    EXPECT_EQ(ini::FindValue(longLine, "S", "j"), "1");
    EXPECT_EQ(ini::FindValue(longLine, "S", "k")->size(), 1024u * 1024);
}

} // namespace

// The bytes of the changes made one after another by the single edits; nothing where one fails.
std::optional<std::string> oneAfterAnother(const std::string& bytes, const std::vector<ini::Change>& changes)
{
    std::optional<std::string> text = bytes;
    for (const ini::Change& change : changes) {
        // A change without a value is a removal, whatever asItStands says.
        if (!change.value)
            text = ini::WithoutKey(*text, change.section, change.key);
        else if (change.asItStands)
            text = ini::WithStoredValue(*text, change.section, change.key, *change.value);
        else
            text = ini::WithValue(*text, change.section, change.key, *change.value);
        // One failed edit fails them all and the earlier ones are dropped, as in a batch. Stopping
        // here also keeps the next round from dereferencing an empty optional.
        if (!text)
            break;
    }
    return text;
}

// A batch of changes gives the very bytes that the single edits give one after another: first
// where the text as a whole changes its rules under the edits, then on random texts made of every
// kind of line the reading rules tell apart (duplicate and nameless sections, sections emptied and
// written anew, keys that differ in case, values that need quotes or escapes, a last line without
// its ending, a byte-order mark, each kind of line ending and a mixture of them, code page 1251,
// UTF-16, and changes that cannot be made).
TEST(Batch, GivesTheBytesOfOneEditAfterAnother)
{
    const auto remove = [](std::string section, std::string key) {
        return ini::Change{std::move(section), std::move(key), std::nullopt, false};
    };
    const auto set = [](std::string section, std::string key, std::string value) {
        return ini::Change{std::move(section), std::move(key), std::move(value), false};
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<ini::Change> changes;
    };
    // In these cases an early edit changes how the rest of the text is read, so a batch cannot
    // rely on what it learned from the original bytes. In the first, removing k=1 leaves "j=2"
    // without any line ending to copy, so x=1 is added with CR LF. In the third, the removal
    // brings EF BB BF to the start of the file, where it is a byte-order mark and no longer part
    // of the key m.
    std::vector<Case> cases = {
        {"the last line ending goes: new lines take CR LF", "k=1\nj=2", {remove("", "k"), set("", "x", "1")}},
        {"every line goes: a new file", "[S]\nk=1\n", {remove("S", "k"), set("S", "k", "1")}},
        {"a line that starts like a mark becomes the mark", "k=1\n\xEF\xBB\xBFm=2\n", {remove("", "k"), set("", "m", "3")}},
        {"an emptied section goes and comes back at the end", "[S]\nk=1\n[T]\nj=1\n", {remove("s", "K"), set("S", "k", "2")}},
        {"a later section of the name keeps the header", "[S]\nk=1\n[T]\n[S]\nk=3\n", {remove("S", "k"), set("S", "j", "2")}},
        {"a new key goes after the last one left, before blank lines",
         "[S]\nk=1\n\nj=2\n",
         {set("S", "n", "1"), remove("S", "n"), remove("S", "j"), set("S", "m", "1")}},
    };
    // A section looked up often enough to be indexed, whose key has duplicates: the first is written.
    Case indexed{"an indexed section", "[S]\nk=1\nK=2\nk=3\n", {}};
    for (int i = 0; i < 20; ++i)
        indexed.changes.push_back(set("S", "a" + std::to_string(i), "x"));
    // k and K are one key to the writer, so both changes go to the first line, which ends as k=8,
    // while K=2 and k=3 stay.
    indexed.changes.push_back(set("S", "k", "9"));
    indexed.changes.push_back(set("S", "K", "8"));
    cases.push_back(indexed);
    for (const Case& c : cases)
        EXPECT_EQ(ini::WithChanges(c.bytes, c.changes), oneAfterAnother(c.bytes, c.changes)) << c.name;

    // The fixed seed lets a failing round be repeated with the same standard library. Another
    // library may draw other texts, since the standard does not fix how a distribution uses the
    // generator.
    std::mt19937 random(20261218);
    const auto pick = [&](const auto& items) {
        // Both bounds are inclusive, hence the - 1. An empty list would make it wrap around, so
        // the lists must not be empty.
        return items[std::uniform_int_distribution<std::size_t>(0, std::size(items) - 1)(random)];
    };
    const std::vector<std::string> sections = {"", "S", "s", "T", "Gr", " S ", "[]", "S]\n[T"};
    const std::vector<std::string> keys = {"k", "K", "j", "a b", "=", "m", "\xEF\xBB\xBFm", "x\ny", "k=\nm", "1\\x"};
    const std::vector<std::string> values = {"1", "", " pad ", "\"q\"", "a,b", "two\nlines", "\xD0\xB4", "\xFF", "v]"};
    const std::vector<std::string> lines = {
        "[S]", "[s]", "[T]", "[ Gr ]", "[]", "k=1", "K = 2 ", "j=\"x\"", "a b=3", "; note", "", "   ", "junk",
        "=0", "\xEF\xBB\xBFm=4", "[k=5", "k=@lines:a\\nb", "x=\x00y"s, "\xD0\xB4=\xD0\xB5"};
    const std::vector<std::string> endings = {"\r\n", "\n", "\r"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Kinds 1 to 5 each add one peculiarity to the text and the other five are plain, so each
        // kind gets 300 of the 3000 rounds.
        const int kind = round % 10;
        if (kind == 1)
            text = "\xEF\xBB\xBF";
        const std::string eol = pick(endings);
        const int count = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < count; ++i)
            text += pick(lines) + (kind == 2 ? pick(endings) : eol); // kind 2: mixed line endings
        // A text of no lines has no ending to cut off. Otherwise its last bytes are eol, since
        // only kind 2 mixes the endings.
        if (kind == 3 && !text.empty())
            text.resize(text.size() - eol.size()); // no ending after the last line
        if (kind == 4)
            text += "\xD2=\xE4" + eol; // code page 1251
        std::vector<ini::Change> changes;
        const int changeCount = std::uniform_int_distribution<int>(1, 10)(random);
        for (int i = 0; i < changeCount; ++i) {
            ini::Change change{pick(sections), pick(keys), std::nullopt, false};
            // 0 removes the key, 1 and 2 write the value as text, and 3 writes it as a stored
            // form.
            const int what = std::uniform_int_distribution<int>(0, 3)(random);
            if (what != 0)
                change.value = pick(values);
            change.asItStands = what == 3;
            changes.push_back(change);
        }
        // The conversion can be dereferenced because the listed lines are all valid UTF-8, and the
        // code page 1251 bytes are added only for kind 4.
        const std::string bytes = kind == 5 ? "\xFF\xFE" + *Utf8ToUtf16(text, ByteOrder::LittleEndian) : text;
        // Changes that cannot be made are compared as well: both sides must then be empty. The
        // bytes are printed by GoogleTest because they may hold NULs and control characters.
        ASSERT_EQ(ini::WithChanges(bytes, changes), oneAfterAnother(bytes, changes))
            << "round " << round << ", text: " << testing::PrintToString(bytes);
    }
}

// Many changes to one long section, the way a settings program writes an array: every key
// written anew, then half of them removed, then the rest of the section, which takes its header.
TEST(Batch, ManyChangesToOneSection)
{
    // [List] is the last section, so its new keys are added at the end of the text in the order of
    // the changes.
    std::string text = "; settings\n[Other]\na=1\n[List]\n";
    std::vector<ini::Change> writes;
    for (int i = 0; i < 2000; ++i)
        writes.push_back({"List", std::to_string(i), std::to_string(i * 2), false});
    text = *ini::WithChanges(text, writes);
    EXPECT_TRUE(text.starts_with("; settings\n[Other]\na=1\n[List]\n0=0\n1=2\n"));
    EXPECT_TRUE(text.ends_with("1999=3998\n"));
    std::vector<ini::Change> removals;
    for (int i = 0; i < 2000; i += 2)
        removals.push_back({"List", std::to_string(i), std::nullopt, false});
    text = *ini::WithChanges(text, removals);
    // Of the 2000 keys the 1000 even ones are gone. The odd ones and a=1 in [Other] make 1001.
    EXPECT_EQ(ini::Entries(text).size(), 1001u);
    // Turns each even key into the odd one after it, 0 into 1 and 1998 into 1999, so the same list
    // now removes the remaining keys.
    for (ini::Change& change : removals)
        change.key = std::to_string(std::stoi(change.key) + 1);
    removals.push_back({"List", "new", "x", false});
    // The removals empty [List] and take its header away. The last change then creates the section
    // again at the end of the text, which is where it stood before.
    EXPECT_EQ(*ini::WithChanges(text, removals), "; settings\n[Other]\na=1\n[List]\nnew=x\n");
}
