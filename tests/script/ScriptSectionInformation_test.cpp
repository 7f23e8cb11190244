/*
 * Exercises the shared section behaviour of ScriptSectionBase (Check, Read, Write and copying) and
 * the INFORMATION section built on it. Each test writes a script with the ScriptLogCapture
 * fixture's Script helper and drains the log with TakeLog, so only the output of the call under
 * test is compared against exact text built with Line and Err. KeyNames and ValueInFile read a
 * written file back through LibProfile after clearing platform::IniFile's cache, so the write
 * tests check the keys, their order and their raw values as stored in the file.
 */
#include "ScriptSectionInformation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibProfile.h"
#include "ScriptLogCapture.h"
#include "ScriptSectionBase.h"

namespace {

// Returns the section's key names in the order LibProfile reports them;
// InformationWriteOrderAndRoundTrip compares this order with the order Write uses.
std::vector<std::string> KeyNames(const std::string& file, const char* section) {
    platform::IniFile::ClearCache();
    LibProfile profile(file.c_str(), LibProfile::MODE_READ);
    profile.ReadKeyNames(section);
    std::vector<std::string> names;
    for (int i = 0; i < profile.GetKeyCount(); ++i) names.push_back(profile.GetKeyName(i));
    return names;
}

// Returns the stored value unparsed, so angle brackets written by a section stay visible, as with
// "<kept as written>".
std::string ValueInFile(const std::string& file, const char* section, const char* key) {
    platform::IniFile::ClearCache();
    LibProfile profile(file.c_str(), LibProfile::MODE_READ);
    return profile.ReadString(section, key);
}

using SectionTest = ScriptLogCapture;

// One Check call: reportMissing and reportPresent are the two logging switches passed to Check,
// present is the expected truth of its int result, and log is the exact text it should leave.
struct CheckCase {
    const char* section;
    bool reportMissing, reportPresent;
    bool present;
    std::string log;
};

TEST_F(SectionTest, CheckReportsPresenceAsAsked) {
    const std::string file = Script("check.spt",
                                    "[FULL]\nA=1\n"
                                    "[EMPTY]\n"
                                    "[BLANKVALUES]\nB=\n");
    // The rows show that the name is matched without regard to case while the log repeats the name
    // as asked ("full"). A section with no keys counts as missing, and a key with an empty value
    // still makes [BLANKVALUES] present. Nothing is logged unless the switch for that outcome is
    // on, and an empty name is a missing section.
    const CheckCase cases[] = {
        {"FULL", true, true, true, Line("@IDS_SECTION@ [FULL] @IDS_AVAILABLE@")},
        {"FULL", true, false, true, ""},
        {"full", false, true, true, Line("@IDS_SECTION@ [full] @IDS_AVAILABLE@")},
        {"EMPTY", true, true, false, Err("!! @IDS_SECTION@ [EMPTY] @IDS_MISSING@ !!")},
        {"EMPTY", false, true, false, ""},
        {"BLANKVALUES", true, false, true, ""},
        {"NONE", true, false, false, Err("!! @IDS_SECTION@ [NONE] @IDS_MISSING@ !!")},
        {"", true, false, false, Err("!! @IDS_SECTION@ [] @IDS_MISSING@ !!")},
    };
    // Drains what Script may have logged, so the first case compares only its own Check output.
    TakeLog();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.section);
        // A fresh object for each case, so nothing from the previous case carries over.
        ScriptSectionBase section;
        section.SetName(c.section);
        EXPECT_EQ(section.Check(file.c_str(), c.reportMissing, c.reportPresent) != 0, c.present);
        EXPECT_EQ(TakeLog(), c.log);
    }

    ScriptSectionBase section;
    section.SetName("FULL");
    // none.spt is never created, so Check cannot read it. It returns 0 both times and logs the
    // read failure only when reportMissing is true.
    const std::string none = m_dir.file("none.spt");
    EXPECT_EQ(section.Check(none.c_str(), true, true), 0);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_CANNOT_READ_FILE@ '" + none + "' !!"));
    EXPECT_EQ(section.Check(none.c_str(), false, true), 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SectionTest, BaseReadTakesTitleAndRemark) {
    // TITLE and REM keep the text before the first '<' when there is any ("The title<ignored>"
    // gives "The title"), otherwise the bracket content ("<bracketed>" gives "bracketed").
    const std::string file = Script("base.spt",
                                    "[S]\nTITLE=The title<ignored>\nREM=<only a parameter>\nOTHER=1\n"
                                    "[T]\nTITLE=<bracketed>\n"
                                    "[U]\nX=1\n");
    TakeLog();
    ScriptSectionBase s;
    s.SetName("S");
    // The result counts the recognised keys read: 2 for S (TITLE and REM), 1 for T, 0 for U whose
    // only key is unknown, and -1 further down for an absent section.
    EXPECT_EQ(s.Read(file.c_str()), 2);
    // The base read logs the heading and the title only; the remark is stored but not logged.
    EXPECT_EQ(TakeLog(), Line("\n--- @IDS_READING_SECTION@ [S] ---") + Line("@IDS_TITLE@ : The title"));
    EXPECT_EQ(s.GetTitle(), "The title");
    EXPECT_EQ(s.GetRem(), "only a parameter");
    // GetSectionKeyCount counts every key, known or not, so S has 3, and names are indexed from 0.
    EXPECT_EQ(s.GetSectionKeyCount(), 3);
    EXPECT_EQ(s.GetSectionKeyName(2), "OTHER");
    // Indexes outside 0..count-1, here 3 and -1, give an empty string.
    EXPECT_EQ(s.GetSectionKeyName(3), "");
    EXPECT_EQ(s.GetSectionKeyName(-1), "");

    ScriptSectionBase t;
    t.SetName("T");
    EXPECT_EQ(t.Read(file.c_str()), 1);
    EXPECT_EQ(t.GetTitle(), "bracketed");
    EXPECT_EQ(t.GetRem(), "");
    TakeLog();

    ScriptSectionBase u;
    u.SetName("U");
    EXPECT_EQ(u.Read(file.c_str()), 0);
    EXPECT_EQ(TakeLog(), Line("\n--- @IDS_READING_SECTION@ [U] ---"));

    // Reading again starts from an empty section.
    s.SetName("ABSENT");
    EXPECT_EQ(s.Read(file.c_str()), -1);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_SECTION@ [ABSENT] @IDS_MISSING@ !!"));
    EXPECT_EQ(s.GetTitle(), "");
    EXPECT_EQ(s.GetSectionKeyCount(), 0);

    // A missing common settings section reads as present and empty.
    ScriptSectionBase common;
    common.SetName("SETTINGS_COMMON");
    // Unlike other names, an absent SETTINGS_COMMON returns 0, not -1, yet the missing section is
    // still logged.
    EXPECT_EQ(common.Read(file.c_str()), 0);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_SECTION@ [SETTINGS_COMMON] @IDS_MISSING@ !!"));
}

TEST_F(SectionTest, BaseWriteAndItsFailure) {
    const std::string file = m_dir.file("write.spt");
    ScriptSectionBase s;
    s.SetName("S");
    s.SetTitle("Title");
    // With only the title set, Write puts a single TITLE key in [S].
    EXPECT_TRUE(s.Write(file.c_str()));
    EXPECT_EQ(KeyNames(file, "S"), std::vector<std::string>{"TITLE"});

    ScriptSectionBase copy;
    // Copy assignment carries both the name and the title.
    copy = s;
    EXPECT_EQ(copy.GetName(), "S");
    EXPECT_EQ(copy.GetTitle(), "Title");

    TakeLog();
    const std::string bad = m_dir.file("missing/folder/x.spt");
    // The parent folder does not exist, so Write returns false.
    EXPECT_FALSE(s.Write(bad.c_str()));
    // A file that does not exist yet may be created: the write itself fails.
    EXPECT_EQ(TakeLog(), "");
    // A null path also returns false.
    EXPECT_FALSE(s.Write(nullptr));
}

TEST_F(SectionTest, BaseWriteLogsAReadOnlyFile) {
    // Skipped for root, whose writes are not stopped by a read-only permission, so the refusal
    // checked below would not happen.
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes read-only files";
    const std::string file = Script("readonly.spt", "[S]\nA=1\n");
    // Leaving only owner_read makes Write fail on a file that exists. Unlike the missing-folder
    // case, this failure is logged with the path.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    ScriptSectionBase s;
    s.SetName("S");
    s.SetTitle("Title");
    TakeLog();
    EXPECT_FALSE(s.Write(file.c_str()));
    EXPECT_EQ(TakeLog(), Err("!! @IDS_CANNOT_WRITE_FILE@ '" + file + "' !!"));
}

TEST_F(SectionTest, InformationReadLogsEveryKey) {
    const std::string file = Script("info.spt",
                                    "[INFORMATION]\n"
                                    "AUTHOR=A. Author\n"
                                    "DATE=2024-05-01\n"
                                    "PURPOSE=Lexical decision 100%\n"
                                    "TITLE=My experiment\n"
                                    "REM=A remark<with a parameter>\n");
    TakeLog();
    ScriptSectionInformation info;
    // Read returns 1 when [INFORMATION] is present.
    EXPECT_EQ(info.Read(file.c_str()), 1);
    // The base read logs the heading and TITLE first. The INFORMATION part then logs AUTHOR, DATE,
    // PURPOSE and VERSION, and repeats TITLE before REM. An absent key such as VERSION is logged
    // as option missing, and its getter returns "".
    EXPECT_EQ(TakeLog(), Line("\n--- @IDS_READING_SECTION@ [INFORMATION] ---") + Line("@IDS_TITLE@ : My experiment") +
                             Line("@IDS_AUTHOR@ : A. Author") + Line("@IDS_DATE@ : 2024-05-01") +
                             Line("@IDS_PURPOSE@ : Lexical decision 100%") +
                             Line("@IDS_VERSION@ : @IDS_OPTION_MISSING@") + Line("@IDS_TITLE@ : My experiment") +
                             Line("@IDS_REM@ : A remark"));
    EXPECT_EQ(info.GetAuthor(), "A. Author");
    EXPECT_EQ(info.GetDate(), "2024-05-01");
    EXPECT_EQ(info.GetPurpose(), "Lexical decision 100%");
    EXPECT_EQ(info.GetVersion(), "");
    EXPECT_EQ(info.GetTitle(), "My experiment");
    // REM keeps only the text before '<', as in the base read.
    EXPECT_EQ(info.GetRem(), "A remark");
}

TEST_F(SectionTest, InformationWithOnlyAnUnknownKeyIsPresent) {
    const std::string file = Script("unknown.spt", "[INFORMATION]\nSOMETHING=1\n[OTHER]\nA=1\n");
    TakeLog();
    ScriptSectionInformation info;
    // A section holding only an unknown key still counts as present (1), and every own label is
    // logged as option missing, in the order AUTHOR, DATE, PURPOSE, VERSION, TITLE, REM.
    EXPECT_EQ(info.Read(file.c_str()), 1);
    std::string expected = Line("\n--- @IDS_READING_SECTION@ [INFORMATION] ---");
    for (const char* label : {"AUTHOR", "DATE", "PURPOSE", "VERSION", "TITLE", "REM"})
        expected += Line(std::string("@IDS_") + label + "@ : @IDS_OPTION_MISSING@");
    EXPECT_EQ(TakeLog(), expected);

    const std::string absent = Script("absent.spt", "[OTHER]\nA=1\n");
    // The same object read from a file without [INFORMATION] returns 0, where the base read gives
    // -1, and logs the missing section.
    EXPECT_EQ(info.Read(absent.c_str()), 0);
    EXPECT_EQ(TakeLog(), Err("!! @IDS_SECTION@ [INFORMATION] @IDS_MISSING@ !!"));
}

TEST_F(SectionTest, InformationWriteOrderAndRoundTrip) {
    const std::string source = Script("source.spt",
                                      "[INFORMATION]\nAUTHOR=<kept as written>\nDATE=d\nPURPOSE=p\n"
                                      "VERSION=1.0\nTITLE=t\nREM=r\n");
    ScriptSectionInformation info;
    ASSERT_EQ(info.Read(source.c_str()), 1);
    // An AUTHOR holding only a bracketed value reads as "", yet Write puts the raw "<kept as
    // written>" back, so the value as read is kept for writing.
    EXPECT_EQ(info.GetAuthor(), "");

    const std::string copy = m_dir.file("copy.spt");
    EXPECT_TRUE(info.Write(copy.c_str()));
    // The write order is TITLE and REM first, then DATE, AUTHOR, VERSION and PURPOSE.
    EXPECT_EQ(KeyNames(copy, "INFORMATION"),
              (std::vector<std::string>{"TITLE", "REM", "DATE", "AUTHOR", "VERSION", "PURPOSE"}));
    EXPECT_EQ(ValueInFile(copy, "INFORMATION", "AUTHOR"), "<kept as written>");

    ScriptSectionInformation back;
    // Reading the copy gives back every value written.
    ASSERT_EQ(back.Read(copy.c_str()), 1);
    EXPECT_EQ(back.GetDate(), "d");
    EXPECT_EQ(back.GetPurpose(), "p");
    EXPECT_EQ(back.GetVersion(), "1.0");
    EXPECT_EQ(back.GetTitle(), "t");
    EXPECT_EQ(back.GetRem(), "r");

    // Without a title or remark read, the own keys come last.
    ScriptSectionInformation fresh;
    fresh.SetAuthor("a");
    fresh.SetDate("d");
    fresh.SetVersion("v");
    fresh.SetPurpose("p");
    const std::string fresher = m_dir.file("fresh.spt");
    EXPECT_TRUE(fresh.Write(fresher.c_str()));
    // No TITLE or REM key is written at all when neither was read or set.
    EXPECT_EQ(KeyNames(fresher, "INFORMATION"), (std::vector<std::string>{"DATE", "AUTHOR", "VERSION", "PURPOSE"}));
}

TEST_F(SectionTest, InformationTitleEmptiedInTheEditorLeavesTheFile) {
    const std::string source = Script("titled.spt", "[INFORMATION]\nTITLE=Old title\nREM=Old remark\nDATE=d\n");
    ScriptSectionInformation info;
    ASSERT_EQ(info.Read(source.c_str()), 1);
    // The emptied title is written as an empty TITLE value instead of keeping "Old title" from the
    // source; ValueInFile gives "" whether the key is blank or gone.
    info.SetTitle("");
    info.SetRem("New remark");
    const std::string saved = m_dir.file("saved.spt");
    EXPECT_TRUE(info.Write(saved.c_str()));
    EXPECT_EQ(ValueInFile(saved, "INFORMATION", "TITLE"), "");
    EXPECT_EQ(ValueInFile(saved, "INFORMATION", "REM"), "New remark");
    EXPECT_EQ(info.GetTitle(), "");
    EXPECT_EQ(info.GetRem(), "New remark");

    // Reset clears the INFORMATION fields and the base remark.
    info.Reset();
    EXPECT_EQ(info.GetDate(), "");
    EXPECT_EQ(info.GetRem(), "");
}

}  // namespace
