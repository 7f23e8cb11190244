// Preparation, devices, phases, trials and feedback of the engine base.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEngine.h"

using namespace enginetest;
using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// Positions of the texts in the log, in the order given; npos when one is
// missing or out of order.
bool InOrder(const std::string& log, const std::vector<std::string>& texts) {
    // The search for each text starts where the previous match ended, so the texts must appear in
    // the given order. For example, in log "abcabc" with texts {"bc", "ab"}, "bc" is found at 1,
    // so pos becomes 3; "ab" is then found at 3, so the result is true. An empty list returns
    // true.
    size_t pos = 0;
    for (const auto& text : texts) {
        pos = log.find(text, pos);
        if (pos == std::string::npos) return false;
        // Moving past the whole match keeps one occurrence from satisfying two equal entries:
        // {"x", "x"} needs two separate x's in the log.
        pos += text.size();
    }
    return true;
}

}  // namespace

// Each case names the device steps made to fail and the box texts expected for them, in step
// order. An empty set is the only case where StartDevices should return true.
TEST(EngineBase, StartDevicesTriesEveryStepAndReportsEachFailure) {
    struct Case {
        std::set<std::string> failing;
        std::vector<std::string> failTexts;
    } cases[] = {
        {{}, {}},
        {{"StartViewer"}, {"@IDS_CANNOT_START_VIEWER@"}},
        {{"StartSoundSystem", "ResetDevices"}, {"@IDS_CANNOT_START_SOUND_SYSTEM@", "@IDS_RESET_DEVICES@"}},
        {{"StartInput", "ShowInstructions"}, {"@IDS_CANNOT_START_INPUT@", "@IDS_CANNOT_SHOW_INSTRUCTIONS@"}},
    };
    for (const auto& c : cases) {
        EngineSandbox box;
        std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
        TestEngine engine;
        box.Configure(engine, script);
        engine.failing = c.failing;
        ASSERT_TRUE(engine.PrepareRun(false));
        // Clearing after PrepareRun leaves only the calls made by StartDevices to compare.
        engine.calls.clear();
        EXPECT_EQ(engine.StartDevices(), c.failing.empty());
        // All five steps are called in this fixed order even when an earlier one fails, so a
        // failure never skips the steps after it.
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"StartViewer", "StartSoundSystem", "StartInput",
                                                          "ShowInstructions", "ResetDevices"}));
        // Builds the failure line "!! text !!" for a step in the failing set, and an empty string
        // otherwise.
        auto line = [&](const char* step, const char* fail) {
            std::string name = std::string(step);
            return c.failing.count(name) ? std::string("!! ") + fail + " !!" : std::string();
        };
        std::vector<std::string> expected = {"@IDS_RUNNING_EXPERIMENT@", "@IDS_OPEN_RESPONSE@ : @IDS_DONE@"};
        // Each row holds the step name, its success text and its failure text. ResetDevices uses
        // the same text for both, so its failure line reads "!! @IDS_RESET_DEVICES@ !!".
        const char* steps[][3] = {
            {"StartViewer", "@IDS_START_VIEWER@", "@IDS_CANNOT_START_VIEWER@"},
            {"StartSoundSystem", "@IDS_START_SOUND_SYSTEM@", "@IDS_CANNOT_START_SOUND_SYSTEM@"},
            {"StartInput", "@IDS_START_INPUT@", "@IDS_CANNOT_START_INPUT@"},
            {"ShowInstructions", "@IDS_SHOW_INSTRUCTIONS@", "@IDS_CANNOT_SHOW_INSTRUCTIONS@"},
            {"ResetDevices", "@IDS_RESET_DEVICES@", "@IDS_RESET_DEVICES@"},
        };
        for (auto& step : steps) {
            std::string failed = line(step[0], step[2]);
            // Suppose StartViewer fails: the list gets "!! @IDS_CANNOT_START_VIEWER@ !!", then
            // "@IDS_START_SOUND_SYSTEM@ : @IDS_DONE@", and so on for the steps that passed.
            expected.push_back(failed.empty() ? std::string(step[1]) + " : @IDS_DONE@" : failed);
        }
        std::string log = box.LogText();
        EXPECT_TRUE(InOrder(log, expected)) << log;
        // Each box says where the log is: the viewer that shows it after
        // the run may fail as well.
        std::vector<std::string> shown, expectedBoxes;
        for (const auto& b : box.prompt.Boxes()) {
            EXPECT_EQ(b.caption, "@IDS_EXPERIMENT_CANCELED@");
            shown.push_back(b.text);
        }
        // Each failing step gives one box, in failTexts order, with its text, a newline and the
        // log path.
        for (const std::string& text : c.failTexts)
            expectedBoxes.push_back(text + "\n@IDS_LOG_FILE@ : " + LogExperiment::GetInstance()->GetPath());
        EXPECT_EQ(shown, expectedBoxes);
    }
}

// With words.txt removed from the scripts folder and absent from the stimuli folder, the failure
// line names the stimuli path, as the search there came up empty too.
TEST(EngineBase, MissingInstructionsFailTheDeviceStart) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    std::filesystem::remove(box.scripts + "/words.txt");
    TestEngine engine;
    box.Configure(engine, script);
    ASSERT_TRUE(engine.PrepareRun(false));
    EXPECT_FALSE(engine.StartDevices());
    EXPECT_NE(box.LogText().find("!! @IDS_CANNOT_SHOW_INSTRUCTIONS@ '" + box.stimuli + "/words.txt' !!"),
              std::string::npos)
        << box.LogText();
    // Found in the stimuli folder instead.
    WriteAll(box.stimuli + "/words.txt", "Instructions\r\n");
    EXPECT_EQ(engine.FindInstructionsFile(), box.stimuli + "/words.txt");
}

// Without FINAL_MESSAGE_FORMAT the lookup returns "" silently. When the format is set, a missing
// file is logged under its stimuli path. A copy in the stimuli folder is found, and a copy in the
// scripts folder wins over it.
TEST(EngineBase, FinalMessageFile) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    {
        TestEngine engine;
        box.Configure(engine, script);
        ASSERT_TRUE(engine.PrepareRun(true));
        std::string before = box.LogText();
        EXPECT_EQ(engine.FindFinalMessageFile(), "");
        EXPECT_EQ(box.LogText(), before) << "no final message named: nothing logged";
    }
    std::string withFinal = box.WriteScript("final.spt", SmallScript("<$TRIAL>", "FINAL_MESSAGE_FORMAT=<bye.txt>\r\n"));
    TestEngine engine;
    box.Configure(engine, withFinal);
    box.RemoveResponseFile(engine);
    ASSERT_TRUE(engine.PrepareRun(true)) << box.LogText();
    EXPECT_EQ(engine.FindFinalMessageFile(), "");
    EXPECT_NE(box.LogText().find("!! @IDS_CANNOT_SHOW_FINAL_MESSAGE@ '" + box.stimuli + "/bye.txt' !!"),
              std::string::npos)
        << box.LogText();
    WriteAll(box.stimuli + "/bye.txt", "Thanks\r\n");
    EXPECT_EQ(engine.FindFinalMessageFile(), box.stimuli + "/bye.txt");
    WriteAll(box.scripts + "/bye.txt", "Thanks\r\n");
    EXPECT_EQ(engine.FindFinalMessageFile(), box.scripts + "/bye.txt");
}

// The returned 1 and 3 match the one training position and the three test positions this script
// gives, and each phase is started on the device by number.
TEST(EngineBase, PhasesAndTrials) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    ASSERT_TRUE(engine.PrepareRun(false));
    engine.calls.clear();
    EXPECT_EQ(engine.BeginTrainingPhase(), 1);
    EXPECT_EQ(engine.BeginTestPhase(), 3);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"StartPhase:1", "StartPhase:2"}));
    // The training order names trial 4 at its first position.
    EXPECT_EQ(engine.BeginTrial(0, true), 0);
    // Rows are zero-based: row 3 is logged as trial 4 at position 1.
    EXPECT_EQ(engine.GetTrialRow(), 3);
    // The literal is split because a "\x" escape takes every following hex digit, so "\xB04" would
    // form a single out-of-range value.
    EXPECT_NE(box.LogText().find("1) TRIAL n\xB0"
                                 "4"),
              std::string::npos);
    // A training trial writes no line; a test trial without feedback keys does.
    engine.SetTrialStatus(engine.EvaluateResponses(true));
    EXPECT_TRUE(engine.EndTrial(true));
    EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "");
    // Position 2 of the test order is row 2, and the response line starts with the trial number,
    // 3. Status 2 is set by hand, so no responses are needed.
    EXPECT_EQ(engine.BeginTrial(2, false), 0);
    engine.SetTrialStatus(2);
    EXPECT_TRUE(engine.EndTrial(false));
    EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "3\t\r\n");

    // The simulation never starts a phase on a device.
    TestEngine sim;
    box.Configure(sim, script);
    box.RemoveResponseFile(sim);
    sim.SetVerification(true);
    ASSERT_TRUE(sim.PrepareRun(true));
    sim.calls.clear();
    sim.BeginTrainingPhase();
    sim.BeginTestPhase();
    EXPECT_TRUE(sim.calls.empty());
}

// GetTrialRow is -1 before any BeginTrial, and EndTrial then fails and writes nothing to the
// response file.
TEST(EngineBase, EndTrialWithoutACurrentTrialFails) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    ASSERT_TRUE(engine.PrepareRun(false));
    EXPECT_EQ(engine.GetTrialRow(), -1);
    EXPECT_FALSE(engine.EndTrial(false));
    EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "");
}

// The feedback lines give two positive sounds and three negative texts, so the entry is picked by
// row. The subfolder written in "sub\good1.wav" is not kept in the path that is played. Display
// feedback exists only for NEGATIVE.
TEST(EngineBase, FeedbackChosenByStatusAndRow) {
    EngineSandbox box;
    std::string feedback =
        "SOUND_FEEDBACK=<POSITIVE sub\\good1.wav good2.wav><NEGATIVE bad.wav><NO_RESPONSE late.wav>\r\n"
        "DISPLAY_FEEDBACK=<NEGATIVE cross.bmp>\r\n"
        "TEXT_FEEDBACK=<POSITIVE Yes><NEGATIVE No1 No2 No3><NO_RESPONSE Faster>\r\n";
    std::string script = box.WriteScript("fb.spt", SmallScript("<$TRIAL>", feedback));
    // "left" turns out right at row 0 and wrong at row 1; the empty answer at row 2 gives the
    // no-response status. In the simulation, row 1 gets all three statuses in order: positive,
    // negative, then no response.
    struct Case {
        bool simulation;
        int position;  // test order 1-3: rows 0, 1, 2
        std::string answer;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 0, "left", {"PlayFeedbackSound:" + box.stimuli + "/good1.wav", "ShowFeedbackText:Yes"}},
        {false,
         1,
         "left",
         {"PlayFeedbackSound:" + box.stimuli + "/bad.wav", "ShowFeedbackImage:" + box.stimuli + "/cross.bmp",
          "ShowFeedbackText:No2"}},
        {false, 2, "", {"PlayFeedbackSound:" + box.stimuli + "/late.wav", "ShowFeedbackText:Faster"}},
        {true,
         1,
         "left",
         {"PlayFeedbackSound:" + box.stimuli + "/good2.wav", "ShowFeedbackText:Yes",
          "PlayFeedbackSound:" + box.stimuli + "/bad.wav", "ShowFeedbackImage:" + box.stimuli + "/cross.bmp",
          "ShowFeedbackText:No2", "PlayFeedbackSound:" + box.stimuli + "/late.wav", "ShowFeedbackText:Faster"}},
    };
    for (const auto& c : cases) {
        TestEngine engine;
        box.Configure(engine, script);
        box.RemoveResponseFile(engine);
        engine.SetVerification(c.simulation);
        ASSERT_TRUE(engine.PrepareRun(c.simulation)) << box.LogText();
        // It is 7 here, with sound, display and text feedback all given.
        EXPECT_EQ(engine.GetFeedbackFlags(), 7);
        ASSERT_EQ(engine.BeginTrial(c.position, false), 0);
        engine.SetResponse(c.answer.c_str(), 0);
        engine.SetTrialStatus(engine.EvaluateResponses(false));
        engine.calls.clear();
        EXPECT_TRUE(engine.GiveFeedback());
        EXPECT_EQ(engine.calls, c.calls) << c.position;
    }
}

// When the text feedback fails, EndTrial returns false, yet the response line for trial 1 has
// already been written.
TEST(EngineBase, FailedFeedbackStillWritesTheLine) {
    EngineSandbox box;
    std::string script =
        box.WriteScript("fb.spt", SmallScript("<$TRIAL>", "TEXT_FEEDBACK=<POSITIVE Yes><NEGATIVE No>\r\n"));
    TestEngine engine;
    box.Configure(engine, script);
    engine.failing = {"ShowFeedbackText"};
    ASSERT_TRUE(engine.PrepareRun(false));
    ASSERT_EQ(engine.BeginTrial(0, false), 0);
    engine.SetResponse("left", 0);
    engine.SetTrialStatus(engine.EvaluateResponses(false));
    EXPECT_FALSE(engine.EndTrial(false));
    EXPECT_EQ(ReadAll(box.ResponsePath(engine)), "1\t\r\n");
    // Nothing expected: no feedback at all.
    engine.calls.clear();
    engine.SetTrialStatus(2);
    EXPECT_FALSE(engine.GiveFeedback());
    EXPECT_TRUE(engine.calls.empty());
}

TEST(EngineBase, PrepareRunFailures) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    {
        // Settings check: a subject code of one letter.
        TestEngine engine;
        box.Configure(engine, script);
        engine.GetConfig().SetSubjectCode("A", false);
        EXPECT_FALSE(engine.PrepareRun(true));
        EXPECT_NE(box.LogText().find("!! @IDS_CONFIG_ERROR@ : "), std::string::npos);
        ASSERT_EQ(box.prompt.Count(), 1u);
        // The box names the first reason the log got, and where the log is.
        EXPECT_EQ(box.prompt.Boxes()[0].text,
                  "@IDS_CONFIG_ERROR@\n@IDS_CONFIG_ERROR@ : "
                  "@IDS_WRONG_LENGTH_FOR_SUBJECT_CODE@\n@IDS_LOG_FILE@ : " +
                      LogExperiment::GetInstance()->GetPath());
    }
    box.prompt.Clear();
    {
        // A script without its event section fails to load: syntax box, then
        // the offer of help (answered no).
        std::string bad = SmallScript("<$TRIAL>");
        // erase with one argument cuts from the section header to the end of the script, so every
        // later section goes with it.
        bad.erase(bad.find("[TRIAL_EVENTS]"));
        std::string badPath = box.WriteScript("bad.spt", bad);
        TestEngine engine;
        box.Configure(engine, badPath);
        EXPECT_FALSE(engine.PrepareRun(true));
        // The syntax box comes second to last and the help offer last; the count check keeps both
        // indexes valid.
        ASSERT_GE(box.prompt.Count(), 2u);
        EXPECT_EQ(box.prompt.Boxes()[box.prompt.Count() - 2].text,
                  "@IDS_SYNTAX_ERROR@\n@IDS_SECTION@ [TRIAL_EVENTS] @IDS_MISSING@\n@IDS_LOG_FILE@ : " +
                      LogExperiment::GetInstance()->GetPath());
        EXPECT_EQ(box.prompt.Boxes().back().text, "@IDS_DO_YOU_WANT_HELP@");
        EXPECT_EQ(box.prompt.Boxes().back().buttons, platform::PromptButtons::YesNo);
    }
}

// The log keeps 2046 characters of a 3000-character message after its tab, and a box keeps 510 of
// 600. The text passed through "%s" is not formatted again, so its "%" and "%d" reach the log as
// written.
TEST(EngineBase, MessagesAreCutAndNeverFormattedTwice) {
    EngineSandbox box;
    TestEngine engine;
    engine.Log("%s", std::string(3000, 'x').c_str());
    engine.Log("%s", "100% sure %d");
    std::string log = box.LogText();
    EXPECT_NE(log.find("\t" + std::string(2046, 'x') + "\r\n"), std::string::npos);
    EXPECT_NE(log.find("100% sure %d"), std::string::npos);
    engine.ShowError("%s", std::string(600, 'y').c_str());
    ASSERT_EQ(box.prompt.Count(), 1u);
    EXPECT_EQ(box.prompt.Boxes()[0].text, std::string(510, 'y'));
    // ReportError shows a box outside the simulation only.
    engine.SetVerification(true);
    engine.ReportError("%s", "quiet");
    EXPECT_EQ(box.prompt.Count(), 1u);
    engine.SetVerification(false);
    engine.ReportError("%s", "loud");
    EXPECT_EQ(box.prompt.Count(), 2u);
    // Without a log there is nobody to ask: the answer counts as no.
    box.prompt.Script({platform::IDYES});
    engine.SetLog(nullptr);
    EXPECT_EQ(engine.AskYesNo("caption", "%s", "question"), 0);
}

TEST(EngineBase, LogHeaderMessagesAndCommands) {
    EngineSandbox box;
    std::string script = box.WriteScript("words.spt", SmallScript("<$TRIAL>"));
    TestEngine engine;
    box.Configure(engine, script);
    engine.GetConfig().SetSubjectCode("ZZ9", false);
    engine.calls.clear();
    engine.Init(script.c_str(), true);
    // Init stops the devices before anything else, then writes the banner with the script, the
    // subject and the time of the run.
    EXPECT_EQ(engine.calls, std::vector<std::string>{"StopDevices"}) << "Init releases what the engine holds";
    std::string log = box.LogText();
    EXPECT_TRUE(InOrder(log, {"#####################", "# @IDS_SCRIPT@ : " + script, "# @IDS_SUBJECT@ : ZZ9",
                              "# Sunday, March 7, 2021, 09:05:03", "#####################"}))
        << log;
    EXPECT_EQ(engine.GetConfig().GetScriptFile(), script);
    // A script given by a relative path is named by its full path.
    const std::string relative = std::filesystem::relative(script).string();
    ASSERT_NE(relative, script);
    engine.Init(relative.c_str(), true);
    EXPECT_NE(box.LogText().find("# @IDS_SCRIPT@ : " + script + "\r\n"), std::string::npos) << box.LogText();
    EXPECT_EQ(box.LogText().find("# @IDS_SCRIPT@ : " + relative + "\r\n"), std::string::npos) << box.LogText();
    engine.Init(script.c_str(), false);

    box.RemoveResponseFile(engine);
    ASSERT_TRUE(engine.PrepareRun(false)) << box.LogText();
    EXPECT_EQ(engine.GetSubjectGroup(), 1);
    ASSERT_NE(engine.SelectEventSection(), nullptr);
    // The command section is the same object that SelectEventSection returns. Commands are indexed
    // from 0, and an index past the last one gives "".
    EXPECT_EQ(engine.GetCommandSection(), engine.SelectEventSection());
    EXPECT_NE(engine.GetCommandText(0).find("DISPLAY_TEXT"), std::string::npos);
    EXPECT_NE(engine.GetCommandText(1).find("DELAY 2000"), std::string::npos);
    EXPECT_EQ(engine.GetCommandText(2), "");

    // The run logs errors only until its devices start.
    EXPECT_EQ(box.LogText().find("@IDS_CHECKING_SCRIPT@"), std::string::npos);
    engine.SetLogVerbose(true);
    // Both messages return their text as well as showing it, so the caller can log or compare it.
    EXPECT_EQ(engine.ShowFinishedMessage(), "@IDS_EXPERIMENT_FINISHED@");
    EXPECT_EQ(engine.ShowCanceledMessage(), "@IDS_EXPERIMENT_CANCELED@");
    engine.calls.clear();
    // EndExperiment stops the devices once; the log shows the canceled line, tab-indented, before
    // the closing banner.
    engine.EndExperiment();
    EXPECT_EQ(engine.calls, std::vector<std::string>{"StopDevices"});
    log = box.LogText();
    EXPECT_TRUE(InOrder(log, {"\t@IDS_EXPERIMENT_CANCELED@\r\n", "===== @IDS_EXPERIMENT_FINISHED@ ======"})) << log;
}
