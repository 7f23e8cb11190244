/*
 * Tests the engine's verification pass. Each test builds a script with Script(), adds pages or
 * files to the sandbox, calls MorvathRun::Verify and checks its result: 0 when the check passes, 1
 * when it fails. The log is then searched with Count, along with the window's progress reports and
 * the boxes taken from the run. The simulation runs the trial list for each of the three test
 * trials, so a command that runs every trial is logged three times and a guarded one once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "EngineMorvath.h"
#include "MorvathFakes.h"
#include "TestSupport.h"
#include "WaveBuilder.h"

namespace {

using morvathtest::MorvathRun;

// A three-trial script with one settings group: `group` goes just before [TRIAL_TEMPLATE] and
// `events` become its commands. A test below replaces the exact INSTRUCTION_FORMAT line, so that
// line must stay as written here.
std::string Script(const std::string& events, const std::string& group = "") {
    return "[INFORMATION]\n"
           "TITLE=Pages\n"
           "[TRIAL_DATA]\n"
           "FIELDS=<WORD><ANSWER>\n"
           "TRIAL1=<table><yes>\n"
           "TRIAL2=<chair><no>\n"
           "TRIAL3=<blorf><no>\n"
           "[SETTINGS_GROUP1]\n"
           "TITLE=First\n"
           "INSTRUCTION_FORMAT=<intro.htm>\n"
           "TRIAL_ORDER=<1-3>\n"
           "RESPONSE_FORMAT=<$SUBJECT><$TRIAL><$RESPONSE1>\n"
           "RESPONSE_ITEM1=<ITEM answer><CORRECT #ANSWER>\n" +
           group + "[TRIAL_TEMPLATE]\n" + events;
}

// Overlapping matches count, because the search resumes one character past each hit: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// Tag 1 gives mono 16-bit PCM at 8000 Hz holding `frames` samples, so Wave(1, 4000) lasts 4000 /
// 8000 s = 500 ms. Any other tag writes `frames` raw bytes under that format tag.
std::string Wave(std::uint16_t tag, std::uint32_t frames) {
    using namespace wavetest;
    if (tag == 1) return Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", Constant16(0, frames)));
    return Riff(Chunk("fmt ", Fmt(tag, 1, 8000, 4, 16, 256)) + Chunk("data", std::string(frames, 'a')));
}

TEST(MorvathVerification, WaitsAreLoggedEveryTrialGuardedCommandsOnce) {
    MorvathRun run;
    run.Script(
        Script("X10=WAIT<500>\n"
               "X20=SHOW_MARK<#2>\n"
               "X30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\n"));
    EXPECT_EQ(run.Verify(), 0) << run.Log();
    const std::string log = run.Log();
    // WAIT<500> runs in every trial and is logged three times, while SHOW_MARK and GET_RESPONSES
    // are logged once each.
    EXPECT_EQ(Count(log, "\t" + run.Text("IDS_WAIT") + " : 500"), 3) << log;
    EXPECT_EQ(Count(log, "\t" + run.Text("IDS_SHOW_HIDDEN_MARK") + " : #2 => yes"), 1) << log;
    EXPECT_EQ(Count(log, "\t" + run.Text("IDS_START_INPUT") + " : GET_RESPONSES"), 1) << log;
    EXPECT_EQ(Count(log, "\t\t" + run.Text("IDS_RESPONSE_BLOCK") + " : 1"), 1) << log;
    EXPECT_EQ(Count(log, run.Text("IDS_SIMULATION_SUCCESS")), 1) << log;
    // The progress: checking, simulation, then each test trial.
    std::vector<std::pair<int, int>> progress = run.window.Progress();
    // 1 checking report plus 1 simulation report plus 3 trial reports makes 5. The last pair, (2,
    // 3), marks the third of three trials.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_EQ(progress.back(), std::make_pair(2, 3));
}

TEST(MorvathVerification, PageOnlyCommandsAndBadParamsFailTheCheck) {
    // Each entry is either a command the check refuses or a command with bad parameters. Each one
    // runs alone in a fresh run.
    const char* failing[] = {
        "X10=NEXT_TRIAL\n",
        "X10=POST_RESPONSES\n",
        "X10=WAIT\n",
        "X10=SHOW_TEMPLATE<missing.htm>\n",
        "X10=START_CHRONO<WITHCOMMAND RETRIGGERABLE=2>\n",
        "X10=START_CHRONO<OTHER ID=2>\n",
        "X10=GET_RESPONSES<RESPONSE_BLOCK 1-3>\n",
        "X10=GET_RESPONSES<NON_RESPONSE_AUTHORISED maybe>\n",
        "X10=SHOW_MARK<$NOTHING>\n",
        "X10=REPLACE_STRING\n",
        "X10=PLAY_SOUND<missing.wav>\n",
    };
    for (const char* events : failing) {
        MorvathRun run;
        run.Script(Script(events));
        // Every remaining prompt is answered No, so the run stops at the failure instead of going
        // on.
        run.sandbox.prompt.AnswerRestWith(platform::IDNO);
        EXPECT_EQ(run.Verify(), 1) << events << run.Log();
        EXPECT_NE(run.Log().find(run.Text("IDS_SIMULATION_FAILURE")), std::string::npos) << events;
    }
    // Control: the same kinds of commands, given valid parameters, pass the check.
    MorvathRun run;
    run.Script(
        Script("X10=START_CHRONO<WITHCOMMAND ID=2>\nX20=NEXT_TRIAL_AUTO\nX30=SHOW_NEXT_TRIAL_MARK\n"
               "X40=RESET_SCORE\nX50=REPLACE_STRING<WORD #WORD>\n"));
    EXPECT_EQ(run.Verify(), 0) << run.Log();
}

TEST(MorvathVerification, SoundsAreCheckedAsWaveFiles) {
    {
        // Each block has its own scope, so the two runs share no sandbox.
        MorvathRun run;
        run.Script(Script("X10=PLAY_SOUND<tone.wav>\n"));
        run.StimulusFile("tone.wav", Wave(1, 4000));
        EXPECT_EQ(run.Verify(), 0) << run.Log();
        // 500 ms, from the 4000 frames at 8000 Hz, is logged once per trial, hence 3.
        EXPECT_EQ(Count(run.Log(),
                        "\t" + run.Text("IDS_AUDIO_STIMULUS") + " '" + run.sandbox.stimuli + "/tone.wav' [500 ms]"),
                  3)
            << run.Log();
    }
    {
        MorvathRun run;
        run.Script(Script("X10=PLAY_SOUND<tone.wav>\n"));
        // Format tag 2 makes the file non-standard. The log names the format and then says the
        // file cannot play.
        run.StimulusFile("tone.wav", Wave(2, 512));
        EXPECT_EQ(run.Verify(), 1);
        const std::string log = run.Log();
        const std::string path = run.sandbox.stimuli + "/tone.wav";
        EXPECT_NE(log.find("!! " + run.Text("IDS_NON_STANDARD_FORMAT_WAVE") + " (Ms Windows ADPCM) : " + path + " !!"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("!! " + run.Text("IDS_CANNOT_PLAY_FILE") + " " + path + " !!"), std::string::npos) << log;
    }
}

TEST(MorvathVerification, EveryTestTrialsLineIsChecked) {
    // Trial 3 has no word: only its line, the last, is wrong.
    MorvathRun run;
    // Written out in full because its RESPONSE_FORMAT writes #WORD, which trial 3 leaves empty.
    run.Script(
        "[INFORMATION]\nTITLE=Pages\n[TRIAL_DATA]\nFIELDS=<WORD><ANSWER>\nTRIAL1=<table><yes>\n"
        "TRIAL2=<chair><no>\nTRIAL3=<><no>\n[SETTINGS_GROUP1]\nTITLE=First\nINSTRUCTION_FORMAT=<intro.htm>\n"
        "TRIAL_ORDER=<1-3>\nRESPONSE_FORMAT=<$TRIAL><#WORD>\nRESPONSE_ITEM1=<ITEM answer>\n"
        "[TRIAL_TEMPLATE]\nX10=WAIT<1>\n");
    run.sandbox.prompt.AnswerRestWith(platform::IDNO);
    EXPECT_EQ(run.Verify(), 1) << run.Log();
    // The log must name field number 2.
    EXPECT_NE(run.Log().find(run.Text("IDS_FIELD_NUMBER") + " 2"), std::string::npos) << run.Log();
}

TEST(MorvathVerification, BreaksAreLoggedInTheTestPhaseInTheirOrder) {
    MorvathRun run;
    // The group gets two BREAK_INFO entries, and their sections are appended after the template.
    run.Script(Script("X10=WAIT<1>\n", "BREAK_INFO=<2 PAUSE_A><1 PAUSE_B>\n") +
               "[PAUSE_A]\nX10=WAIT<5>\n[PAUSE_B]\nX10=WAIT<6>\n");
    EXPECT_EQ(run.Verify(), 0) << run.Log();
    const std::string log = run.Log();
    EXPECT_EQ(Count(log, "--- " + run.Text("IDS_BREAK_WITH_COMMAND") + " 'PAUSE_A' ---"), 1) << log;
    // Only PAUSE_A's break is logged, once. PAUSE_B's name never appears.
    EXPECT_EQ(Count(log, "PAUSE_B' ---"), 0) << log;
}

// A trial page that is no regular file (a FIFO, a link to a device) would
// block or flood whoever reads it, and would never show: the check names it
// before the subject starts, and fails as for any other bad page.
TEST(MorvathVerification, ATrialPageThatIsNoRegularFileIsNamedAndFailsTheCheck) {
    // `make` turns the given path into the odd file. Here that path is trial 2's page, "chair".
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        run.Script(Script("X10=SHOW_TEMPLATE<#WORD>\n"));
        run.Page("table", "<p>table</p>");
        run.Page("blorf", "<p>blorf</p>");
        // "table" and "blorf" are regular pages, so only trial 2's page is refused.
        const std::string page = run.sandbox.stimuli + "/chair";
        c.make(page);
        std::optional<morvathtest::FifoGuard> guard;
        // The guard is built only for a FIFO and is destroyed at the end of each iteration.
        if (std::filesystem::is_fifo(page)) guard.emplace(page);
        EXPECT_EQ(run.Verify(), 1);
        const std::string log = run.Log();
        EXPECT_EQ(Count(log, "!! " + run.Text("IDS_PAGE_NOT_A_FILE") + " : '" + page + "' !!"), 1) << log;
        // Two template-page lines are logged, one each for trials 1 and 3.
        EXPECT_EQ(Count(log, "\t" + run.Text("IDS_TEMPLATE_PAGE") + " : '"), 2) << log;
        EXPECT_EQ(Count(log, run.Text("IDS_SIMULATION_FAILURE")), 1) << log;
        const std::vector<std::string> boxes = run.TakeBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.front().find(run.Text("IDS_SIMULATION_FAILURE")), std::string::npos) << boxes.front();
    }
}

// A page that leads outside the experiment's folders would not be shown.
TEST(MorvathVerification, ATrialPageOutsideTheFoldersIsNamedAndFailsTheCheck) {
    MorvathRun run;
    run.Script(Script("X10=SHOW_TEMPLATE<away.htm>\n"));
    // outside.htm lies in the sandbox folder, outside the stimuli folder. It is reached only
    // through the away.htm link.
    const std::string outside = run.sandbox.dir.file("outside.htm");
    testsupport::WriteAll(outside, "<p>elsewhere</p>");
    std::filesystem::create_symlink(outside, run.sandbox.stimuli + "/away.htm");
    EXPECT_EQ(run.Verify(), 1);
    // Every trial shows away.htm, so the refusal is logged three times.
    EXPECT_EQ(Count(run.Log(), "!! " + run.Text("IDS_PAGE_FILE_REFUSED") + " : '"), 3) << run.Log();
}

// The browser shows a file of any other name than .htm or .html as plain
// text: an instruction page without its link to the trials, or a final
// message without its way out. The check refuses it with the reason, in the
// log and in its box, before the subject sits down.
TEST(MorvathVerification, InstructionsAndFinalMessageMustBeWebPages) {
    struct Case {
        const char* what;
        const char* settings;
        const char* file;
        // A test writes the named file into the scripts folder with plain text. The extension is
        // checked without regard to case, so INTRO.HTML passes.
        const char* refusal;  // nullptr: the check passes
    } cases[] = {
        {"plain-text instructions", "INSTRUCTION_FORMAT=<intro.txt>\n", "intro.txt", "IDS_INSTRUCTIONS_NOT_A_PAGE"},
        {"instructions with no extension", "INSTRUCTION_FORMAT=<intro>\n", "intro", "IDS_INSTRUCTIONS_NOT_A_PAGE"},
        {"instructions in capitals", "INSTRUCTION_FORMAT=<INTRO.HTML>\n", "INTRO.HTML", nullptr},
        {"a plain-text final message", "INSTRUCTION_FORMAT=<intro.htm>\nFINAL_MESSAGE_FORMAT=<end.txt>\n", "end.txt",
         "IDS_FINAL_MESSAGE_NOT_A_PAGE"},
        {"a final page", "INSTRUCTION_FORMAT=<intro.htm>\nFINAL_MESSAGE_FORMAT=<end.htm>\n", "end.htm", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvathRun run;
        std::string script = Script("X10=WAIT<1>\n");
        const std::string format = "INSTRUCTION_FORMAT=<intro.htm>\n";
        // find must succeed here. If it returned npos, replace would throw.
        script.replace(script.find(format), format.size(), c.settings);
        run.Script(script);
        testsupport::WriteAll(run.sandbox.scripts + "/" + c.file, "Read me, then click.");
        // The lambda checks the result, then takes the log after Verify has finished.
        const std::string log = [&] {
            const int result = run.Verify();
            EXPECT_EQ(result, c.refusal ? 1 : 0);
            return run.Log();
        }();
        const std::vector<std::string> boxes = run.TakeBoxes();
        // A passing case logs one success and raises no box.
        if (!c.refusal) {
            EXPECT_EQ(Count(log, run.Text("IDS_SIMULATION_SUCCESS")), 1) << log;
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(Count(log, "!! " + run.Text(c.refusal) + " !!"), 1) << log;
        EXPECT_EQ(Count(log, run.Text("IDS_SIMULATION_SUCCESS")), 0) << log;
        ASSERT_EQ(boxes.size(), 1u);
        // A box reads "title|text". Here the title is the cancel message and the text is the
        // refusal.
        EXPECT_EQ(boxes.front(), run.Text("IDS_EXPERIMENT_CANCELED") + "|" + run.Text(c.refusal));
        // The response file the check created goes with it.
        EXPECT_FALSE(std::filesystem::exists(run.sandbox.ResponsePath(*run.engine)));
    }
}

}  // namespace
