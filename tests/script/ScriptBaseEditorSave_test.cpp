// The editor's read and save of a whole script: a read that stops at a
// failing section, and sections that hold nothing yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include <sys/stat.h>

#include "RecordingPrompt.h"
#include "RecordingReplaceSteps.h"
#include "ScriptLogCapture.h"
#include "ScriptZandrel.h"

namespace {

using EditorSaveTest = ScriptLogCapture;

std::string SectionOf(const std::string& text, const std::string& name) {
    const std::size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) return "<none>";
    const std::size_t end = text.find("\r\n[", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

// Each script fails to load, yet a save to another file must leave the original as it was and
// write back whole every section in keptWhole. The cases differ in where the read fails: one cell
// too many in TRIAL2, no INFORMATION section (so even TRIAL_DATA is kept), or an unknown command
// in TRIAL_EVENTS, which leaves only EVENTS_G1 to check.
TEST_F(EditorSaveTest, ASaveAfterAFailedReadKeepsTheSectionsTheReadNeverReached) {
    const std::string tail =
        "[TRIAL_EVENTS]\nX10=CLEAR_SCREEN\nX20=START_CHRONO\n"
        "[SETTINGS_COMMON]\nPAUSE=<300>\n"
        "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nINPUT=<A CK_A>\n"
        "[EVENTS_G1]\nX10=WAIT<10>\n";
    struct Case {
        const char* name;
        std::string content;
        std::vector<const char*> keptWhole;
    } cases[] = {
        {"a row with a cell too many",
         "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y><z>\n" + tail,
         {"TRIAL_EVENTS", "SETTINGS_COMMON", "SETTINGS_GROUP1", "EVENTS_G1"}},
        {"no information",
         "[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y>\n" + tail,
         {"TRIAL_DATA", "TRIAL_EVENTS", "SETTINGS_COMMON", "SETTINGS_GROUP1", "EVENTS_G1"}},
        {"an unknown command",
         "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y>\n" +
             std::string("[TRIAL_EVENTS]\nX10=NO_SUCH_COMMAND\n[EVENTS_G1]\nX10=WAIT<10>\n"),
         {"EVENTS_G1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Script("broken" + std::to_string(n) + ".spt", c.content);
        const std::string before = testsupport::ReadAll(path);
        ScriptZandrel script;
        script.SetFilePath(path.c_str());
        EXPECT_FALSE(script.Load(true));
        const std::string copy = m_dir.file("copy" + std::to_string(n++) + ".spt");
        // Save must still succeed after the failed load, and writing the copy must not touch the
        // source.
        ASSERT_TRUE(script.Save(copy.c_str(), 99));
        EXPECT_EQ(testsupport::ReadAll(path), before);
        const std::string saved = testsupport::ReadAll(copy);
        for (const char* section : c.keptWhole)
            EXPECT_EQ(SectionOf(saved, section), SectionOf(before, section)) << section << "\n" << saved;
    }
}

// A model that was never loaded writes only the date it was given and the three section heads,
// each line ending in CRLF. The IniFile cache is cleared before the reload so that it reads the
// file just written; that file must load and give back the date, with no trial rows and no event
// commands.
TEST_F(EditorSaveTest, ANewScriptIsWrittenWithItsRequiredSectionsAndLoadsAgain) {
    const std::string path = m_dir.file("new.spt");
    {
        ScriptZandrel script;
        script.GetInformation()->SetDate("07/03/2016");
        ASSERT_TRUE(script.Save(path.c_str(), 99));
    }
    const std::string saved = testsupport::ReadAll(path);
    EXPECT_EQ(saved, "[INFORMATION]\r\nDATE=07/03/2016\r\n[TRIAL_DATA]\r\n[TRIAL_EVENTS]\r\n");
    platform::IniFile::ClearCache();
    ScriptZandrel again;
    again.SetFilePath(path.c_str());
    EXPECT_TRUE(again.Load(true));
    EXPECT_EQ(again.GetInformation()->GetDate(), "07/03/2016");
    EXPECT_EQ(again.GetTrialDataRowCount(), 0);
    EXPECT_EQ(again.GetEventCommandCount(), 0);
}

// Every (section, key) = value of a file.
std::map<std::pair<std::string, std::string>, std::string> AllKeys(const std::string& path) {
    // The cache is cleared first so the keys come from the file as it now stands. Each (section,
    // key) pair holds one value, and a later read of the same pair replaces an earlier one.
    platform::IniFile::ClearCache();
    std::map<std::pair<std::string, std::string>, std::string> keys;
    for (const std::string& section : platform::IniFile::GetSectionNames(path))
        for (const std::string& key : platform::IniFile::GetKeyNames(path, section.c_str())) {
            std::string value;
            platform::IniFile::ReadString(path, section.c_str(), key.c_str(), value);
            keys[{section, key}] = value;
        }
    return keys;
}

// Each script has group settings the load refuses, and the save goes over the same file. Every
// (section, key) with its value that was there before must still be there after; extra keys are
// allowed. Each group head must be in the saved text exactly when it was in the input. An empty
// SETTINGS_GROUP1 before a valid group 2 reloads as one group numbered 2, so group numbers are not
// positions.
TEST_F(EditorSaveTest, ASaveKeepsWhatTheReadRefusedAndLoadsAgainWithEveryKey) {
    const std::string head =
        "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<x>\nTRIAL2=<y>\n"
        "[TRIAL_EVENTS]\nX10=CLEAR_SCREEN\nX20=START_CHRONO\n";
    struct Case {
        const char* name;
        std::string groups;
        int groupsLoaded;  // after the save, read again
        int lastNumber;    // the number of the last group loaded
    } cases[] = {
        {"an order beyond the rows", "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-5>\nINPUT=<A CK_A>\n", 1, 1},
        {"an input key of no known kind", "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nINPUT=<A CK_A><B XX_B>\n", 1, 1},
        {"a group whose every key was refused",
         "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-9>\n[SETTINGS_GROUP2]\nTRIAL_ORDER=<1-2>\nINPUT=<A CK_A>\n", 2, 2},
        {"an empty group before another", "[SETTINGS_GROUP1]\n[SETTINGS_GROUP2]\nTRIAL_ORDER=<1-2>\n", 1, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Script("refused" + std::to_string(n++) + ".spt", head + c.groups);
        const auto before = AllKeys(path);
        {
            ScriptZandrel script;
            script.SetFilePath(path.c_str());
            // The load's result is not checked, since the test is about what the save keeps of a
            // script read only in part.
            script.Load(true);
            ASSERT_TRUE(script.Save(path.c_str(), 99));
        }
        const auto after = AllKeys(path);
        for (const auto& [key, value] : before) {
            auto found = after.find(key);
            ASSERT_NE(found, after.end()) << key.first << " " << key.second;
            EXPECT_EQ(found->second, value) << key.first << " " << key.second;
        }
        const std::string saved = testsupport::ReadAll(path);
        for (const char* group : {"[SETTINGS_GROUP1]", "[SETTINGS_GROUP2]"})
            EXPECT_EQ(saved.find(group) != std::string::npos, c.groups.find(group) != std::string::npos) << saved;
        ScriptZandrel again;
        again.SetFilePath(path.c_str());
        again.Load(true);
        EXPECT_EQ(again.GetGroupCount(), c.groupsLoaded);
        const int last = again.GetGroupCount() - 1;
        EXPECT_EQ(again.GetGroupNumber(last), c.lastNumber);
    }
}

// Saving through a symlink must write the new author into the target and keep link.spt a link. It
// must also keep the target's mode 0640 (owner read and write, group read) and leave only the two
// .spt names in the folder, with no entry whose name begins with ".target".
TEST_F(EditorSaveTest, ASaveThroughALinkWritesItsTargetKeepsItsModeAndLeavesNoTempFile) {
    const std::string target = Script("target.spt", "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\n[TRIAL_EVENTS]\n");
    ::chmod(target.c_str(), 0640);
    const std::string link = m_dir.file("link.spt");
    std::filesystem::create_symlink(target, link);
    ScriptZandrel script;
    script.SetFilePath(link.c_str());
    ASSERT_TRUE(script.Load(true));
    script.GetInformation()->SetAuthor("b");
    ASSERT_TRUE(script.Save(link.c_str(), 99));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(testsupport::ReadAll(target).find("AUTHOR=b"), std::string::npos);
    EXPECT_EQ(
        std::filesystem::status(target).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.path().extension() == ".spt" ? 1 : 0;
    EXPECT_EQ(files, 2);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".target", 0), std::string::npos) << entry.path();
}

}  // namespace

namespace {

TEST_F(EditorSaveTest, ASaveThatFailsHalfWayKeepsTheOldScriptAndLeavesNoTempFile) {
    // The temp file is made, then a value that would split its line is refused.
    const std::string path = Script("kept.spt", "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\n[TRIAL_EVENTS]\n");
    const std::string before = testsupport::ReadAll(path);
    ScriptZandrel script;
    script.SetFilePath(path.c_str());
    ASSERT_TRUE(script.Load(true));
    script.GetInformation()->SetAuthor("b\nTITLE=injected");
    EXPECT_FALSE(script.Save(path.c_str(), 99));
    EXPECT_EQ(testsupport::ReadAll(path), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        if (entry.path().extension() != ".log") names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kept.spt"});
}

}  // namespace

namespace {

// A fixture of the script model's tests, copied where a test may write.
std::string CopyFixture(const testsupport::TempDir& dir, const std::string& name) {
    // Copies the named fixture from FixturesDir()/script into the test's folder, then clears the
    // IniFile cache so a read of this path cannot return what was cached for an earlier file of
    // the same name.
    const std::string path = dir.file(name);
    testsupport::WriteAll(path, testsupport::ReadAll((testsupport::FixturesDir() / "script" / name).string()));
    platform::IniFile::ClearCache();
    return path;
}

// For each read stopped inside a section, nothing is reported lost while the model is unedited,
// and a save to a new file reproduces the original byte for byte.
TEST_F(EditorSaveTest, ASaveAfterAReadThatStoppedInASectionWritesThatSectionBackAsRead) {
    // Each read stops inside a section: a missing row number (the rows after
    // it were never read), a key no table row has (no row read), a command
    // key holding a blank (the read cannot name it).
    for (const char* name : {"partial_row_gap.spt", "partial_row_key.spt", "partial_blank_command.spt"}) {
        SCOPED_TRACE(name);
        const std::string path = CopyFixture(m_dir, name);
        const std::string before = testsupport::ReadAll(path);
        ScriptZandrel script;
        script.SetFilePath(path.c_str());
        EXPECT_FALSE(script.Load(true));
        EXPECT_TRUE(script.GetLinesASaveWouldLose().empty());
        const std::string copy = m_dir.file(std::string("copy-") + name);
        ASSERT_TRUE(script.Save(copy.c_str(), 99));
        EXPECT_EQ(testsupport::ReadAll(copy), before);
        // A second save of the same model loses nothing either.
        ASSERT_TRUE(script.Save(copy.c_str(), 99));
        EXPECT_EQ(testsupport::ReadAll(copy), before);
    }
}

// Each case edits a model whose read stopped inside a section, then checks which old lines are
// reported lost and how the section is saved. The expected texts show SetTrialDataCell takes the
// column first and the row second, so (0, 1, "stool") fills TRIAL2's word. In partial_row_key the
// rewritten TRIAL1 is the one line lost while the Row4 line stays; in the event cases the "X 10"
// line, with a blank in its key, stays in place with its comment.
TEST_F(EditorSaveTest, EditsOfASectionReadInPartKeepTheLinesTheReadNeverTook) {
    struct Case {
        const char* fixture;
        std::function<void(ScriptZandrel&)> edit;
        const char* section;
        const char* expected;  // the section as saved
        std::vector<std::string> lost;
    } cases[] = {
        {"partial_row_gap.spt",
         [](ScriptZandrel& s) {
             s.SetTrialDataCell(0, 1, "stool");
             s.SetTrialDataCell(0, 2, "sofa");
             s.SetTrialDataCell(1, 2, "CK_A");
         },
         "TRIAL_DATA",
         "[TRIAL_DATA]\r\nFIELDS=<word><answer>\r\nTRIAL1=<table><CK_A>\r\nTRIAL2=<stool><CK_L>\r\n"
         "TRIAL3=<sofa><CK_A>\r\n; row 3 comes later\r\nTRIAL4=<lamp><CK_A>\r\nTRIAL5=<door><CK_L>\r\n",
         {}},
        {"partial_row_key.spt",
         [](ScriptZandrel& s) {
             s.SetTrialDataCell(0, 0, "new");
             s.SetTrialDataCell(1, 0, "CK_A");
         },
         "TRIAL_DATA",
         "[TRIAL_DATA]\r\nFIELDS=<word><answer>\r\nTRIAL1=<new><CK_A>\r\nTRIAL2=<chair><CK_L>\r\nRow4=<x>\r\n"
         "TRIAL3=<lamp><CK_A>\r\n",
         {"[TRIAL_DATA] TRIAL1=<table><CK_A>"}},
        {"partial_blank_command.spt",
         [](ScriptZandrel& s) {
             ScriptSectionCommands events = s.CopyEventSection();
             events.InsertCommand(0, "WAIT");
             events.SetCommandParam(0, 0, "100");
             events.SetCommandParam(2, 0, "#answer");
             s.SetEventSection(events);
         },
         "TRIAL_EVENTS",
         "[TRIAL_EVENTS]\r\nX10=WAIT<100>\r\n; first the word\r\nX 10=DISPLAY_TEXT<#1>\r\nX20=CLEAR_SCREEN\r\n"
         "X30=DISPLAY_TEXT<#answer>\r\n",
         {}},
        {"partial_blank_command.spt",
         [](ScriptZandrel& s) {
             ScriptSectionCommands events = s.CopyEventSection();
             // The first command, CLEAR_SCREEN, is removed and END is appended, so the saved
             // section keeps the unnamed line and ends with X40=END.
             events.RemoveCommand(0);
             events.AddCommand("END");
             s.SetEventSection(events);
         },
         "TRIAL_EVENTS",
         "[TRIAL_EVENTS]\r\n; first the word\r\nX 10=DISPLAY_TEXT<#1>\r\nX30=DISPLAY_TEXT<#word>\r\nX40=END\r\n",
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(n));
        const std::string path = CopyFixture(m_dir, c.fixture);
        ScriptZandrel script;
        script.SetFilePath(path.c_str());
        EXPECT_FALSE(script.Load(true));
        c.edit(script);
        // Lost lines are known from the edited model before any save, each given as the section
        // head, a blank and the old line.
        EXPECT_EQ(script.GetLinesASaveWouldLose(), c.lost);
        const std::string copy = m_dir.file("edited" + std::to_string(n++) + ".spt");
        ASSERT_TRUE(script.Save(copy.c_str(), 99));
        EXPECT_EQ(SectionOf(testsupport::ReadAll(copy), c.section), c.expected);
    }
}

// comments.spt must first round-trip unchanged. After the edits, the commands are written in order
// as X10, X20 and X30. Clearing the author drops AUTHOR from INFORMATION, while a comment line
// stays at that section's end. The comments before the first head and the file's last line are
// kept.
TEST_F(EditorSaveTest, CommentLinesStayBeforeTheHeadOrKeyTheyPreceded) {
    const std::string path = CopyFixture(m_dir, "comments.spt");
    const std::string before = testsupport::ReadAll(path);
    ScriptZandrel script;
    script.SetFilePath(path.c_str());
    ASSERT_TRUE(script.Load(true));
    const std::string copy = m_dir.file("copy.spt");
    ASSERT_TRUE(script.Save(copy.c_str(), 99));
    EXPECT_EQ(testsupport::ReadAll(copy), before);

    // Commands are written under new names: a comment follows its command,
    // and the comment of a command that is gone ends its section.
    ScriptSectionCommands events = script.CopyEventSection();
    events.InsertCommand(0, "BEGIN");
    events.RemoveCommand(3);  // WAIT<500>
    script.SetEventSection(events);
    script.GetInformation()->SetAuthor("");
    ASSERT_TRUE(script.Save(copy.c_str(), 99));
    const std::string saved = testsupport::ReadAll(copy);
    EXPECT_EQ(SectionOf(saved, "TRIAL_EVENTS"),
              "[TRIAL_EVENTS]\r\nX10=BEGIN\r\nX20=CLEAR_SCREEN\r\n; the word itself\r\nX30=DISPLAY_TEXT<#word>\r\n"
              "; groups below: one per session\r\n");
    EXPECT_EQ(SectionOf(saved, "INFORMATION"),
              "[INFORMATION]\r\nDATE=07/03/2016\r\nVERSION=9.9.9.9\r\n; who to ask\r\n");
    EXPECT_EQ(saved.rfind("; Lexical decision, lab 7\r\n;   kept as the lab wrote it\r\n[INFORMATION]", 0), 0u);
    // 17 is the length of "; end of script\r\n", so this checks the file's final line exactly.
    EXPECT_EQ(saved.substr(saved.size() - 17), "; end of script\r\n");
}

// Loading and saving a script with an empty response field must give back the same bytes. Opened
// afterwards, the script must still count 3 response fields; the middle one has an empty value at
// index 1, where its neighbours have "chair".
TEST_F(EditorSaveTest, AnEmptyResponseFieldIsWrittenBackAndStaysAColumn) {
    const std::string path = CopyFixture(m_dir, "empty_response_field.spt");
    const std::string before = testsupport::ReadAll(path);
    {
        ScriptZandrel script;
        script.SetFilePath(path.c_str());
        ASSERT_TRUE(script.Load(true));
        ASSERT_TRUE(script.Save(path.c_str(), 99));
    }
    EXPECT_EQ(testsupport::ReadAll(path), before);
    platform::IniFile::ClearCache();
    ScriptZandrel runner;
    ASSERT_TRUE(runner.Open(path.c_str(), 1, false));
    ASSERT_EQ(runner.GetResponseFieldCount(), 3);
    EXPECT_EQ(runner.GetResponseField(0, 1), "chair");
    EXPECT_EQ(runner.GetResponseField(1, 1), "");
    EXPECT_EQ(runner.GetResponseField(2, 1), "chair");
}

}  // namespace

namespace {

std::vector<std::string> NamesIn(const testsupport::TempDir& dir) {
    // Lists the names in the folder other than log files, sorted so the comparison does not depend
    // on directory order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() != ".log") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every save of a script, the editor's with its comment pass and a save into
// the file as it stands alike, reaches the disk the one lasting way: the
// whole new content synced under a temporary name beside the script, renamed
// over it, the folder synced.
TEST_F(EditorSaveTest, EverySaveIsSyncedWholeBeforeItTakesTheScriptsName) {
    // The case names call mode 99 the editor's save and mode 2 a save into the script as it
    // stands. In each case exactly three recorded steps run in order: a file in the script's own
    // folder is synced with the bytes the target ends up holding, that file is renamed to the
    // target, and the folder is synced. Afterwards only the source remains, plus new.spt when the
    // save made it; new.spt is then removed so the next case starts without it.
    struct Case {
        const char* name;
        int mode;
        bool exists;
    } cases[] = {
        {"the editor's save over the script", 99, true},
        {"the editor's save of a new file", 99, false},
        {"a save into the script as it stands", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = CopyFixture(m_dir, "comments.spt");
        ScriptZandrel script;
        script.SetFilePath(source.c_str());
        ASSERT_TRUE(script.Load(true));
        script.GetInformation()->SetAuthor("lab8");
        const std::string target = c.exists ? source : m_dir.file("new.spt");
        testsupport::RecordingReplaceSteps steps;
        ASSERT_TRUE(script.Save(target.c_str(), c.mode));
        const std::string saved = testsupport::ReadAll(target);
        EXPECT_NE(saved.find("AUTHOR=lab8\r\n"), std::string::npos);
        // The comment pass is part of what was synced, not a rewrite after it.
        EXPECT_NE(saved.find("; a hard one\r\n"), std::string::npos);
        ASSERT_EQ(steps.Steps(), (std::vector<std::string>{"sync", "rename", "folder"}));
        // Both sides are compared in canonical form; canonical(target) needs the file to exist,
        // and it does by now, even in the new-file case.
        const std::string folder = std::filesystem::canonical(m_dir.path()).string();
        EXPECT_EQ(steps.Calls()[0].bytes, saved);
        EXPECT_EQ(std::filesystem::path(steps.Calls()[0].path).parent_path(), folder);
        EXPECT_EQ(steps.Calls()[1].to, std::filesystem::canonical(target).string());
        EXPECT_EQ(steps.Calls()[2].path, folder);
        EXPECT_EQ(NamesIn(m_dir), c.exists ? std::vector<std::string>{"comments.spt"}
                                           : (std::vector<std::string>{"comments.spt", "new.spt"}));
        std::filesystem::remove(m_dir.file("new.spt"));
    }
}

// The failure is injected at the sync and at the rename, in both save modes. Each time, Save must
// return false and the model must report not ok. Exactly one box must appear, whose caption and
// text hold the message keys between '@' signs as this prompt records them. The text names the
// path and then, on its own line, the system-error key with strerror(EIO). The old bytes stay, and
// nothing else remains beside the script.
TEST_F(EditorSaveTest, ASaveThatCannotBeMadeLastingKeepsTheOldScriptAndSaysSo) {
    for (const char* step : {"sync", "rename"}) {
        SCOPED_TRACE(step);
        for (int mode : {99, 2}) {
            SCOPED_TRACE(mode);
            const std::string path = CopyFixture(m_dir, "comments.spt");
            const std::string before = testsupport::ReadAll(path);
            ScriptZandrel script;
            script.SetFilePath(path.c_str());
            ASSERT_TRUE(script.Load(true));
            script.GetInformation()->SetAuthor("lab8");
            testsupport::RecordingPrompt prompt;
            testsupport::RecordingReplaceSteps steps;
            steps.FailAt(step);
            EXPECT_FALSE(script.Save(path.c_str(), mode));
            EXPECT_FALSE(script.IsOk());
            ASSERT_EQ(prompt.Count(), 1u);
            EXPECT_EQ(prompt.Boxes()[0].caption, "@IDS_WARNING@");
            // The system's words for an error the suite does not name.
            EXPECT_EQ(prompt.Boxes()[0].text,
                      "@IDS_CANNOT_SAVE_FILE@ " + path + "\n@IDS_SYSTEM_ERROR@ : " + std::strerror(EIO));
            EXPECT_EQ(testsupport::ReadAll(path), before);
            EXPECT_EQ(NamesIn(m_dir), std::vector<std::string>{"comments.spt"});
        }
    }
}

}  // namespace
