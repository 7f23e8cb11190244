/*
 * Tests ScriptKeyBase, which splits a script value into a head and angle-bracketed parameters and
 * composes them back into text. Each test builds keys through SetValue, SetParam or Read, then
 * checks the head, the parameter list and the composed text, so parsing and composing are checked
 * against each other. Read and Write work on script files made in the ScriptLogCapture fixture,
 * whose captured log is drained with TakeLog before the lines under test. platform::IniFile keeps
 * a cache, so every check that reads back after a Write clears that cache first.
 */
#include "ScriptKeyBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibProfile.h"
#include "ScriptLogCapture.h"

namespace {

using Params = std::vector<std::string>;

// Collects the parameters by index up to GetParamCount, so comparisons see empty parameters and
// their order exactly as the key stores them.
std::vector<std::string> ParamsOf(const ScriptKeyBase& key) {
    std::vector<std::string> out;
    for (int i = 0; i < key.GetParamCount(); ++i) out.push_back(key.GetParam(i));
    return out;
}

std::string ValueInFile(const std::string& file, const char* section, const char* key) {
    // Clearing the cache makes the profile read the file as it now is on disk, not a copy loaded
    // before the last Write.
    platform::IniFile::ClearCache();
    LibProfile profile(file.c_str(), LibProfile::MODE_READ);
    return profile.ReadString(section, key);
}

using KeyTest = ScriptLogCapture;

// One SetValue input, with the head, the parameter list and the composed value the key must report
// for it.
struct ParseCase {
    const char* value;
    const char* head;
    Params params;
    const char* composed;
};

TEST_F(KeyTest, ValueSplitsIntoHeadAndParametersAndComposesBack) {
    // Only text before the first '<' is head, so 'x>y' stays head; text between or after
    // parameters (' text ', ' tail') is dropped; blanks are trimmed; a last parameter without '>'
    // is still kept. A parameter holding '<' or '>' is composed wrapped in the %separator% marker
    // ('a<b'), while a partial marker ('%separ%') is plain text. '<>' reads as one empty
    // parameter, yet composes to '' because empty parameters are left out.
    const ParseCase cases[] = {
        {"HEAD<FONT Arial><SIZE 12>", "HEAD", {"FONT Arial", "SIZE 12"}, "HEAD<FONT Arial><SIZE 12>"},
        {" <a>  text <b c> tail", "", {"a", "b c"}, "<a><b c>"},
        {"A<b c", "A", {"b c"}, "A<b c>"},
        {"<%separator%x>y%separator%>", "", {"x>y"}, "<%separator%x>y%separator%>"},
        {"<a><%separator%x>y%separator%>", "", {"a", "x>y"}, "<a><%separator%x>y%separator%>"},
        {"<%separator%<b>%separator%><c>", "", {"<b>", "c"}, "<%separator%<b>%separator%><c>"},
        {"<>", "", {""}, ""},
        {"<a<b>", "", {"a<b"}, "<%separator%a<b%separator%>"},
        {"H <a> <> <\t b \t>", "H", {"a", "", "b"}, "H<a><b>"},
        {"plain text only", "plain text only", {}, "plain text only"},
        {"x>y<z>", "x>y", {"z"}, "x>y<z>"},
        {"<%separator%no closer", "", {"no closer"}, "<no closer>"},
        {"<%separ%x>", "", {"%separ%x"}, "<%separ%x>"},
        {"", "", {}, ""},
        {"  \t ", "", {}, ""},
    };
    // Every case also checks a round trip: the composed text, parsed again, must give the same
    // head and the parameters without the empty ones.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptKeyBase key;
        key.SetValue(c.value);
        EXPECT_EQ(key.GetHead(), c.head);
        EXPECT_EQ(ParamsOf(key), c.params);
        EXPECT_EQ(key.GetValue(), c.composed);
        // The composed text reads back to the same parameters, empty ones aside.
        ScriptKeyBase again;
        again.SetValue(key.GetValue().c_str());
        // In the default mode composing drops empty parameters, so the reread list is expected
        // without them; for 'H <a> <> <\t b \t>' that is a and b.
        Params nonEmpty;
        for (const std::string& p : c.params)
            if (!p.empty()) nonEmpty.push_back(p);
        EXPECT_EQ(ParamsOf(again), nonEmpty);
        EXPECT_EQ(again.GetHead(), c.head);
    }
}

// A parameter's name is its first word and its value is the rest after that blank, inner blanks
// kept ('a  b'). FindParam matches names case-sensitively and returns the first match, so the
// second POSITIVE at index 5 is never found by name.
TEST_F(KeyTest, ParameterNamesValuesAndItems) {
    ScriptKeyBase key;
    key.SetValue("<FONT Arial><SIZE 12><ALONE><NAME a  b><POSITIVE x y z><POSITIVE x  y>");
    EXPECT_EQ(key.GetParamName(0), "FONT");
    EXPECT_EQ(key.GetParamValue(1), "12");
    EXPECT_EQ(key.GetParamName(2), "ALONE");
    EXPECT_EQ(key.GetParamValue(2), "");
    EXPECT_EQ(key.GetParamValue(3), "a  b");
    EXPECT_EQ(key.FindParam("SIZE"), 1);
    EXPECT_EQ(key.FindParam("size"), -1);
    EXPECT_EQ(key.FindParam("POSITIVE"), 4);
    EXPECT_EQ(key.FindParam("NOPE"), -1);
    EXPECT_EQ(key.GetParamValueByName("FONT"), "Arial");
    EXPECT_EQ(key.GetParamValueByName("NOPE"), "");

    struct Item {
        int param, n;
        const char* text;
    };
    // GetParamValueItem splits a value on single blanks: in 'x  y' the double blank gives an empty
    // item 1 and 'y' as item 2. Items past the end, and any item of a parameter with no value
    // (ALONE), are empty.
    const Item items[] = {{4, 0, "x"}, {4, 1, "y"}, {4, 2, "z"}, {4, 3, ""}, {5, 0, "x"},
                          {5, 1, ""},  {5, 2, "y"}, {5, 3, ""},  {2, 0, ""}, {0, 0, "Arial"}};
    for (const Item& it : items) {
        SCOPED_TRACE(testing::Message() << it.param << "/" << it.n);
        EXPECT_EQ(key.GetParamValueItem(it.param, it.n), it.text);
    }
}

// Negative indexes and indexes at or past the count give empty text, SetParam with a negative
// index leaves the value as it was, and FindParam takes nullptr and reports -1.
TEST_F(KeyTest, IndexesOutsideTheListGiveEmptyResults) {
    ScriptKeyBase key;
    key.SetValue("<a b><c>");
    for (int i : {-1, 2, 100}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(key.GetParam(i), "");
        EXPECT_EQ(key.GetParamName(i), "");
        EXPECT_EQ(key.GetParamValue(i), "");
        EXPECT_EQ(key.GetParamValueItem(i, 0), "");
    }
    EXPECT_EQ(key.GetParamValueItem(0, -1), "");
    key.SetParam(-1, "x");
    EXPECT_EQ(key.GetValue(), "<a b><c>");
    EXPECT_EQ(key.FindParam(nullptr), -1);
}

// SetParam past the end pads with empty parameters, so index 3 on an empty key makes four
// parameters, yet the raw value is only '<t>'. SetHead trims blanks, AddParam trims and wraps text
// holding '>' in the separator marker, and AddNamedParam joins name and value with one blank.
TEST_F(KeyTest, EditingRecomposesTheRawValue) {
    ScriptKeyBase key;
    key.SetParam(3, "t");
    EXPECT_EQ(key.GetParamCount(), 4);
    EXPECT_EQ(key.GetRawValue(), "<t>");
    key.SetHead("  HEAD\t");
    EXPECT_EQ(key.GetRawValue(), "HEAD<t>");
    key.AddParam("  >x ");
    EXPECT_EQ(key.GetRawValue(), "HEAD<t><%separator%>x%separator%>");
    key.AddNamedParam("SIZE", "12");
    // Index 5: three padding parameters, 't' at 3, '>x' at 4, then this one.
    EXPECT_EQ(key.GetParam(5), "SIZE 12");
    key.SetParam(0, "first");
    EXPECT_EQ(key.GetValue(), "HEAD<first><t><%separator%>x%separator%><SIZE 12>");

    ScriptKeyBase reread;
    reread.SetValue(key.GetValue().c_str());
    EXPECT_EQ(ParamsOf(reread), (Params{"first", "t", ">x", "SIZE 12"}));
}

// With SetKeepEmptyParams an empty parameter is composed as '<>', so cells keep their places; the
// padding made by SetParam(4) becomes an empty cell too, and a copy keeps the flag.
TEST_F(KeyTest, TableKeysKeepTheirEmptyCells) {
    ScriptKeyBase key;
    key.SetKeepEmptyParams(true);
    key.SetValue("<a><><c>");
    EXPECT_EQ(key.GetValue(), "<a><><c>");
    key.SetParam(4, "e");
    EXPECT_EQ(key.GetValue(), "<a><><c><><e>");
    ScriptKeyBase copy(key);
    EXPECT_TRUE(copy.GetKeepEmptyParams());
    EXPECT_EQ(copy.GetValue(), "<a><><c><><e>");
}

// Copy and assignment carry the mandatory level, the head and the full parameter list including
// the empty one, while the composed value leaves that empty one out. Assignment replaces all four
// old parameters, with none of them left over.
TEST_F(KeyTest, CopyAndAssignmentKeepLevelHeadAndParameters) {
    ScriptKeyBase source;
    source.SetMandatoryLevel(KEY_OPTIONAL | KEY_UNEXPECTED);
    source.SetValue("H<a><><b c>");

    ScriptKeyBase copy(source);
    EXPECT_EQ(copy.GetMandatoryLevel(), KEY_OPTIONAL | KEY_UNEXPECTED);
    EXPECT_EQ(copy.GetHead(), "H");
    EXPECT_EQ(ParamsOf(copy), (Params{"a", "", "b c"}));
    EXPECT_EQ(copy.GetRawValue(), "H<a><b c>");

    ScriptKeyBase target;
    target.SetValue("OLD<x><y><z><w>");
    target = source;
    EXPECT_EQ(target.GetMandatoryLevel(), KEY_OPTIONAL | KEY_UNEXPECTED);
    EXPECT_EQ(ParamsOf(target), (Params{"a", "", "b c"}));
    EXPECT_EQ(target.GetValue(), "H<a><b c>");

    // SetMandatoryLevel returns the level it replaced; the Is queries test the new flags, so after
    // KEY_REQUIRED neither optional nor unexpected is reported.
    EXPECT_EQ(target.SetMandatoryLevel(KEY_REQUIRED), KEY_OPTIONAL | KEY_UNEXPECTED);
    EXPECT_NE(target.IsRequired(), 0);
    EXPECT_EQ(target.IsOptional(), 0);
    EXPECT_EQ(target.IsUnexpected(), 0);
}

// FormatColor reads a decimal, 0x-hex or leading-zero octal number, keeps its low 24 bits, swaps
// the first and last bytes and writes six hex digits. Examples: 255 is 0x0000ff and becomes
// 0xff0000; '010' is octal 8 and becomes 0x080000; 0xFF123456 loses its top byte and becomes
// 0x563412; -1 stays 0xffffff; text without a number gives 0x000000.
TEST_F(KeyTest, FormatColorSwapsRedAndBlue) {
    const std::pair<const char*, const char*> cases[] = {
        {"255", "0xff0000"},        {"0x0000ff", "0xff0000"},   {"0x123456", "0x563412"},
        {"0xFF123456", "0x563412"}, {"010", "0x080000"},        {"no number", "0x000000"},
        {"", "0x000000"},           {"  16711680", "0x0000ff"}, {"-1", "0xffffff"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(ScriptKeyBase::FormatColor(in), out);
        // The same swap turns it back.
        EXPECT_EQ(ScriptKeyBase::FormatColor(ScriptKeyBase::FormatColor(out)), out);
    }
}

// ownLevel is set on the key; a nonzero levelOverride, passed to Read, replaces it for that call,
// as the mixed cases below show.
struct ReadCase {
    const char* key;
    int ownLevel;
    int levelOverride;
    int result;
    const char* log;
};

TEST_F(KeyTest, ReadLogsByLevel) {
    const std::string file = Script("levels.spt",
                                    "[S]\n"
                                    "PRESENT=HEAD<p>\n"
                                    "EMPTY=\n"
                                    "BLANK=   \n");
    // A key counts as missing when absent, empty or only blanks. Only a required level logs a
    // missing key, and only an unexpected level logs a present one; key names match regardless of
    // case.
    const ReadCase cases[] = {
        {"PRESENT", KEY_REQUIRED, 0, 1, ""},
        {"present", KEY_REQUIRED, 0, 1, ""},
        {"MISSING", KEY_REQUIRED, 0, 0, "!! @IDS_KEY@ MISSING @IDS_MISSING@ !!\r\n"},
        {"EMPTY", KEY_REQUIRED, 0, 0, "!! @IDS_KEY@ EMPTY @IDS_MISSING@ !!\r\n"},
        {"BLANK", KEY_REQUIRED, 0, 0, "!! @IDS_KEY@ BLANK @IDS_MISSING@ !!\r\n"},
        {"MISSING", KEY_OPTIONAL, 0, 0, ""},
        {"MISSING", KEY_UNEXPECTED, 0, 0, ""},
        {"PRESENT", KEY_OPTIONAL, 0, 1, ""},
        {"PRESENT", KEY_UNEXPECTED, 0, 1, "!! @IDS_UNEXPECTED_KEY@ : PRESENT !!\r\n"},
        {"MISSING", KEY_REQUIRED, KEY_OPTIONAL, 0, ""},
        {"MISSING", KEY_OPTIONAL, KEY_REQUIRED, 0, "!! @IDS_KEY@ MISSING @IDS_MISSING@ !!\r\n"},
        {"PRESENT", KEY_UNEXPECTED, KEY_OPTIONAL, 1, "!! @IDS_UNEXPECTED_KEY@ : PRESENT !!\r\n"},
        {"PRESENT", KEY_OPTIONAL, KEY_UNEXPECTED, 1, ""},
    };
    // Drops lines logged while the script was made, so each case sees only its own log.
    TakeLog();
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " level " << c.ownLevel << " override " << c.levelOverride);
        ScriptKeyBase key;
        key.SetMandatoryLevel(c.ownLevel);
        // The stale value shows that a failed Read clears the key and a successful one replaces
        // it.
        key.SetValue("STALE<old>");
        EXPECT_EQ(key.Read(file.c_str(), "S", c.key, c.levelOverride, 1), c.result);
        EXPECT_EQ(TakeLog(), c.log);
        if (c.result) {
            EXPECT_EQ(key.GetHead(), "HEAD");
            EXPECT_EQ(ParamsOf(key), Params{"p"});
        } else {
            EXPECT_EQ(key.GetRawValue(), "");
            EXPECT_EQ(key.GetParamCount(), 0);
        }
    }

    ScriptKeyBase key;
    // A file that does not exist reads as a missing key, and with the default level that is logged
    // as for a required key.
    EXPECT_EQ(key.Read(m_dir.file("none.spt").c_str(), "S", "PRESENT"), 0);
    EXPECT_EQ(TakeLog(), "!! @IDS_KEY@ PRESENT @IDS_MISSING@ !!\r\n");
    // KeyExists gives 7 here, as many characters as 'HEAD<p>', and 0 for a null key name or a
    // section without the key.
    EXPECT_EQ(ScriptKeyBase::KeyExists(file.c_str(), "S", "PRESENT"), 7);
    EXPECT_EQ(ScriptKeyBase::KeyExists(file.c_str(), "S", nullptr), 0);
    EXPECT_EQ(ScriptKeyBase::KeyExists(file.c_str(), "OTHER", "PRESENT"), 0);
}

// Key names holding format directives appear literally in the log, and a long line is cut before
// its line end.
TEST_F(KeyTest, LogLinesAreCutAndNeverUsedAsFormats) {
    const std::string file = Script("log.spt", "[S]\nA=1\n");
    TakeLog();
    ScriptKeyBase key;
    key.Read(file.c_str(), "S", "K%d%s%n");
    EXPECT_EQ(TakeLog(), "!! @IDS_KEY@ K%d%s%n @IDS_MISSING@ !!\r\n");

    const std::string longName(3000, 'K');
    key.Read(file.c_str(), "S", longName.c_str());
    // The message text cut to 2046 characters, so a 3000-character name loses the rest of the
    // message, then CRLF.
    const std::string expected = ("!! @IDS_KEY@ " + longName).substr(0, 2046) + "\r\n";
    EXPECT_EQ(TakeLog(), expected);
}

struct WriteCase {
    int kind;
    const char* written;
};

// By kind: 0 and 3 write the value unchanged; 1, 2 and 4 swap BKCOLOR 255 into 0xff0000; 8 also
// drops TXTCOLOR, FONT and SIZE. TXTCOLOR 0x00ff00 looks untouched in every case because swapping
// its outer bytes gives the same number.
TEST_F(KeyTest, WriteConvertsColoursAndDropsNamesByFormatKind) {
    const char* value = "F.BMP<FILE a.bmp><BKCOLOR 255><TXTCOLOR 0x00ff00><FONT Arial><SIZE 12><POSITION 68>";
    const WriteCase cases[] = {
        {0, "F.BMP<FILE a.bmp><BKCOLOR 255><TXTCOLOR 0x00ff00><FONT Arial><SIZE 12><POSITION 68>"},
        {1, "F.BMP<FILE a.bmp><BKCOLOR 0xff0000><TXTCOLOR 0x00ff00><FONT Arial><SIZE 12><POSITION 68>"},
        {2, "F.BMP<FILE a.bmp><BKCOLOR 0xff0000><TXTCOLOR 0x00ff00><FONT Arial><SIZE 12><POSITION 68>"},
        {4, "F.BMP<FILE a.bmp><BKCOLOR 0xff0000><TXTCOLOR 0x00ff00><FONT Arial><SIZE 12><POSITION 68>"},
        {8, "F.BMP<FILE a.bmp><BKCOLOR 0xff0000><POSITION 68>"},
        {3, "F.BMP<FILE a.bmp><BKCOLOR 255><TXTCOLOR 0x00ff00><FONT Arial><SIZE 12><POSITION 68>"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string file = m_dir.file("kind" + std::to_string(c.kind) + ".spt");
        ScriptKeyBase key;
        key.SetValue(value);
        // Write succeeds for every kind and also stores the converted text back into the key.
        EXPECT_TRUE(key.Write(file.c_str(), "S", "K", c.kind));
        EXPECT_EQ(ValueInFile(file, "S", "K"), c.written);
        // The key itself now holds what was written.
        EXPECT_EQ(key.GetRawValue(), c.written);
    }
}

// A value that composes to nothing (no parameters, one empty one, or blank ones that trim to
// empty) is not written: Write still returns true and the old line stays.
TEST_F(KeyTest, EmptyValuesWriteNothingAndKeepTheOldLine) {
    const std::string file = Script("empty.spt", "[S]\nK=old\n");
    ScriptKeyBase empty;
    EXPECT_TRUE(empty.Write(file.c_str(), "S", "K"));
    ScriptKeyBase brackets;
    brackets.SetValue("<>");
    EXPECT_TRUE(brackets.Write(file.c_str(), "S", "K"));
    ScriptKeyBase blanks;
    blanks.SetValue("< ><\t>");
    EXPECT_TRUE(blanks.Write(file.c_str(), "S", "K"));
    EXPECT_EQ(ValueInFile(file, "S", "K"), "old");

    // A table cell that is empty is a cell all the same.
    ScriptKeyBase cell;
    // With empty parameters kept, '<>' composes to itself and so replaces the old line.
    cell.SetKeepEmptyParams(true);
    cell.SetValue("<>");
    EXPECT_TRUE(cell.Write(file.c_str(), "S", "K"));
    EXPECT_EQ(ValueInFile(file, "S", "K"), "<>");

    const std::string fresh = m_dir.file("never.spt");
    // Writing an empty key to a file that does not exist reports success and does not create the
    // file.
    EXPECT_TRUE(empty.Write(fresh.c_str(), "S", "K"));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// Write returns false for a path in a folder that does not exist and for a null file name, and
// neither failure logs anything.
TEST_F(KeyTest, WriteFailsWhenTheFileCannotBeWritten) {
    ScriptKeyBase key;
    key.SetValue("<v>");
    EXPECT_FALSE(key.Write(m_dir.file("no/such/folder.spt").c_str(), "S", "K"));
    EXPECT_FALSE(key.Write(nullptr, "S", "K"));
    EXPECT_EQ(TakeLog(), "");
}

// Round trip through a file: a head with a blank, a parameter wrapped in the separator marker and
// one holding '%d' come back unchanged.
TEST_F(KeyTest, WriteThenReadKeepsEveryParameter) {
    const std::string file = m_dir.file("trip.spt");
    ScriptKeyBase key;
    key.SetValue("head text<a b><%separator%<x>%separator%><c%d>");
    ASSERT_TRUE(key.Write(file.c_str(), "S", "K"));
    // The cache is cleared so Read sees the file Write just made.
    platform::IniFile::ClearCache();
    ScriptKeyBase back;
    ASSERT_EQ(back.Read(file.c_str(), "S", "K"), 1);
    EXPECT_EQ(back.GetHead(), "head text");
    EXPECT_EQ(ParamsOf(back), (Params{"a b", "<x>", "c%d"}));
}

}  // namespace
