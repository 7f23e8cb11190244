/*
 * Tests ScriptSectionTrialData, which reads the TRIAL_DATA section as a table. FIELDS names the
 * columns, each TRIALn key gives row n-1 as bracketed cells, and GetCell takes a column and a row,
 * both counted from 0. Read logs the title, remark, each field name and a size summary, and
 * reports every bad row or key. ResolveFieldRef then replaces a '#' reference in a text with one
 * cell of a given row. Write and the SetCell/SetFieldName editing calls are checked by reading the
 * written file back, either raw through ValueInFile or parsed by a second object.
 */
#include "ScriptSectionTrialData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibProfile.h"
#include "ScriptLogCapture.h"

namespace {

// Reads one value back unparsed, so the exact brackets Write produced for cells and names can be
// compared.
std::string ValueInFile(const std::string& file, const char* section, const char* key) {
    platform::IniFile::ClearCache();
    LibProfile profile(file.c_str(), LibProfile::MODE_READ);
    return profile.ReadString(section, key);
}

const std::string kHeading = Line("\n--- @IDS_READING_SECTION@ [TRIAL_DATA] ---");
// Logged when REM and FIELDS are absent; an absent TITLE logs nothing, as every case below shows.
const std::string kNoRemNoFields =
    Line("@IDS_REM@ : @IDS_OPTION_MISSING@") + Line("@IDS_FIELDS@ : @IDS_OPTION_MISSING@");

using TrialDataTest = ScriptLogCapture;

TEST_F(TrialDataTest, ReadsTheTableAndLogsIt) {
    const std::string file = Script("table.spt",
                                    "[TRIAL_DATA]\n"
                                    "TITLE=Words\n"
                                    "REM=Lexical list\n"
                                    "FIELDS=<word><freq><answer>\n"
                                    "TRIAL1=first row<a><b><c>\n"
                                    "TRIAL2=<d><e 2><f>\n");
    TakeLog();
    ScriptSectionTrialData data;
    // The text before the first '<' of a row, "first row", is not a cell, and spaces inside a
    // bracket are kept, as in "e 2".
    EXPECT_EQ(data.Read(file.c_str()), 1);
    // Field lines are numbered from 1, and the summary gives columns by rows, here 3 by 2.
    EXPECT_EQ(TakeLog(), kHeading + Line("@IDS_TITLE@ : Words") + Line("@IDS_REM@ : Lexical list") +
                             Line("\t@IDS_FIELDS@ n\xB0"
                                  "1 : word") +
                             Line("\t@IDS_FIELDS@ n\xB0"
                                  "2 : freq") +
                             Line("\t@IDS_FIELDS@ n\xB0"
                                  "3 : answer") +
                             Line("[TRIAL_DATA] : @IDS_CORRECT@ (3 @IDS_COLUMNS@ x 2 @IDS_ROWS@)"));
    EXPECT_EQ(data.GetRowCount(), 2);
    EXPECT_EQ(data.GetColumnCount(), 3);
    EXPECT_EQ(data.GetFieldCount(), 3);
    EXPECT_EQ(data.GetFieldName(1), "freq");
    EXPECT_EQ(data.GetCell(0, 0), "a");
    EXPECT_EQ(data.GetCell(1, 1), "e 2");
    EXPECT_EQ(data.GetTitle(), "Words");
    EXPECT_EQ(data.GetRem(), "Lexical list");
    // HasKey returns non-zero for a key present in the section and 0 for one that is not.
    EXPECT_EQ(data.HasKey(file.c_str(), "TRIAL2"), 11);
    EXPECT_EQ(data.HasKey(file.c_str(), "TRIAL3"), 0);
}

struct FailCase {
    const char* name;
    const char* content;
    int result;
    std::string log;
    // The row count expected after the read, whatever the read returned.
    int rows;
};

TEST_F(TrialDataTest, EveryProblemOfTheTableIsLogged) {
    // The first row with cells sets the column count; each row with another count is logged with
    // its own count over the expected one, yet still counted. A missing TRIALn is logged: TRIAL1
    // and TRIAL3 keep one row, while TRIAL1, TRIAL3 and TRIAL4 keep three. Key names are case
    // sensitive, so "trial1" and "Title" are unexpected, though "Title" is still logged as the
    // title. Any unexpected key leaves no row read. An empty value counts as a missing key, while
    // "<>" is one empty cell.
    const FailCase cases[] = {
        {"row shorter than the first", "TRIAL1=<a><b><c>\nTRIAL2=<d><e>\n", 0,
         kHeading + kNoRemNoFields + Err("!! [TRIAL_DATA] TRIAL2 : @IDS_INCORRECT_NUM_PARAM@ (2 / 3 @IDS_FIELDS@) !!"),
         2},
        {"two bad rows", "TRIAL1=<a><b><c>\nTRIAL2=<d>\nTRIAL3=<e><f><g><h>\n", 0,
         kHeading + kNoRemNoFields + Err("!! [TRIAL_DATA] TRIAL2 : @IDS_INCORRECT_NUM_PARAM@ (1 / 3 @IDS_FIELDS@) !!") +
             Err("!! [TRIAL_DATA] TRIAL3 : @IDS_INCORRECT_NUM_PARAM@ (4 / 3 @IDS_FIELDS@) !!"),
         3},
        {"gap in the numbering", "TRIAL1=<a>\nTRIAL3=<c>\n", 0,
         kHeading + kNoRemNoFields + Err("!! @IDS_KEY@ TRIAL2 @IDS_MISSING@ !!"), 1},
        {"gap before two rows", "TRIAL1=<a>\nTRIAL3=<c>\nTRIAL4=<d>\n", 0,
         kHeading + kNoRemNoFields + Err("!! @IDS_KEY@ TRIAL2 @IDS_MISSING@ !!"), 3},
        {"row key that is no number", "TRIAL1=<a>\nTRIALS=<b>\n", 0,
         kHeading + kNoRemNoFields + Err("!! @IDS_KEY@ TRIAL2 @IDS_MISSING@ !!"), 1},
        {"row key in lower case", "trial1=<a>\n", 0,
         kHeading + kNoRemNoFields + Err("!! [TRIAL_DATA] @IDS_UNEXPECTED_KEY@ : trial1 !!"), 0},
        {"title in mixed case", "Title=x\nTRIAL1=<a>\n", 0,
         kHeading + Line("@IDS_TITLE@ : x") + kNoRemNoFields + Err("!! [TRIAL_DATA] @IDS_UNEXPECTED_KEY@ : Title !!"),
         0},
        {"unknown keys stop before the rows", "X=1\nTRIAL1=<a><b>\nY=2\nTRIAL2=<c>\n", 0,
         kHeading + kNoRemNoFields + Err("!! [TRIAL_DATA] @IDS_UNEXPECTED_KEY@ : X !!") +
             Err("!! [TRIAL_DATA] @IDS_UNEXPECTED_KEY@ : Y !!"),
         0},
        {"only row without a cell", "TRIAL1=no cell\n", 0,
         kHeading + kNoRemNoFields + Err("!! [TRIAL_DATA] : @IDS_INCORRECT_NUM_PARAM@ !!"), 1},
        {"no row at all", "FIELDS=<a>\n", 0,
         kHeading + Line("@IDS_REM@ : @IDS_OPTION_MISSING@") +
             Line("\t@IDS_FIELDS@ n\xB0"
                  "1 : a") +
             Err("!! [TRIAL_DATA] : @IDS_INCORRECT_NUM_PARAM@ !!"),
         0},
        {"first row without a cell", "TRIAL1=no cell\nTRIAL2=<a><b>\n", 0,
         kHeading + kNoRemNoFields + Err("!! [TRIAL_DATA] TRIAL1 : @IDS_INCORRECT_NUM_PARAM@ (0 / 2 @IDS_FIELDS@) !!"),
         2},
        {"empty row value", "TRIAL1=<a>\nTRIAL2=\n", 0,
         kHeading + kNoRemNoFields + Err("!! @IDS_KEY@ TRIAL2 @IDS_MISSING@ !!"), 1},
        {"one empty cell is a cell", "TRIAL1=<>\nTRIAL2=<x>\n", 1,
         kHeading + kNoRemNoFields + Line("[TRIAL_DATA] : @IDS_CORRECT@ (1 @IDS_COLUMNS@ x 2 @IDS_ROWS@)"), 2},
    };
    int n = 0;
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name, numbered by n.
        const std::string file =
            Script("case" + std::to_string(n++) + ".spt", std::string("[TRIAL_DATA]\n") + c.content);
        TakeLog();
        ScriptSectionTrialData data;
        EXPECT_EQ(data.Read(file.c_str()), c.result);
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(data.GetRowCount(), c.rows);
    }

    const std::string absent = Script("absent.spt", "[OTHER]\nA=1\n");
    ScriptSectionTrialData data;
    // An absent section gives 0 and is logged as missing.
    EXPECT_EQ(data.Read(absent.c_str()), 0);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_SECTION@ [TRIAL_DATA] @IDS_MISSING@ !!"));
}

TEST_F(TrialDataTest, GapLeavesTheMissingRowEmpty) {
    const std::string file = Script("gap.spt", "[TRIAL_DATA]\nTRIAL1=<a>\nTRIAL3=<c>\nTRIAL4=<d>\n");
    ScriptSectionTrialData data;
    // The gap fails the read, yet row 1 stays in the table as an empty cell between the values of
    // TRIAL1 and TRIAL3.
    EXPECT_EQ(data.Read(file.c_str()), 0);
    EXPECT_EQ(data.GetCell(0, 0), "a");
    EXPECT_EQ(data.GetCell(0, 1), "");
    EXPECT_EQ(data.GetCell(0, 2), "c");
}

struct RefCase {
    const char* text;
    bool ok;
    const char* result;
};

TEST_F(TrialDataTest, ReferencesByNumberAndByNameInAnyCase) {
    const std::string file = Script("refs.spt",
                                    "[TRIAL_DATA]\nFIELDS=<word><freq><answer>\n"
                                    "TRIAL1=<a><b><c>\nTRIAL2=<d><e><f>\n");
    ScriptSectionTrialData data;
    ASSERT_EQ(data.Read(file.c_str()), 1);
    TakeLog();
    // A text without '#' is left as it is and succeeds. A reference is a 1-based column number or
    // a field name in any case, with the '#' before or after it ("freq#", "2#x" and "##3" all
    // resolve), and a leading space is allowed. On success the whole text becomes the cell.
    // Numbers outside 1..3, however large, an unknown name and a lone '#' all fail, leave the text
    // unchanged and are logged with the column count as the maximum.
    const RefCase cases[] = {
        {"no reference", true, "no reference"},
        {"", true, ""},
        {"#2", true, "b"},
        {"#FREQ", true, "b"},
        {"#freq", true, "b"},
        {"#FrEq", true, "b"},
        {"freq#", true, "b"},
        {"2#x", true, "b"},
        {"##3", true, "c"},
        {"#word", true, "a"},
        {"# 1", true, "a"},
        {"#0", false, "#0"},
        {"#4", false, "#4"},
        {"#-1", false, "#-1"},
        {"#WORDS", false, "#WORDS"},
        {"#", false, "#"},
        {"#99999999999", false, "#99999999999"},
        {"#-2147483648", false, "#-2147483648"},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // Row 0 is TRIAL1.
        EXPECT_EQ(data.ResolveFieldRef(text, 0), c.ok);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(TakeLog(), c.ok ? "" : Err(std::string("!! ") + c.text + " : @IDS_WRONG_PARAM@ (max=#3)"));
        // The same text taken apart once, as a command's parameter is.
        std::string out = "untouched";
        // The TrialText overload writes to out only on success, so out keeps "untouched" when the
        // reference fails.
        EXPECT_EQ(data.ResolveFieldRef(TrialText::Of(c.text), 0, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.result : "untouched");
        EXPECT_EQ(TakeLog(), c.ok ? "" : Err(std::string("!! ") + c.text + " : @IDS_WRONG_PARAM@ (max=#3)"));
    }
    std::string text = "#ANSWER";
    // Row 1 is TRIAL2, so "#ANSWER" gives its third cell, "f".
    EXPECT_TRUE(data.ResolveFieldRef(text, 1));
    EXPECT_EQ(text, "f");

    // A row outside the table resolves nothing.
    for (int row : {-1, 2, 1000}) {
        std::string outside = "#1";
        EXPECT_FALSE(data.ResolveFieldRef(outside, row));
        EXPECT_EQ(outside, "#1");
    }
    std::string plain = "plain";
    // A text with no reference succeeds for any row, since there is nothing to look up.
    EXPECT_TRUE(data.ResolveFieldRef(plain, 1000));
}

TEST_F(TrialDataTest, FewerNamesThanColumns) {
    const std::string file = Script("names.spt", "[TRIAL_DATA]\nFIELDS=<x><y>\nTRIAL1=<a><b><c>\n");
    ScriptSectionTrialData data;
    ASSERT_EQ(data.Read(file.c_str()), 1);
    // A column without a name is still reached by number, and named columns by name; the unnamed
    // third column's name reads as "".
    std::string third = "#3";
    EXPECT_TRUE(data.ResolveFieldRef(third, 0));
    EXPECT_EQ(third, "c");
    std::string second = "#Y";
    EXPECT_TRUE(data.ResolveFieldRef(second, 0));
    EXPECT_EQ(second, "b");
    EXPECT_EQ(data.GetFieldName(2), "");
}

TEST_F(TrialDataTest, RoundTripKeepsEmptyCellsInPlace) {
    const std::string source = Script("source.spt",
                                      "[TRIAL_DATA]\nTITLE=t\nREM=r\nFIELDS=<w><><x>\n"
                                      "TRIAL1=<a><><c>\nTRIAL2=<><><>\nTRIAL3=<%separator%<b>%separator%><y><z>\n");
    ScriptSectionTrialData data;
    ASSERT_EQ(data.Read(source.c_str()), 1);
    const std::string copy = m_dir.file("copy.spt");
    ASSERT_TRUE(data.Write(copy.c_str()));
    // An all-empty row is written as three empty brackets, and the empty middle field name keeps
    // its place, so the column positions survive.
    EXPECT_EQ(ValueInFile(copy, "TRIAL_DATA", "TRIAL2"), "<><><>");
    EXPECT_EQ(ValueInFile(copy, "TRIAL_DATA", "FIELDS"), "<w><><x>");

    ScriptSectionTrialData back;
    ASSERT_EQ(back.Read(copy.c_str()), 1);
    EXPECT_EQ(back.GetTitle(), "t");
    EXPECT_EQ(back.GetRem(), "r");
    ASSERT_EQ(back.GetRowCount(), 3);
    ASSERT_EQ(back.GetColumnCount(), 3);
    ASSERT_EQ(back.GetFieldCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(back.GetCell(c, r), data.GetCell(c, r)) << r << "/" << c;
    // The TRIAL3 cell wrapped in %separator% markers reads as the literal "<b>", both from the
    // source and from the copy.
    EXPECT_EQ(back.GetCell(0, 2), "<b>");
    EXPECT_EQ(back.GetFieldName(1), "");
    EXPECT_EQ(back.GetFieldName(2), "x");

    // A one-column table whose cell is empty keeps its row.
    const std::string single = Script("single.spt", "[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<>\nTRIAL3=<z>\n");
    ScriptSectionTrialData one;
    ASSERT_EQ(one.Read(single.c_str()), 1);
    const std::string singleCopy = m_dir.file("single-copy.spt");
    ASSERT_TRUE(one.Write(singleCopy.c_str()));
    ScriptSectionTrialData oneBack;
    EXPECT_EQ(oneBack.Read(singleCopy.c_str()), 1);
    EXPECT_EQ(oneBack.GetRowCount(), 3);
    EXPECT_EQ(oneBack.GetCell(0, 2), "z");
}

TEST_F(TrialDataTest, EditingCellsAndNames) {
    ScriptSectionTrialData data;
    // Setting a cell beyond the table grows it: column 2 of row 1 gives 2 rows and 3 columns, and
    // every new cell is empty.
    data.SetCell(2, 1, "c");
    EXPECT_EQ(data.GetRowCount(), 2);
    EXPECT_EQ(data.GetColumnCount(), 3);
    EXPECT_EQ(data.GetCell(2, 1), "c");
    EXPECT_EQ(data.GetCell(0, 1), "");
    EXPECT_EQ(data.GetCell(0, 0), "");
    // SetCell trims the surrounding spaces, and GetColumnCount then reports 1.
    data.SetCell(0, 0, " a ");
    EXPECT_EQ(data.GetCell(0, 0), "a");
    EXPECT_EQ(data.GetColumnCount(), 1);
    data.SetCell(1, 0, "b");
    data.SetCell(2, 0, "x");
    // Naming field 1 makes the field count 2, with field 0 named "".
    data.SetFieldName(1, "second");
    EXPECT_EQ(data.GetFieldCount(), 2);
    EXPECT_EQ(data.GetFieldName(0), "");
    EXPECT_EQ(data.GetFieldName(1), "second");

    // Any negative index, or one beyond the table, reads as "".
    for (auto [column, row] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {0, 2}, {3, 0}, {9, 9}})
        EXPECT_EQ(data.GetCell(column, row), "") << column << "/" << row;
    // SetCell ignores negative indexes, so the table keeps its 2 rows.
    data.SetCell(-1, 0, "ignored");
    data.SetCell(0, -1, "ignored");
    EXPECT_EQ(data.GetRowCount(), 2);
    EXPECT_EQ(data.GetFieldName(-1), "");

    const std::string file = m_dir.file("edited.spt");
    data.SetRem("remark");
    ASSERT_TRUE(data.Write(file.c_str()));
    // Each row is written with all three columns, empty ones as "<>", and FIELDS with its two
    // names.
    EXPECT_EQ(ValueInFile(file, "TRIAL_DATA", "TRIAL1"), "<a><b><x>");
    EXPECT_EQ(ValueInFile(file, "TRIAL_DATA", "TRIAL2"), "<><><c>");
    EXPECT_EQ(ValueInFile(file, "TRIAL_DATA", "FIELDS"), "<><second>");
    EXPECT_EQ(ValueInFile(file, "TRIAL_DATA", "REM"), "remark");

    // Reset empties the table, the field names and the remark.
    data.Reset();
    EXPECT_EQ(data.GetRowCount(), 0);
    EXPECT_EQ(data.GetColumnCount(), 0);
    EXPECT_EQ(data.GetFieldCount(), 0);
    EXPECT_EQ(data.GetRem(), "");
}

}  // namespace
