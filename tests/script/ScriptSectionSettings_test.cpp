/*
 * Tests ScriptSectionSettings, which reads one SETTINGS_GROUPn section and falls back to
 * SETTINGS_COMMON for keys the group lacks. It checks each value against the key levels and row
 * limit it is given, and writes the group back. The fixture's Read builds the object fresh,
 * applies the runner's levels through ScriptZandrel::SetKeyLevels, sets the items switch and the
 * group, then runs ReadGroupChecked and keeps the full log and its error lines. Later tests cover
 * the editor's ReadGroup, Write, and the editor-page setters, whose values are composed when the
 * group is copied or assigned.
 */
#include "ScriptSectionSettings.h"
#include "ScriptZandrel.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptLogCapture.h"

namespace {

// A settings group with the main runner's levels.
class ScriptSectionSettingsTest : public ScriptLogCapture {
protected:
    // The "no common, group 0" case shows what these levels make required: TRIAL_ORDER, INPUT and
    // RESPONSE_FORMAT are logged missing when no section gives them.
    static void Levels(ScriptSectionSettings& s) { ScriptZandrel::SetKeyLevels(s); }

    // Reads group n of a file made of the given sections; returns the result
    // and leaves the error lines of the log in m_errors.
    int Read(const std::string& content, int group, int rows = 10, bool items = false) {
        std::string file = Script("s.spt", content);
        // Assigning a default object clears what an earlier Read left, which matters because
        // feedback flags only grow across reads of one object.
        m_settings = ScriptSectionSettings();
        Levels(m_settings);
        // With items off, the RESPONSE_ITEMn keys are not read at all (see ResponseItems).
        m_settings.EnableResponseItems(items ? 1 : 0);
        m_settings.SetGroupNumber(group);
        TakeLog();
        // rows is the limit the trial order is checked against: with 10, "<1-12>" is logged as
        // trials above 10 ignored.
        int r = m_settings.ReadGroupChecked(file.c_str(), rows);
        m_log = TakeLog();
        m_errors.clear();
        // Splits the log on "\r\n". Only lines starting with '!' are errors, each kept with a "\n"
        // so a case can list several of them in one string.
        std::size_t from = 0;
        while (from < m_log.size()) {
            std::size_t end = m_log.find("\r\n", from);
            std::string line = m_log.substr(from, end - from);
            if (!line.empty() && line[0] == '!') m_errors += line + "\n";
            from = end + 2;
        }
        return r;
    }

    ScriptSectionSettings m_settings;
    // The full log of the last Read, printed when a check fails.
    std::string m_log;
    std::string m_errors;
};

// The smallest group that passes: ten trials in order, one response format and one input with one
// key. The ten trials fit the default limit of 10 rows.
const std::string kBase = "TRIAL_ORDER=<1-10>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n";

TEST_F(ScriptSectionSettingsTest, GroupNames) {
    ScriptSectionSettings s;
    // Group 0 and negative numbers both name the common section; any other number n gives
    // SETTINGS_GROUPn.
    for (auto [n, name] : {std::pair{0, "SETTINGS_COMMON"}, {-1, "SETTINGS_COMMON"}, {12, "SETTINGS_GROUP12"}}) {
        s.SetGroupNumber(n);
        EXPECT_EQ(s.GetName(), name);
    }
}

TEST_F(ScriptSectionSettingsTest, ChecksOfTheRunnerRead) {
    struct Case {
        const char* name;
        std::string content;
        int group;
        int result;
        std::string errors;
    };
    // Values may come from common: TITLE alone in the group passes with the rest in common. PAUSE
    // must be a positive number. CORRECT, RESPONSE_FORMAT and TRIAL_COMMANDS with head text but no
    // bracket count as empty. BREAK_INFO's number may not exceed the trial count: 10 fits ten
    // trials but fails with "max = 9" under <1-9>. A rejected group BREAK_INFO is logged twice yet
    // the read returns 1. A rejected group SOUND_FEEDBACK returns 0 despite a valid common value.
    // An unexpected key is logged without failing the read.
    const Case cases[] = {
        {"group from common", "[SETTINGS_COMMON]\n" + kBase + "[SETTINGS_GROUP1]\nTITLE=t\n", 1, 1, ""},
        {"absent group", "[SETTINGS_COMMON]\n" + kBase, 3, 0, "!! @IDS_SECTION@ [SETTINGS_GROUP3] @IDS_MISSING@ !!\n"},
        {"no common, group 0", "[SETTINGS_GROUP1]\n" + kBase, 0, 0,
         "!! @IDS_SECTION@ [SETTINGS_COMMON] @IDS_MISSING@ !!\n"
         "!! @IDS_KEY@ TRIAL_ORDER @IDS_MISSING@ !!\n!! @IDS_KEY@ INPUT @IDS_MISSING@ !!\n"
         "!! @IDS_KEY@ RESPONSE_FORMAT @IDS_MISSING@ !!\n"},
        {"pause 0", "[SETTINGS_GROUP1]\n" + kBase + "PAUSE=0\n", 1, 0, "!! @IDS_WRONG_PARAM@ 'PAUSE=0' !!\n"},
        {"pause text", "[SETTINGS_GROUP1]\n" + kBase + "PAUSE=<soon>\n", 1, 0,
         "!! @IDS_WRONG_PARAM@ 'PAUSE=<soon>' !!\n"},
        {"correct head only", "[SETTINGS_GROUP1]\n" + kBase + "CORRECT=LEFT\n", 1, 0,
         "!! @IDS_EMPTY_PARAM@ 'CORRECT=< ? >' !!\n"},
        {"correct as parameter", "[SETTINGS_GROUP1]\n" + kBase + "CORRECT=<LEFT>\n", 1, 1, ""},
        {"response format head only", "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1>\nINPUT=<A CK_A>\nRESPONSE_FORMAT=x\n", 1, 0,
         "!! @IDS_EMPTY_PARAM@ 'RESPONSE_FORMAT=< ? >' !!\n"},
        {"commands without name", "[SETTINGS_GROUP1]\n" + kBase + "TRIAL_COMMANDS=EV\n", 1, 0,
         "!! @IDS_EMPTY_PARAM@ 'TRIAL_COMMANDS=< ? >' !!\n"},
        {"break fits", "[SETTINGS_GROUP1]\n" + kBase + "BREAK_INFO=<10 B>\n", 1, 1, ""},
        {"break overflow",
         "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-9>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\nBREAK_INFO=<10 B>\n", 1, 0,
         "!! @IDS_BREAK_OVERFLOW@ 10 (max = 9) !!\n"},
        {"break rejected by its key",
         "[SETTINGS_GROUP1]\n" + kBase + "BREAK_INFO=<0 B>\n[SETTINGS_COMMON]\nBREAK_INFO=<1 C>\n", 1, 1,
         "!! @IDS_WRONG_PARAM@ 'BREAK_INFO=...< ? 0 ?>...' !!\n!! BREAK_INFO : @IDS_WRONG_PARAM@ !!\n"},
        {"bad feedback in the group, good in common",
         "[SETTINGS_GROUP1]\n" + kBase + "SOUND_FEEDBACK=<GOOD a>\n[SETTINGS_COMMON]\nSOUND_FEEDBACK=<POSITIVE a>\n", 1,
         0, "!! @IDS_WRONG_PARAM@ 'SOUND_FEEDBACK=...< ? GOOD ?>...' !!\n!! SOUND_FEEDBACK : @IDS_WRONG_PARAM@ !!\n"},
        {"bad order in common",
         "[SETTINGS_GROUP1]\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n[SETTINGS_COMMON]\nTRIAL_ORDER=<1-12>\n", 1, 0,
         "!! @IDS_TRIAL@>10  @IDS_IGNORED@!!\n"},
        {"status marks unexpected", "[SETTINGS_GROUP1]\n" + kBase + "RSTATUS_MARK_FORMAT=<ok yes>\n", 1, 1,
         "!! @IDS_UNEXPECTED_KEY@ : RSTATUS_MARK_FORMAT !!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On failure the whole log is printed, to show where the read went wrong.
        EXPECT_EQ(Read(c.content, c.group), c.result) << m_log;
        EXPECT_EQ(m_errors, c.errors) << m_log;
    }
}

TEST_F(ScriptSectionSettingsTest, GroupValueWinsOverCommon) {
    // The group's bracketed PAUSE and its INPUT win over the common values, and the log reports
    // the chosen pause in ms.
    ASSERT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase + "PAUSE=<500>\n[SETTINGS_COMMON]\nPAUSE=200\nINPUT=<Z CK_Z>\n", 1),
              1);
    EXPECT_EQ(m_settings.GetPause(), 500);
    EXPECT_EQ(m_settings.GetInputChoiceKeyName(0), "CK_A");
    EXPECT_NE(m_log.find(Line("@IDS_PAUSE@ : 500 ms")), std::string::npos);
    // A bare PAUSE=500 in the group also counts, while every required key comes from common.
    ASSERT_EQ(Read("[SETTINGS_GROUP1]\nPAUSE=500\n[SETTINGS_COMMON]\n" + kBase, 1), 1);
    EXPECT_EQ(m_settings.GetPause(), 500);
    EXPECT_EQ(m_settings.GetTrialOrderCount(), 10);
    // An absent TRAINING_ORDER is logged under its label on a tab-indented second line, and its
    // count stays 0.
    EXPECT_NE(m_log.find(Line("@IDS_TRAINING_PHASE@ :") + Line("\t@IDS_OPTION_MISSING@")), std::string::npos);
    EXPECT_EQ(m_settings.GetTrainingOrderCount(), 0);
}

TEST_F(ScriptSectionSettingsTest, FeedbackFlagsOnlyGrow) {
    ASSERT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase + "TEXT_FEEDBACK=<POSITIVE a>\n", 1), 1);
    // A second ReadGroupChecked on the same object, without the fixture's reset, adds SOUND to the
    // TEXT flag already set instead of replacing it.
    EXPECT_EQ(m_settings.GetFeedbackFlags(), FEEDBACK_TEXT);
    std::string file = Script("t.spt", "[SETTINGS_GROUP1]\n" + kBase + "SOUND_FEEDBACK=<POSITIVE a>\n");
    ASSERT_EQ(m_settings.ReadGroupChecked(file.c_str(), 10), 1);
    EXPECT_EQ(m_settings.GetFeedbackFlags(), FEEDBACK_TEXT | FEEDBACK_SOUND);
}

TEST_F(ScriptSectionSettingsTest, ResponseItems) {
    // Items are numbered from 1 and the count includes the unused slot 0, so ITEM1..ITEM3 give 4,
    // with ITEM3 taken from SETTINGS_COMMON. VALUES and CORRECT attach to their item, and indexes
    // beyond the count give "".
    const std::string items = "[SETTINGS_GROUP1]\n" + kBase +
                              "RESPONSE_ITEM1=<ITEM a><VALUES x y>\nRESPONSE_ITEM2=<ITEM b><CORRECT z>\n"
                              "[SETTINGS_COMMON]\nRESPONSE_ITEM3=<ITEM c>\n";
    ASSERT_EQ(Read(items, 1, 10, true), 1) << m_log;
    ASSERT_EQ(m_settings.GetResponseItemCount(), 4);
    EXPECT_EQ(m_settings.GetResponseItemLabel(0), "");
    EXPECT_EQ(m_settings.GetResponseItemLabel(3), "c");
    EXPECT_EQ(m_settings.GetResponseItemValueCount(1), 2);
    EXPECT_EQ(m_settings.GetResponseItemValue(1, 1), "y");
    EXPECT_EQ(m_settings.GetResponseItemCorrect(2), "z");
    EXPECT_EQ(m_settings.GetResponseItemNumber(3), 3);
    EXPECT_EQ(m_settings.GetResponseItemLabel(9), "");

    // ITEM1 and ITEM3 without ITEM2 give a count of 2: numbering stops at the first gap.
    ASSERT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase + "RESPONSE_ITEM1=<ITEM a>\nRESPONSE_ITEM3=<ITEM c>\n", 1, 10, true),
              1);
    EXPECT_EQ(m_settings.GetResponseItemCount(), 2);
    // With items on, having none fails the read with a single missing-items error.
    EXPECT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase, 1, 10, true), 0);
    EXPECT_EQ(m_errors, "!! @IDS_RESPONSE_ITEM@ [RESPONSE_ITEM1..] @IDS_MISSING@ !!\n");
    // An item whose parameter is LABEL instead of ITEM fails the read, yet the items are still
    // counted: ITEM2's label "b" sits at index 2.
    EXPECT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase + "RESPONSE_ITEM1=<LABEL a>\nRESPONSE_ITEM2=<ITEM b>\n", 1, 10, true),
              0);
    EXPECT_EQ(m_settings.GetResponseItemCount(), 3);
    EXPECT_EQ(m_settings.GetResponseItemLabel(2), "b");
    // Off: the items are not looked at.
    EXPECT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase + "RESPONSE_ITEM1=<LABEL a>\n", 1), 1);
    EXPECT_EQ(m_settings.GetResponseItemCount(), 0);
}

// ReadGroup(file, rows, group) is the editor's read. Group 0 reads the common section itself, so
// its keys report SOURCE_COMMON. Group 1, holding only TITLE and REM, returns -1. The keys of
// group 2 report SOURCE_GROUP.
TEST_F(ScriptSectionSettingsTest, EditorReadOfOneSection) {
    std::string file = Script("e.spt",
                              "[SETTINGS_COMMON]\nTEXT_FORMAT=<FONT Arial>\n[SETTINGS_GROUP1]\nTITLE=t\nREM=r\n"
                              "[SETTINGS_GROUP2]\nIMAGE_FORMAT=<POSITION Left>\nUNKNOWN=1\nBREAK_INFO=<3 X>\n"
                              "[SETTINGS_GROUP3]\nINPUT=<A>\n");
    ScriptSectionSettings s;
    s.SetGroupNumber(0);
    ASSERT_EQ(s.ReadGroup(file.c_str(), 10, 0), 1);
    int source = 0;
    ASSERT_TRUE(s.GetTextFormatKey()->GetSource(source));
    EXPECT_EQ(source, SOURCE_COMMON);
    s.SetGroupNumber(1);
    EXPECT_EQ(s.ReadGroup(file.c_str(), 10, 1), -1);
    s.SetGroupNumber(2);
    ASSERT_EQ(s.ReadGroup(file.c_str(), 10, 2), 1);
    ASSERT_TRUE(s.GetImageFormatKey()->GetSource(source));
    EXPECT_EQ(source, SOURCE_GROUP);
    EXPECT_EQ(s.GetBreakCount(), 0);  // not read by the editor, but kept
    // Unknown keys, and keys this read does not parse such as BREAK_INFO, are kept as (name, raw
    // value) pairs in file order.
    ASSERT_EQ(s.GetKeptLines().size(), 2u);
    EXPECT_EQ(s.GetKeptLines()[0].first, "UNKNOWN");
    EXPECT_EQ(s.GetKeptLines()[1].second, "<3 X>");
    // A rejected key still counts as something read.
    s.SetGroupNumber(3);
    EXPECT_EQ(s.ReadGroup(file.c_str(), 10, 3), 1);
    s.SetGroupNumber(4);
    // An absent group returns 0, unlike the -1 of a group holding only a title and remark.
    EXPECT_EQ(s.ReadGroup(file.c_str(), 10, 4), 0);
}

TEST_F(ScriptSectionSettingsTest, WriteReportsKeysWithNothingToWrite) {
    std::string file = m_dir.file("w.spt");
    ScriptSectionSettings s;
    s.SetGroupNumber(1);
    s.GetTrialOrderKey()->SetSequence(4, 1);
    s.GetInputKey()->AddChoiceKey("A", "CK_A", true);
    s.GetResponseFormatKey()->SetValue("<#1>");
    s.SetTextFormat(POS_LEFT | POS_TOP, 0x0000ff, 0xffffff, "Arial", 20, SOURCE_GROUP);
    // Empty training order: every other key is written, the result is false,
    // and no write was refused.
    EXPECT_FALSE(s.Write(file.c_str()));
    // LastWriteFailed tells a refused write apart from a false result caused by a key with nothing
    // to write.
    EXPECT_FALSE(s.LastWriteFailed());
    platform::IniFile::ClearCache();
    // SetSequence(4, 1) is written as "<1-4>": the upper bound comes first in the call.
    EXPECT_EQ(platform::IniFile::GetString(file, "SETTINGS_GROUP1", "TRIAL_ORDER"), "<1-4>");
    // TEXT_FORMAT is written as FONT, SIZE, BKCOLOR, TXTCOLOR, POSITION, whatever the argument
    // order. The colour passed as 0x0000ff comes out as 0xff0000, its first and last bytes
    // exchanged, while 0xffffff reads the same either way.
    EXPECT_EQ(platform::IniFile::GetString(file, "SETTINGS_GROUP1", "TEXT_FORMAT"),
              "<FONT Arial><SIZE 20><BKCOLOR 0xff0000><TXTCOLOR 0xffffff><POSITION Left|Top>");
    // Writing again gives the same colours (the key is composed from its fields).
    s.Write(file.c_str());
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(file, "SETTINGS_GROUP1", "TEXT_FORMAT"),
              "<FONT Arial><SIZE 20><BKCOLOR 0xff0000><TXTCOLOR 0xffffff><POSITION Left|Top>");
    // The empty training order leaves no TRAINING_ORDER value in the file.
    EXPECT_EQ(platform::IniFile::GetString(file, "SETTINGS_GROUP1", "TRAINING_ORDER"), "");
}

TEST_F(ScriptSectionSettingsTest, PauseAndCopies) {
    // PAUSE is accepted bare, in brackets, and with head text before a bracket, in which case the
    // bracket content is used.
    const char* const values[] = {"500", "<500>", "x<500>"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        ASSERT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase + "PAUSE=" + v + "\n", 1), 1);
        EXPECT_EQ(m_settings.GetPause(), 500);
        // Setting the pause replaces the whole value, so the runner reads it.
        m_settings.SetPause(250);
        EXPECT_EQ(m_settings.GetPause(), 250);
        // The key value becomes the bare "250", without brackets.
        EXPECT_EQ(m_settings.GetPauseKey()->GetValue(), "250");
    }

    ASSERT_EQ(
        Read("[SETTINGS_GROUP1]\nTITLE=g\n" + kBase + "TRAINING_ORDER=<RANDOM 2-5>\nTEXT_FEEDBACK=<NEGATIVE no>\n", 1),
        1);
    // Copy construction carries the name, title, trial count, feedback items and flags, and the
    // training order's parsed definition: "<RANDOM 2-5>" splits into "RANDOM", 2 and 5.
    ScriptSectionSettings copy(m_settings);
    EXPECT_EQ(copy.GetName(), "SETTINGS_GROUP1");
    EXPECT_EQ(copy.GetTitle(), "g");
    EXPECT_EQ(copy.GetTrialOrderCount(), 10);
    EXPECT_EQ(copy.GetTextFeedbackItem(0, LIST_NEGATIVE), "no");
    EXPECT_EQ(copy.GetFeedbackFlags(), FEEDBACK_TEXT);
    std::string def;
    int first = 0, last = 0;
    copy.GetTrainingOrderKey()->GetDefinition(def, &first, &last);
    EXPECT_EQ(def, "RANDOM");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    // Levels travel with copies.
    EXPECT_EQ(copy.SetTrialOrderLevel(KEY_OPTIONAL), KEY_REQUIRED);
    ScriptSectionSettings assigned;
    assigned = copy;
    // The assignment brings along the KEY_OPTIONAL just set on copy.
    EXPECT_EQ(assigned.SetTrialOrderLevel(KEY_REQUIRED), KEY_OPTIONAL);
}

}  // namespace

namespace {

// The editor's pages append records and items one at a time; the value is
// composed when the page hands its copy back (a copy or an assignment).
TEST_F(ScriptSectionSettingsTest, EditorPageAccessorsComposeWhenTheGroupIsCopied) {
    ASSERT_EQ(Read("[SETTINGS_GROUP1]\n" + kBase +
                       "SOUND_FEEDBACK=<POSITIVE ok.wav><NO_RESPONSE late.wav>\n"
                       "TRAINING_ORDER=<5 3 8>\n",
                   1),
              1);
    ScriptSectionSettings page(m_settings);
    page.ClearInput();
    // Choice keys added under one label are grouped into one bracket. The SPACE key for YES is
    // refused and does not appear in the composed value.
    EXPECT_TRUE(page.AddInputChoiceKey("NO", "CK_N"));
    EXPECT_TRUE(page.AddInputChoiceKey("YES", "CK_Y"));
    EXPECT_TRUE(page.AddInputChoiceKey("YES", "BK_01"));
    EXPECT_FALSE(page.AddInputChoiceKey("YES", "SPACE"));
    page.ClearSoundFeedback();
    page.AddSoundFeedbackItem("no1.wav", LIST_NEGATIVE);
    page.AddSoundFeedbackItem("#WORD", LIST_POSITIVE);
    ScriptSectionSettings back;
    back = page;
    // Labels appear in the order they were first added.
    EXPECT_EQ(back.GetInputKey()->GetValue(), "<NO CK_N><YES CK_Y BK_01>");
    // Feedback items are composed POSITIVE before NEGATIVE, whatever order they were added in.
    EXPECT_EQ(back.GetSoundFeedbackKey()->GetValue(), "<POSITIVE #WORD><NEGATIVE no1.wav>");

    std::string definition;
    int first = 0, last = 0;
    // For the list "<5 3 8>", the definition is the list text, first is 3 (its smallest number)
    // and last is 8.
    back.GetTrainingOrderDefinition(definition, &first, &last);
    EXPECT_EQ(definition, "5 3 8");
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 8);
    back.GetTrialOrderDefinition(definition, &first, &last);
    // The plain sequence "<1-10>" from kBase has a blank definition, with last holding its upper
    // bound 10.
    EXPECT_EQ(definition, " ");
    EXPECT_EQ(last, 10);
    // SetTrialOrderRandom takes the upper bound first. A lower bound of -1 gives "<RANDOM>" with
    // no range, and (8, 3) gives "<RANDOM 3-8>".
    back.SetTrialOrderRandom(10, -1);
    EXPECT_EQ(back.GetTrialOrderKey()->GetValue(), "<RANDOM>");
    back.SetTrialOrderRandom(8, 3);
    EXPECT_EQ(back.GetTrialOrderKey()->GetValue(), "<RANDOM 3-8>");
    back.SetTrainingOrderSequence(10, 1);
    EXPECT_EQ(back.GetTrainingOrderKey()->GetValue(), "<1-10>");
    // A list is trimmed of trailing spaces and wrapped in brackets.
    back.SetTrainingOrderList("4 2 9  ");
    EXPECT_EQ(back.GetTrainingOrderKey()->GetValue(), "<4 2 9>");
    // Sequences also take the upper bound first: (7, 3) gives "<3-7>".
    back.SetTrialOrderSequence(7, 3);
    EXPECT_EQ(back.GetTrialOrderKey()->GetValue(), "<3-7>");
}

}  // namespace
