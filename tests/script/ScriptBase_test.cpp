/*
 * Tests the script reader in two modes. As the runner, Open reads one settings group, falls back
 * on SETTINGS_COMMON and logs each section as it reads it. As the editor, Load keeps the groups in
 * a list; RetrieveGroup, StoreGroup, InsertGroup, AppendGroup and RemoveGroup edit that list
 * through one working copy, and Save writes it back. The fixture drains the log with TakeLog and
 * records message boxes in m_prompt, so tests compare exact log text, box text and values read
 * back. Free helpers build the shared expected log lines, mask random orders and turn a loaded
 * model into text so a save-then-load round trip can be compared as strings.
 */
#include "ScriptBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <regex>
#include <string>
#include <vector>

#include "IniFile.h"
#include "LibProfile.h"
#include "Prompt.h"
#include "RecordingPrompt.h"
#include "ScriptLogCapture.h"
#include "ScriptZandrel.h"

namespace {

// Fixture that adds a recording prompt to the log capture. Each test drains the log with TakeLog
// right before the step it checks, so output from setup does not reach the expected text.
class ScriptBaseTest : public ScriptLogCapture {
protected:
    // A copy of the complete example in the test's folder.
    std::string Example() {
        // The copy lives in the test's own folder, so Save can overwrite it and the folder's
        // entries can be counted without touching the shared fixture.
        std::string path = m_dir.file("lexical.spt");
        testsupport::WriteAll(
            path, testsupport::ReadAll((testsupport::FixturesDir() / "script" / "p2_complete.spt").string()));
        // Clearing the IniFile cache after the write keeps later reads from returning content
        // cached before this copy existed.
        platform::IniFile::ClearCache();
        return path;
    }

    // Holds every message box raised during the test instead of showing it. Tests assert that none
    // appeared, or check the caption and text of each one.
    testsupport::RecordingPrompt m_prompt;
};

// Random orders change from run to run: the expanded order of a trial-order
// line is replaced by "*" (the orders themselves are checked apart).
std::string MaskOrders(const std::string& log) {
    // Matches the summary line of a phase, such as "@IDS_TRIAL_COUNT@ : 4 => 3 1 4 2" followed by
    // \r\n, and keeps the prefix up to "=> " in group 1. Block lines put " | " after the count, so
    // they never match. The pattern expects each log line to end in \r\n. It is static, so it is
    // compiled once.
    static const std::regex order("(@IDS_TRIAL_COUNT@ : [0-9]+ => )[0-9 ]*\r\n");
    // $1 restores the prefix, so "... : 4 => 3 1 4 2\r\n" becomes "... : 4 => *\r\n", the form the
    // expected logs build with Line.
    return std::regex_replace(log, order, "$1*\r\n");
}

// Reads back the expanded order of one phase: position i gives the trial number GetTrialNumber
// maps it to. A test order written <4 3 2 1> yields {4, 3, 2, 1}.
std::vector<int> Order(const ScriptBase& script, bool training) {
    std::vector<int> out;
    const int count = training ? script.GetTrainingCount() : script.GetTrialCount();
    for (int i = 0; i < count; ++i) out.push_back(script.GetTrialNumber(i, training));
    return out;
}

// Sorts a copy taken by value, so a random block can be compared with its set of numbers whatever
// order was drawn.
std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::string CommonStart() {
    // Log text that both successful runner reads of the example start with: INFORMATION and
    // TRIAL_DATA, before any settings section. Each "n\xB0" literal is split from the digit after
    // it because a hex escape would otherwise swallow that digit, so \xB01 would become one
    // escape.
    return Line("\n--- @IDS_READING_SECTION@ [INFORMATION] ---") + Line("@IDS_TITLE@ : Complete example") +
           Line("@IDS_AUTHOR@ : Language lab") + Line("@IDS_DATE@ : 2026-12-12") +
           Line("@IDS_PURPOSE@ : Lexical decision with pictures and sounds") + Line("@IDS_VERSION@ : 2.1") +
           Line("@IDS_TITLE@ : Complete example") + Line("@IDS_REM@ : Uses every section and key") +
           Line("\n--- @IDS_READING_SECTION@ [TRIAL_DATA] ---") +
           Line("@IDS_REM@ : Words, pictures, sounds and answers") +
           Line(
               "\t@IDS_FIELDS@ n\xB0"
               "1 : WORD") +
           Line(
               "\t@IDS_FIELDS@ n\xB0"
               "2 : PICTURE") +
           Line(
               "\t@IDS_FIELDS@ n\xB0"
               "3 : SOUND") +
           Line(
               "\t@IDS_FIELDS@ n\xB0"
               "4 : ANSWER") +
           Line("[TRIAL_DATA] : @IDS_CORRECT@ (4 @IDS_COLUMNS@ x 6 @IDS_ROWS@)");
}

// Instruction and final-message lines, the same under SETTINGS_GROUP1 and SETTINGS_COMMON. The
// position is logged with its combined value, HCenter|VCenter as 68, which the display checks
// below compare against.
std::string InstructionAndFinal() {
    return Line("@IDS_SUBJECT_INSTRUCTION@ :") + Line("\t\t@IDS_FILE@ : intro.txt") + Line("\t\t@IDS_FONT@ : Arial") +
           Line("\t\t@IDS_FONT@ : 20 pt") + Line("\t\t@IDS_BKCOLOR@ : 0x000000") +
           Line("\t\t@IDS_TXTCOLOR@ : 0xffffff") + Line("\t\t@IDS_TXTPOSITION@ : HCenter|VCenter (68)") +
           Line("@IDS_FINAL_MESSAGE@ :") + Line("\t\t@IDS_FILE@ : final.txt") + Line("\t\t@IDS_FONT@ : 24 pt");
}

// Log lines from INPUT through PAUSE, shared by both runner reads. Only the pause differs, 750 for
// group 1 and 500 for the common section, so it is the parameter. The two categories each list
// three keys, which gives the key count of 6 checked later.
std::string InputToPause(const char* pause) {
    return Line("@IDS_INPUT_SETTINGS@ : <LEFT CK_A VK_LSHIFT BK_01><RIGHT CK_L VK_RSHIFT BK_02>") +
           Line("\t@IDS_CATEGORY_COUNT@ : 2") + Line("\tLEFT => CK_A\tVK_LSHIFT\tBK_01\t") +
           Line("\tRIGHT => CK_L\tVK_RSHIFT\tBK_02\t") + Line("@IDS_CORRECT_SETTINGS@ : #ANSWER") +
           Line("@IDS_RESPONSE_FORMAT@ : <#WORD><#4><RT>") +
           Line("@IDS_SOUND_FEEDBACK@ : <POSITIVE good.wav><NEGATIVE bad.wav><NO_RESPONSE #SOUND>") +
           Line("@IDS_DISPLAY_FEEDBACK@ : <POSITIVE ok.bmp><NEGATIVE #PICTURE>") +
           Line("@IDS_TEXT_FEEDBACK@ : <POSITIVE Bravo Great><NEGATIVE Wrong><NO_RESPONSE Faster>") +
           Line(std::string("@IDS_PAUSE@ : ") + pause + " ms");
}

// Group 1 has its own section. The log shows which keys were read from it, and the value checks
// below show which ones fall back on SETTINGS_COMMON.
TEST_F(ScriptBaseTest, RunnerReadsGroupOneWithCommonFallback) {
    ScriptZandrel script;
    // Drains earlier output so the compared log holds only this Open.
    TakeLog();
    ASSERT_TRUE(script.Open(Example().c_str(), 1, false));
    EXPECT_TRUE(script.IsOk());
    // A successful read raises no message box.
    EXPECT_TRUE(m_prompt.Boxes().empty());

    // RSTATUS_MARK_FORMAT is logged as an unexpected key, yet Open still returned true above.
    // BREAK_A and EVENTS_G1 are read after the group section because the group names them in
    // BREAK_INFO and TRIAL_COMMANDS.
    const std::string expected =
        CommonStart() + Line("\n--- @IDS_READING_SECTION@ [SETTINGS_GROUP1] ---") + Line("@IDS_TITLE@ : Group one") +
        InstructionAndFinal() + Line("@IDS_TEXT_FORMAT@ :") + Line("\t\t@IDS_FONT@ : Verdana") +
        Line("\t\t@IDS_FONT@ : 28 pt") + Line("@IDS_IMAGE_FORMAT@ :") + Line("\t\t@IDS_BKCOLOR@ : 0x0000ff") +
        Line("\t\t@IDS_TXTPOSITION@ : Right|Bottom (34)") + Line("@IDS_TRAINING_PHASE@ :") +
        Line("\t@IDS_TRIAL_ORDER@ : <RANDOM 1-2>") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "1 : <RANDOM 1-2>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 2 | @IDS_TRIAL_ORDER_RANDOM@ (min=1, max=2)") +
        Line("\t@IDS_TRIAL_COUNT@ : 2 => *") + Line("@IDS_TEST_PHASE@ :") + Line("\t@IDS_TRIAL_ORDER@ : <4 3 2 1>") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "1 : <4 3 2 1>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 4 | @IDS_TRIAL_ORDER_DEFINED@ (min=1, max=4)") +
        Line("\t@IDS_TRIAL_COUNT@ : 4 => *") + InputToPause("750") + Line("@IDS_TRIAL_COMMANDS@ : EVENTS_G1") +
        Line("@IDS_BREAK_AFTER_N_TRIALS@ 2 trials ([BREAK_A])") +
        Err("!! @IDS_UNEXPECTED_KEY@ : RSTATUS_MARK_FORMAT !!") + Line("@IDS_RESPONSE_STATUS_FORMAT@ :") +
        Line("\t\tok => 1") + Line("\t\terr => 0") + Line("\t\txxx => -") + Line("\t\tna => .") +
        Line("\n--- @IDS_READING_SECTION@ [BREAK_A] ---") + Line("[BREAK_A] : @IDS_CORRECT@") +
        Line("\n--- @IDS_READING_SECTION@ [EVENTS_G1] ---") + Line("[EVENTS_G1] : @IDS_CORRECT@");
    // Both phase summaries are masked here; their contents are checked right after.
    EXPECT_EQ(MaskOrders(TakeLog()), expected);

    // Orders: the group's own, with a random training order.
    EXPECT_EQ(Order(script, false), (std::vector<int>{4, 3, 2, 1}));
    // The training order is <RANDOM 1-2>, so only its set of numbers is fixed.
    EXPECT_EQ(Sorted(Order(script, true)), (std::vector<int>{1, 2}));

    // The group's TRIAL_COMMANDS replaces TRIAL_EVENTS; its break section was read.
    EXPECT_EQ(script.GetEventSection()->GetName(), "EVENTS_G1");
    // EVENTS_G1 has five commands. ASSERT stops the test here so the indexes up to 4 below stay in
    // range.
    ASSERT_EQ(script.GetEventCommandCount(), 5);
    EXPECT_EQ(script.GetEventCommandId(2), 7);
    // Command 1's first parameter at data row 1 resolves to chair.bmp. Command 2 at row 3 resolves
    // to door.wav, the same file that NO_RESPONSE sound feedback gets from #SOUND at row 3 further
    // down.
    EXPECT_EQ(script.GetEventFirstParam(1, 1), "chair.bmp");
    EXPECT_EQ(script.GetEventFirstParam(2, 3), "door.wav");
    EXPECT_EQ(script.GetEventParamByName("DURATION", 2, 0), "300");
    EXPECT_EQ(script.GetEventParamByName("VOLUME", 2, 0), "80");
    EXPECT_EQ(script.GetEventText(4), "GET_INPUT<DELAY 1500>");
    EXPECT_EQ(script.GetExtraSection()->GetName(), "BREAK_A");
    EXPECT_EQ(script.GetExtraSection()->GetCommandCount(), 2);
    EXPECT_EQ(script.GetBreakCount(), 1);
    // BREAK_INFO places BREAK_A after trial 2. Index 1 is past the single break, and it reads -1
    // rather than failing.
    EXPECT_EQ(script.GetBreakTrial(0), 2);
    EXPECT_EQ(script.GetBreakSection(0), "BREAK_A");
    EXPECT_EQ(script.GetBreakTrial(1), -1);

    // Marks from the group; response items are not read by the main runner.
    EXPECT_EQ(script.GetMarkOk(), "1");
    EXPECT_EQ(script.GetMarkErr(), "0");
    EXPECT_EQ(script.GetMarkXxx(), "-");
    EXPECT_EQ(script.GetMarkNa(), ".");
    // The settings hold no response items, yet ScriptBase reports a count of 1 and an empty label
    // for index 1.
    EXPECT_EQ(script.GetCurrentSettings()->GetResponseItemCount(), 0);
    EXPECT_EQ(script.GetResponseItemLabel(1), "");
    EXPECT_EQ(script.GetResponseItemCount(), 1);

    // Values from SETTINGS_COMMON, with their references resolved per row.
    EXPECT_EQ(script.GetResponseFieldCount(), 3);
    // RESPONSE_FORMAT is <#WORD><#4><RT>. At row 2, #WORD resolves to lamp, #4 (the ANSWER column)
    // resolves to LEFT, and RT, which is not a reference, stays as written.
    EXPECT_EQ(script.GetResponseField(0, 2), "lamp");
    EXPECT_EQ(script.GetResponseField(1, 2), "LEFT");
    EXPECT_EQ(script.GetResponseField(2, 2), "RT");
    EXPECT_EQ(script.GetResponseFieldRaw(0), "#WORD");
    EXPECT_EQ(script.GetCorrectResponse(1, 0), "RIGHT");
    EXPECT_EQ(script.GetCorrectResponse(1, 3), "RIGHT");
    // GetCorrect gives the raw #ANSWER reference; GetCorrectResponse is the call that resolves it
    // for a row.
    EXPECT_EQ(script.GetCorrect(), "#ANSWER");
    // All three feedback keys are present, so all three flags are set.
    EXPECT_EQ(script.GetFeedbackFlags(), FEEDBACK_SOUND | FEEDBACK_DISPLAY | FEEDBACK_TEXT);
    EXPECT_EQ(script.GetSoundFeedback(LIST_NO_RESPONSE, 0, 3), "door.wav");
    EXPECT_EQ(script.GetSoundFeedbackRaw(LIST_NO_RESPONSE, 0), "#SOUND");
    EXPECT_EQ(script.GetSoundFeedback(LIST_POSITIVE, 0, 3), "good.wav");
    EXPECT_EQ(script.GetDisplayFeedback(LIST_NEGATIVE, 0, 4), "book.bmp");
    // DISPLAY_FEEDBACK has no NO_RESPONSE list, so its count is 0. The POSITIVE text list holds
    // two words, Bravo and Great, so index 1 is Great.
    EXPECT_EQ(script.GetDisplayFeedbackCount(LIST_NO_RESPONSE), 0);
    EXPECT_EQ(script.GetTextFeedbackCount(LIST_POSITIVE), 2);
    EXPECT_EQ(script.GetTextFeedback(LIST_POSITIVE, 1, 0), "Great");
    EXPECT_EQ(script.GetPause(), 750);
    // Two categories times three keys each gives 6. Index 1 is VK_LSHIFT, LEFT's second key, so
    // keys are listed category by category.
    EXPECT_EQ(script.GetInputChoiceKeyCount(), 6);
    EXPECT_EQ(script.GetInputChoiceKeyName(1), "VK_LSHIFT");
    // Looking up a key name returns its category, or "" for a key that no category holds.
    EXPECT_EQ(script.GetInputCategoryOfKey("BK_02"), "RIGHT");
    EXPECT_EQ(script.GetInputCategoryOfKey("VK_SPACE"), "");

    // Display formats: the group's TEXT_FORMAT hides the common one as a
    // whole; missing fields come from the other formats.
    DISPLAY_FORMAT text;
    // Font and size come from the group's TEXT_FORMAT. The text colour, background and position
    // match the instruction format (0xffffff, 0x000000, 68), not the common TEXT_FORMAT, whose
    // Courier, 32 and yellow do not appear.
    script.GetTextDisplay(&text);
    EXPECT_EQ(text.font, "Verdana");
    EXPECT_EQ(text.size, 28);
    EXPECT_EQ(text.txtColor, 0xFFFFFFu);
    EXPECT_EQ(text.bkColor, 0u);
    EXPECT_EQ(text.position, 68);
    EXPECT_EQ(text.file, "");
    DISPLAY_FORMAT instruction;
    script.GetInstructionDisplay(&instruction);
    EXPECT_EQ(instruction.file, "intro.txt");
    EXPECT_EQ(instruction.font, "Arial");
    EXPECT_EQ(instruction.size, 20);
    DISPLAY_FORMAT image;
    // The 0x0000ff background written in the script reads back as 0xFF0000, with its byte order
    // reversed. Font and size stay "" and 0, so the image format takes no font from the
    // instruction format.
    script.GetImageDisplay(&image);
    EXPECT_EQ(image.position, POS_RIGHT | POS_BOTTOM);
    EXPECT_EQ(image.bkColor, 0xFF0000u);
    EXPECT_EQ(image.txtColor, 0u);
    EXPECT_EQ(image.font, "");
    EXPECT_EQ(image.size, 0);
    DISPLAY_FORMAT final;
    // FINAL_MESSAGE_FORMAT gives only file and size. Font, text colour and position match the
    // instruction format, and source stays SOURCE_NONE.
    script.GetFinalMessageDisplay(&final);
    EXPECT_EQ(final.file, "final.txt");
    EXPECT_EQ(final.size, 24);
    EXPECT_EQ(final.font, "Arial");
    EXPECT_EQ(final.txtColor, 0xFFFFFFu);
    EXPECT_EQ(final.position, 68);
    EXPECT_EQ(final.source, SOURCE_NONE);
    EXPECT_EQ(script.GetImageBkColor(), 0xFF0000u);
    EXPECT_EQ(script.GetInstructionFile(), "intro.txt");
    EXPECT_EQ(script.GetFinalMessageFile(), "final.txt");
    // PAUSE and INPUT both appear in the group's log above, yet only PAUSE gives a nonzero result.
    EXPECT_EQ(script.SettingsKeyExists("PAUSE"), 5);
    EXPECT_EQ(script.SettingsKeyExists("INPUT"), 0);
}

// Group 0 selects SETTINGS_COMMON itself. Its test order has three blocks, sequential, random and
// defined, which expand to 2 + 3 + 2 = 7 positions.
TEST_F(ScriptBaseTest, RunnerReadsTheCommonGroup) {
    ScriptZandrel script;
    TakeLog();
    ASSERT_TRUE(script.Open(Example().c_str(), 0, false));
    // The common section has no training order, which is logged as missing. It has no
    // TRIAL_COMMANDS or BREAK_INFO, so TRIAL_EVENTS is read and no break section is.
    const std::string expected =
        CommonStart() + Line("\n--- @IDS_READING_SECTION@ [SETTINGS_COMMON] ---") +
        Line("@IDS_TITLE@ : Shared settings") + InstructionAndFinal() + Line("@IDS_TEXT_FORMAT@ :") +
        Line("\t\t@IDS_FONT@ : Courier") + Line("\t\t@IDS_FONT@ : 32 pt") + Line("\t\t@IDS_TXTCOLOR@ : 0xffff00") +
        Line("\t\t@IDS_TXTPOSITION@ : Left|Top (17)") + Line("@IDS_IMAGE_FORMAT@ :") +
        Line("\t\t@IDS_BKCOLOR@ : 0x0000ff") + Line("\t\t@IDS_TXTPOSITION@ : Right|Bottom (34)") +
        Line("@IDS_TRAINING_PHASE@ :") + Line("\t@IDS_OPTION_MISSING@") + Line("@IDS_TEST_PHASE@ :") +
        Line("\t@IDS_TRIAL_ORDER@ : <1-2><RANDOM 3-5><6 1>") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "1 : <1-2>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 2 | @IDS_TRIAL_ORDER_SEQUENTIAL@ (min=1, max=2)") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "2 : <RANDOM 3-5>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 3 | @IDS_TRIAL_ORDER_RANDOM@ (min=3, max=5)") +
        Line(
            "\t\t@IDS_BLOCK@ n\xB0"
            "3 : <6 1>") +
        Line("\t\t\t@IDS_TRIAL_COUNT@ : 2 | @IDS_TRIAL_ORDER_DEFINED@ (min=1, max=6)") +
        Line("\t@IDS_TRIAL_COUNT@ : 7 => *") + InputToPause("500") +
        Line("\n--- @IDS_READING_SECTION@ [TRIAL_EVENTS] ---") + Line("[TRIAL_EVENTS] : @IDS_CORRECT@");
    EXPECT_EQ(MaskOrders(TakeLog()), expected);

    std::vector<int> order = Order(script, false);
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    // Positions 2 to 4 come from <RANDOM 3-5>, so only their set is fixed. <6 1> then gives trial
    // 6 and repeats trial 1.
    EXPECT_EQ(Sorted(std::vector<int>(order.begin() + 2, order.begin() + 5)), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(order[5], 6);
    EXPECT_EQ(order[6], 1);
    EXPECT_EQ(script.GetTrainingCount(), 0);
    EXPECT_EQ(script.GetEventSection()->GetName(), "TRIAL_EVENTS");
    EXPECT_EQ(script.GetEventFirstParam(1, 5), "cup");
    EXPECT_EQ(script.GetBreakCount(), 0);
    // With no response status key read, the marks are their own names; in group 1 they map to 1,
    // 0, - and . instead.
    EXPECT_EQ(script.GetMarkOk(), "ok");
    EXPECT_EQ(script.GetMarkNa(), "na");
    DISPLAY_FORMAT text;
    script.GetTextDisplay(&text);
    EXPECT_EQ(text.font, "Courier");
    EXPECT_EQ(text.size, 32);
    // 0xffff00 in the script reads back as 0x00FFFF, the same byte reversal as the image
    // background.
    EXPECT_EQ(text.txtColor, 0x00FFFFu);
    EXPECT_EQ(text.position, POS_LEFT | POS_TOP);
}

// Group 3 has no section. Open fails right after TRIAL_DATA, logs the missing section as an error,
// reads no trials and raises no box.
TEST_F(ScriptBaseTest, RunnerReadOfAMissingGroupStopsThere) {
    ScriptZandrel script;
    TakeLog();
    EXPECT_FALSE(script.Open(Example().c_str(), 3, false));
    EXPECT_FALSE(script.IsOk());
    EXPECT_EQ(TakeLog(), CommonStart() + Err("!! @IDS_SECTION@ [SETTINGS_GROUP3] @IDS_MISSING@ !!"));
    EXPECT_EQ(script.GetTrialCount(), 0);
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

// Each table entry pairs a level setter with the class's default level. A setter returns the
// previous level, so setting a level and comparing the returned value reveals the default.
TEST_F(ScriptBaseTest, RunnerClassLevels) {
    ScriptZandrel script;
    ScriptSectionSettings* s = script.GetCurrentSettings();
    // Each entry sets a key's level and gives the one it had.
    const std::pair<std::function<int(int)>, int> levels[] = {
        {[s](int l) { return s->SetTrialOrderLevel(l); }, KEY_REQUIRED},
        {[s](int l) { return s->SetTrainingOrderLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetInstructionFormatLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetFinalMessageFormatLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetResponseFormatLevel(l); }, KEY_REQUIRED},
        {[s](int l) { return s->SetTextFormatLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetImageFormatLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetInputLevel(l); }, KEY_REQUIRED},
        {[s](int l) { return s->SetCorrectLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetSoundFeedbackLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetDisplayFeedbackLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetTextFeedbackLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetPauseLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetTrialCommandsLevel(l); }, KEY_OPTIONAL},
        {[s](int l) { return s->SetResponseStatusLevel(l); }, KEY_UNEXPECTED},
        {[s](int l) { return s->SetBreakInfoLevel(l); }, KEY_OPTIONAL},
    };
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        SCOPED_TRACE(i);
        // Nothing has set these levels yet, so the returned old value is the class default. The
        // call leaves each key at KEY_REQUIRED | KEY_OPTIONAL.
        EXPECT_EQ(levels[i].first(KEY_REQUIRED | KEY_OPTIONAL), levels[i].second);
    }
    // Every read starts again from the class's levels and event section.
    ASSERT_TRUE(script.Open(Example().c_str(), 1, false));
    EXPECT_EQ(script.GetEventSection()->GetName(), "EVENTS_G1");
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        SCOPED_TRACE(i);
        // If Open had kept the mixed level set in the first loop, the old value returned here
        // would be KEY_REQUIRED | KEY_OPTIONAL instead of the default.
        EXPECT_EQ(levels[i].first(levels[i].second), levels[i].second);
    }
    // Reset puts the event section back to TRIAL_EVENTS but leaves the current group at 1.
    script.Reset();
    EXPECT_EQ(script.GetEventSection()->GetName(), "TRIAL_EVENTS");
    EXPECT_EQ(script.GetCurrentGroup(), 1);
}

// The %d in the missing file's name must reach the box text literally. The failure is reported
// only as a box, and the log stays empty.
TEST_F(ScriptBaseTest, UnreadableFileShowsTheBox) {
    ScriptZandrel script;
    TakeLog();
    EXPECT_FALSE(script.Open(m_dir.file("none%d.spt").c_str(), 1, false));
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].caption, "@IDS_EXPERIMENT_CANCELED@");
    EXPECT_EQ(m_prompt.Boxes()[0].text, "@IDS_CANNOT_READ_FILE@ " + m_dir.file("none%d.spt"));
    EXPECT_EQ(TakeLog(), "");
}

// Each case changes one part of an otherwise valid script, and each must make Open return false.
// The valid script after the loop shows which part caused the failure.
TEST_F(ScriptBaseTest, RunnerFailures) {
    struct Case {
        const char* name;
        const char* settings;
        int group;
    };
    const std::string head =
        "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<a>\nTRIAL2=<b>\n[TRIAL_EVENTS]\nX10=START_CHRONO\n";
    const Case cases[] = {
        // Only SETTINGS_COMMON, read for group 1: the group's own section is absent.
        {"common only", "[SETTINGS_COMMON]\nTRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n", 1},
        // A break section the file does not hold.
        {"break section missing",
         "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\nBREAK_INFO=<1 NOPE>\n", 1},
        // TRIAL_COMMANDS naming a missing section.
        {"commands section missing",
         "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\nTRIAL_COMMANDS=<NOPE>\n", 1},
        {"required key missing", "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<#1>\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file and a fresh object for each case, so no case carries state from another.
        std::string file = Script("fail.spt", head + c.settings);
        ScriptZandrel script;
        EXPECT_FALSE(script.Open(file.c_str(), c.group, false));
    }
    // The same script with its sections in place loads.
    std::string file =
        Script("ok.spt", head +
                             "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1-2>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n"
                             "BREAK_INFO=<1 B>\n[B]\nX10=WAIT<100>\n");
    ScriptZandrel script;
    EXPECT_TRUE(script.Open(file.c_str(), 1, false));
    // An order entry beyond the rows (as a set operation can make) reads -1.
    script.GetCurrentSettings()->GetTrialOrderKey()->SetList("2 9");
    EXPECT_EQ(script.GetTrialNumber(0, false), 2);
    EXPECT_EQ(script.GetTrialNumber(1, false), -1);
    // A reference beyond the columns: "" for a response field, as written elsewhere.
    script.GetCurrentSettings()->GetResponseFormatKey()->SetValue("<#9>");
    EXPECT_EQ(script.GetResponseField(0, 0), "");
    script.GetEventSection()->SetCommand(0, "DISPLAY_TEXT");
    script.GetEventSection()->SetCommandParam(0, 0, "#9");
    EXPECT_EQ(script.GetEventFirstParam(0, 0), "#9");
    // A null or empty section name makes the command-section read fail.
    EXPECT_FALSE(script.ReadCommandSection(nullptr));
    EXPECT_FALSE(script.ReadCommandSection(""));
}

// Without INSTRUCTION_FORMAT, the instruction file is the script's base name with .txt. The final
// message gets no such default, and the image position with nothing set is 68.
TEST_F(ScriptBaseTest, InstructionFileDefaultsToTheScriptName) {
    std::string file = Script("lexical.spt",
                              "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<a>\n[TRIAL_EVENTS]\nX10=START_CHRONO\n"
                              "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n");
    ScriptZandrel script;
    ASSERT_TRUE(script.Open(file.c_str(), 1, false));
    EXPECT_EQ(script.GetInstructionFile(), "lexical.txt");
    EXPECT_EQ(script.GetFinalMessageFile(), "");
    DISPLAY_FORMAT image;
    script.GetImageDisplay(&image);
    EXPECT_EQ(image.position, 68);
    EXPECT_EQ(image.txtColor, 0u);
    EXPECT_EQ(script.GetImageBkColor(), 0u);
    // A backslash path with the same base name still gives lexical.txt.
    script.SetFilePath("C:\\exp\\lexical.spt");
    EXPECT_EQ(script.GetInstructionFile(), "lexical.txt");
}

// ---- Editor ------------------------------------------------------------------

// Everything a settings group holds that the editor edits, as text.
std::string Describe(ScriptBase& script) {
    // RetrieveGroup(i) loads each list entry into the working settings before it is read, so the
    // text reflects what is stored, in list order. Fields are joined with | and kept lines with ;,
    // so two models give equal text only when every edited value and every kept line match.
    std::string out;
    for (int i = 0; i < script.GetGroupCount(); ++i) {
        script.RetrieveGroup(i);
        ScriptSectionSettings* s = script.GetCurrentSettings();
        out += "[" + std::to_string(script.GetGroupNumber(i)) + "] " + s->GetTitle() + "|" + s->GetRem() + "|";
        for (ScriptKeyDisplayFmt* k : {s->GetInstructionFormatKey(), s->GetFinalMessageFormatKey(),
                                       s->GetTextFormatKey(), s->GetImageFormatKey()})
            out += k->GetValue() + "|";
        std::string def;
        int first = 0, last = 0;
        // The order's definition and its first and last trial numbers are added after the key's
        // text, so a change in either one shows up in the comparison.
        s->GetTrialOrderKey()->GetDefinition(def, &first, &last);
        out +=
            s->GetTrialOrderKey()->GetValue() + "(" + def + std::to_string(first) + "," + std::to_string(last) + ")|";
        out += s->GetTrainingOrderKey()->GetValue() + "|" + s->GetInputKey()->GetValue() + "|" +
               s->GetCorrectKey()->GetValue() + "|" + s->GetResponseFormatKey()->GetValue() + "|" +
               s->GetSoundFeedbackKey()->GetValue() + "|" + s->GetDisplayFeedbackKey()->GetValue() + "|" +
               s->GetTextFeedbackKey()->GetValue() + "|" + s->GetPauseKey()->GetValue() + "|";
        // Name/value pairs the settings keep beside the keys they model.
        for (const auto& [k, v] : s->GetKeptLines()) out += k + "=" + v + ";";
        out += "\n";
    }
    return out;
}

std::string DescribeScript(ScriptBase& script) {
    // Adds author and title, every trial data cell row by row, each event command's text and the
    // common-group flag in front of Describe's output.
    std::string out = script.GetInformation()->GetAuthor() + "|" + script.GetInformation()->GetTitle() + "\n";
    for (int r = 0; r < script.GetTrialDataRowCount(); ++r)
        for (int c = 0; c < script.GetTrialDataColumnCount(); ++c) out += script.GetTrialDataCell(c, r) + ",";
    out += "\n";
    for (int i = 0; i < script.GetEventCommandCount(); ++i) out += script.GetEventText(i) + ";";
    out += "\n" + std::string(script.IsCommonGroupPresent() ? "common" : "no common") + "\n";
    return out + Describe(script);
}

// Load(true) is the editor's read: it fills the group list instead of opening one group.
TEST_F(ScriptBaseTest, EditorLoadsEveryGroup) {
    ScriptZandrel script;
    script.SetFilePath(Example().c_str());
    ASSERT_TRUE(script.Load(true));
    EXPECT_TRUE(script.IsCommonGroupPresent());
    // SETTINGS_GROUP2 has no settings key, and the gap after it ends the read.
    ASSERT_EQ(script.GetGroupCount(), 2);
    EXPECT_EQ(script.GetGroupNumber(0), 0);
    EXPECT_EQ(script.GetGroupNumber(1), 1);
    // The list has two entries, so index 2 is out of range and RetrieveGroup fails.
    EXPECT_FALSE(script.RetrieveGroup(2));
    ASSERT_TRUE(script.RetrieveGroup(1));
    ScriptSectionSettings* group = script.GetCurrentSettings();
    EXPECT_EQ(group->GetName(), "SETTINGS_GROUP1");
    EXPECT_EQ(group->GetTrialOrderCount(), 4);
    EXPECT_EQ(group->GetTrialCommandsSection(), "EVENTS_G1");
    // Formats read from a group section record it; those from the common one too.
    int source = 0;
    // The source says which section a format was read from. The group's text format reports
    // SOURCE_GROUP, group 1's instruction format source is 0, and the common entry's instruction
    // format reports SOURCE_COMMON.
    ASSERT_TRUE(group->GetTextFormatKey()->GetSource(source));
    EXPECT_EQ(source, SOURCE_GROUP);
    EXPECT_EQ(group->GetInstructionFormatSource(), 0);
    ASSERT_TRUE(script.RetrieveGroup(0));
    EXPECT_EQ(script.GetCurrentSettings()->GetInstructionFormatSource(), SOURCE_COMMON);
    // The event section is TRIAL_EVENTS in the editor.
    EXPECT_EQ(script.GetEventSection()->GetName(), "TRIAL_EVENTS");
}

// Round trip: the text of the loaded model must equal the text after a save and a second load, and
// every line the model does not edit must survive.
TEST_F(ScriptBaseTest, EditorSaveThenLoadGivesTheSameModelAndKeepsEverySection) {
    const std::string path = Example();
    ScriptZandrel first;
    first.SetFilePath(path.c_str());
    ASSERT_TRUE(first.Load(true));
    const std::string before = DescribeScript(first);
    const std::string saved = m_dir.file("saved.spt");
    ASSERT_TRUE(first.Save(saved.c_str(), 99));
    EXPECT_TRUE(m_prompt.Boxes().empty());

    ScriptZandrel second;
    second.SetFilePath(saved.c_str());
    ASSERT_TRUE(second.Load(true));
    EXPECT_EQ(DescribeScript(second), before);

    // Every section of the original is in the saved file, and every line the
    // model does not edit is there as it was.
    platform::IniFile::ClearCache();
    // Both name lists are sorted before comparing, because only the set of sections must match,
    // not their order in the file.
    std::vector<std::string> original = platform::IniFile::GetSectionNames(path);
    std::vector<std::string> written = platform::IniFile::GetSectionNames(saved);
    std::sort(original.begin(), original.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, original);
    // Section and key pairs the editor does not model: a section it never edits (NOTES), groups
    // left out of its list (SETTINGS_GROUP2 and SETTINGS_GROUP4) and keys kept as written.
    const char* const kept[][2] = {
        {"INFORMATION", "CONTACT"},
        {"SETTINGS_GROUP1", "TRIAL_COMMANDS"},
        {"SETTINGS_GROUP1", "BREAK_INFO"},
        {"SETTINGS_GROUP1", "RSTATUS_MARK_FORMAT"},
        {"SETTINGS_GROUP1", "RESPONSE_ITEM1"},
        {"SETTINGS_GROUP2", "TITLE"},
        {"SETTINGS_GROUP2", "REM"},
        {"SETTINGS_GROUP4", "TRIAL_ORDER"},
        {"EVENTS_G1", "X30"},
        {"BREAK_A", "X20"},
        {"NOTES", "SEEN"},
    };
    for (const auto& k : kept) {
        SCOPED_TRACE(std::string(k[0]) + "/" + k[1]);
        EXPECT_EQ(platform::IniFile::GetString(saved, k[0], k[1]), platform::IniFile::GetString(path, k[0], k[1]));
        // The non-empty check keeps a key that is missing from both files from passing as equal
        // "".
        EXPECT_NE(platform::IniFile::GetString(saved, k[0], k[1]), "");
    }
    // A colour nobody set stays unset: the final message is not black on black.
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_COMMON", "FINAL_MESSAGE_FORMAT"), "<final.txt><SIZE 24>");
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_COMMON", "IMAGE_FORMAT"),
              "<BKCOLOR 0x0000ff><POSITION Right|Bottom>");
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_COMMON", "TEXT_FORMAT"),
              "<FONT Courier><SIZE 32><TXTCOLOR 0xffff00><POSITION Left|Top>");

    // The saved script runs as the original did, break and commands included.
    ScriptZandrel runner;
    TakeLog();
    // The saved file runs group 1 as the original did.
    ASSERT_TRUE(runner.Open(saved.c_str(), 1, false));
    EXPECT_EQ(runner.GetEventSection()->GetName(), "EVENTS_G1");
    EXPECT_EQ(runner.GetBreakSection(0), "BREAK_A");
    EXPECT_EQ(runner.GetPause(), 750);
    ScriptZandrel fourth;
    // Group 4 was never in the editor's list, yet it still opens from the saved file with its 2
    // trials, because its section was kept.
    EXPECT_TRUE(fourth.Open(saved.c_str(), 4, false));
    EXPECT_EQ(fourth.GetTrialCount(), 2);
}

// The saved file must keep group 3 under SETTINGS_GROUP3 and leave group 2's TITLE line in place,
// even though the editor's list holds only groups 1 and 3.
TEST_F(ScriptBaseTest, GroupsKeepTheirNumbersOnSave) {
    // No SETTINGS_COMMON; group 2 holds no settings key and is not kept by the
    // editor's read; group 3 comes after it.
    std::string file =
        Script("groups.spt",
               "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<a>\nTRIAL2=<b>\n[TRIAL_EVENTS]\nX10=START_CHRONO\n"
               "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n"
               "[SETTINGS_GROUP2]\nTITLE=empty\n"
               "[SETTINGS_GROUP3]\nTRIAL_ORDER=<2>\nRESPONSE_FORMAT=<#1>\nINPUT=<B CK_B>\n");
    ScriptZandrel script;
    script.SetFilePath(file.c_str());
    ASSERT_TRUE(script.Load(true));
    EXPECT_FALSE(script.IsCommonGroupPresent());
    ASSERT_EQ(script.GetGroupCount(), 2);
    EXPECT_EQ(script.GetGroupNumber(1), 3);
    std::string saved = m_dir.file("groups-saved.spt");
    ASSERT_TRUE(script.Save(saved.c_str(), 99));
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_GROUP3", "INPUT"), "<B CK_B>");
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_GROUP2", "TITLE"), "empty");
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_GROUP1", "INPUT"), "<A CK_A>");

    // A subject of group 3 still gets group 3's settings.
    ScriptZandrel runner;
    ASSERT_TRUE(runner.Open(saved.c_str(), 3, false));
    EXPECT_EQ(runner.GetInputChoiceKeyName(0), "CK_B");
}

TEST_F(ScriptBaseTest, EditorGroupOperations) {
    std::string file =
        Script("ops.spt",
               "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<a>\nTRIAL2=<b>\n[TRIAL_EVENTS]\nX10=START_CHRONO\n"
               "[SETTINGS_GROUP1]\nTRIAL_ORDER=<1>\nRESPONSE_FORMAT=<#1>\nINPUT=<A CK_A>\n"
               "[SETTINGS_GROUP2]\nTRIAL_ORDER=<2>\nRESPONSE_FORMAT=<#1>\nINPUT=<B CK_B>\n");
    ScriptZandrel script;
    script.SetFilePath(file.c_str());
    ASSERT_TRUE(script.Load(true));
    ASSERT_EQ(script.GetGroupCount(), 2);

    // A new SETTINGS_COMMON goes in front.
    script.SetNewCommonGroup(true);
    // With the new-common flag set, InsertGroup(0) takes the working copy as SETTINGS_COMMON. The
    // pause set after the reset is the value inserted and later saved.
    script.ResetSettings();
    script.GetCurrentSettings()->SetPause(300);
    ASSERT_TRUE(script.InsertGroup(0));
    script.SetCommonGroupPresent(true);
    script.SetNewCommonGroup(false);
    EXPECT_EQ(script.GetCurrentGroup(), 0);
    EXPECT_EQ(script.GetCurrentSettings()->GetPause(), 300);  // not reset
    // The list now holds three entries, so index 4 is refused.
    EXPECT_FALSE(script.InsertGroup(4));

    // A new group goes at the end, after the highest number.
    script.ResetSettings();
    // The working copy gets an order and a choice key and is appended as group 3. The check after
    // the append shows that the working copy then has no choice keys.
    script.GetCurrentSettings()->GetTrialOrderKey()->SetSequence(2, 1);
    script.GetCurrentSettings()->GetInputKey()->AddChoiceKey("C", "CK_C", true);
    script.AppendGroup(3);
    EXPECT_EQ(script.GetCurrentSettings()->GetInputChoiceKeyCount(), 0);
    ASSERT_EQ(script.GetGroupCount(), 4);
    EXPECT_EQ(script.GetGroupNumber(0), 0);
    EXPECT_EQ(script.GetGroupNumber(3), 3);

    // Edit group 1 through the working copy.
    ASSERT_TRUE(script.RetrieveGroup(1));
    script.GetCurrentSettings()->SetPause(900);
    // StoreGroup writes the edited working copy back to entry 1, which stays the current group.
    script.StoreGroup(1);
    EXPECT_EQ(script.GetCurrentGroup(), 1);

    // Removing group 1 moves the later ones up.
    script.RemoveGroup(1);
    ASSERT_EQ(script.GetGroupCount(), 3);
    EXPECT_EQ(script.GetGroupNumber(1), 1);
    EXPECT_EQ(script.GetGroupNumber(2), 2);

    std::string saved = m_dir.file("ops-saved.spt");
    ASSERT_TRUE(script.Save(saved.c_str(), 99));
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_COMMON", "PAUSE"), "300");
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_GROUP1", "INPUT"), "<B CK_B>");
    EXPECT_EQ(platform::IniFile::GetString(saved, "SETTINGS_GROUP2", "INPUT"), "<C CK_C>");
    EXPECT_FALSE(platform::IniFile::SectionExists(saved, "SETTINGS_GROUP3"));
}

TEST_F(ScriptBaseTest, FirstCommonGroupOfAScriptWithoutGroups) {
    std::string file =
        Script("bare.spt", "[INFORMATION]\nAUTHOR=a\n[TRIAL_DATA]\nTRIAL1=<a>\n[TRIAL_EVENTS]\nX10=START_CHRONO\n");
    ScriptZandrel script;
    script.SetFilePath(file.c_str());
    ASSERT_TRUE(script.Load(true));
    ASSERT_EQ(script.GetGroupCount(), 0);
    EXPECT_FALSE(script.IsCommonGroupPresent());
    EXPECT_FALSE(script.RetrieveGroup(0));
    // With no groups, the only entry the editor can create at index 0 is a new SETTINGS_COMMON.
    script.SetNewCommonGroup(true);
    script.ResetSettings();
    script.GetCurrentSettings()->GetInputKey()->AddChoiceKey("YES", "VK_SPACE", true);
    // The editor inserts the first SETTINGS_COMMON into the empty list.
    ASSERT_TRUE(script.InsertGroup(0));
    script.SetCommonGroupPresent(true);
    script.SetNewCommonGroup(false);
    EXPECT_EQ(script.GetGroupCount(), 1);
    // With one entry, index 2 is out of range.
    EXPECT_FALSE(script.InsertGroup(2));
    ASSERT_TRUE(script.Save(file.c_str(), 99));
    platform::IniFile::ClearCache();
    EXPECT_EQ(platform::IniFile::GetString(file, "SETTINGS_COMMON", "INPUT"), "<YES VK_SPACE>");
    // The only entry is SETTINGS_COMMON, so the file gets no group section.
    EXPECT_FALSE(platform::IniFile::SectionExists(file, "SETTINGS_GROUP1"));
}

TEST_F(ScriptBaseTest, SaveReportsAFileItCannotWrite) {
    ScriptZandrel script;
    script.SetFilePath(Example().c_str());
    ASSERT_TRUE(script.Load(true));
    struct Case {
        const char* name;
        std::string path;
        // Why, under the path.
        const char* why;
    };
    // A directory named like a script stands where the file would go.
    std::filesystem::create_directories(m_dir.path() / "folder.spt");
    const Case cases[] = {
        {"missing folder", m_dir.file("no/such/folder/out.spt"), "@IDS_SAVE_FAILED_NO_FOLDER@"},
        {"a folder in the way", m_dir.file("folder.spt"), "@IDS_SAVE_REFUSED_FOLDER@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompt.Clear();
        // Each failure returns false, clears IsOk and shows one warning: the path, then a line
        // giving the reason.
        EXPECT_FALSE(script.Save(c.path.c_str(), 99));
        EXPECT_FALSE(script.IsOk());
        ASSERT_EQ(m_prompt.Count(), 1u);
        EXPECT_EQ(m_prompt.Boxes()[0].caption, "@IDS_WARNING@");
        EXPECT_EQ(m_prompt.Boxes()[0].text, "@IDS_CANNOT_SAVE_FILE@ " + c.path + "\n" + c.why);
    }
    // The refused save leaves the directory in place.
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() / "folder.spt"));

    // A group whose keys have nothing to write is no failed save.
    script.ResetSettings();
    script.AppendGroup(9);
    m_prompt.Clear();
    EXPECT_TRUE(script.Save(m_dir.file("fine.spt").c_str(), 99));
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(ScriptBaseTest, SaveReplacesTheOldContent) {
    const std::string path = Example();
    ScriptZandrel script;
    script.SetFilePath(path.c_str());
    ASSERT_TRUE(script.Load(true));
    ASSERT_TRUE(script.RetrieveGroup(1));
    // The training order is cleared in the working copy and stored back, so the save must remove
    // the key instead of keeping its old value.
    script.GetCurrentSettings()->GetTrainingOrderKey()->Clear();
    script.StoreGroup(1);
    ASSERT_TRUE(script.Save(path.c_str(), 99));
    platform::IniFile::ClearCache();
    // A key the editor emptied is gone; nothing is left beside the script.
    EXPECT_EQ(platform::IniFile::GetString(path, "SETTINGS_GROUP1", "TRAINING_ORDER"), "");
    EXPECT_EQ(platform::IniFile::GetString(path, "SETTINGS_GROUP1", "TRIAL_ORDER"), "<4 3 2 1>");
    // Counts every entry in the test folder, files and folders alike.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);  // the script and the log
}

}  // namespace
