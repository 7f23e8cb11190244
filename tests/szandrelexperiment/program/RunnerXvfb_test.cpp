// The real runner program on an X server (Xvfb when there is no display), with
// real key presses: the example experiment as its demo script runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "TestSupport.h"
#include "WaveBuilder.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string ProgramFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// SDL draws in software here. Otherwise it loads the X server's GL driver
// and unloads it before the leak check at exit, so what the driver keeps is
// reported from a module that is gone and no suppression can name it. The
// runner's own drawing, keys and files are the same either way, and the leak
// check stays on for them.
const char* const kSoftwareDrawing = "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ";

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A helper's "gap <trial> <ms>" line: the longest it went between two of its
// looks or keys during the trial, how late this machine ran it (-1 when it
// did not say). The keyed helper says it for every trial that began, pressed
// in or not. A trial it answered by pressing until the trial's line came
// cannot have been left unanswered by a runner that works while this stays
// well under the response window.
int HelperGap(const std::string& output, int trial) {
    const std::string mark = "gap " + std::to_string(trial) + " ";
    size_t at = output.rfind("\n" + mark);
    if (at == std::string::npos) return -1;
    return std::atoi(output.c_str() + at + 1 + mark.size());
}
constexpr int kLateHelperMs = 1000;

// How a helper's gap reads in a reason.
std::string GapText(int gap) { return gap < 0 ? "an unknown time (it did not say)" : std::to_string(gap) + " ms"; }

// A skip that shows the run's output says why in its first line and again
// after it: the output runs to hundreds of lines, and whichever end of it a
// reader (or a log cut short) sees must give the reason.
#define SKIP_WITH_OUTPUT(reason, output)                                         \
    do {                                                                         \
        const std::string why = (reason);                                        \
        GTEST_SKIP() << why << "\n" << (output) << "\n(skipped: " << why << ")"; \
    } while (false)

TEST(RunnerXvfb, ExampleRunsWithRealKeysToItsResponseFile) {
    if (!Installed("xdotool") || (!getenv("DISPLAY") && !Installed("xvfb-run")))
        GTEST_SKIP() << "needs xdotool and a display or xvfb-run";
    const std::string runner = ProgramFolder() + "/SZandrelExperiment";
    ASSERT_TRUE(fs::exists(runner)) << runner;
    const fs::path demo = testsupport::FixturesDir().parent_path().parent_path() / "examples" / "run-demo.sh";
    ASSERT_TRUE(fs::exists(demo)) << demo;

    // A server of its own when Xvfb is there: the keys played cannot reach the
    // windows of tests running beside this one.
    std::string command = std::string(Installed("xvfb-run") ? "env -u DISPLAY " : "env ") + kSoftwareDrawing +
                          "ZANDREL_DEMO_TIMING=1 bash " + Quoted(demo.string()) + " " + Quoted(runner) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    size_t at = output.find("---- response file animals_DEMO011.rsp ----\n");
    ASSERT_NE(at, std::string::npos) << output;
    // The demo's keys come in a loop from before each answer window: its
    // output says its times are no measurements, in the line before the file.
    ASSERT_GE(at, 2u);
    const size_t said = output.rfind('\n', at - 2);
    EXPECT_EQ(output.substr(said + 1, at - said - 1),
              "The demo's keys are pressed by a script, from before each answer window opens: its reaction times only "
              "show where a press landed, they are no measurements.\n")
        << output;
    std::istringstream lines(output.substr(output.find('\n', at) + 1));
    // The demo subject answers every trial, the chair wrongly; the order is random.
    std::map<std::string, std::vector<std::string>> expected = {
        {"cat", {"DEMO01", "1", "cat", "animal", "animal", "ok"}},
        {"chair", {"DEMO01", "2", "chair", "animal", "object", "err"}},
        {"horse", {"DEMO01", "3", "horse", "animal", "animal", "ok"}},
        {"lamp", {"DEMO01", "4", "lamp", "object", "object", "ok"}},
    };
    // A trial without an answer while the demo's keys ran late says nothing
    // of the runner.
    {
        std::istringstream scan(output.substr(output.find('\n', at) + 1));
        for (std::string row; std::getline(scan, row) && !row.empty();) {
            std::istringstream cut(row);
            std::string subject, trial, word, answer;
            std::getline(cut, subject, '\t');
            std::getline(cut, trial, '\t');
            std::getline(cut, word, '\t');
            std::getline(cut, answer, '\t');
            const int gap = HelperGap(output, std::atoi(trial.c_str()));
            if (answer == "xxx" && (gap < 0 || gap >= kLateHelperMs))
                SKIP_WITH_OUTPUT("trial " + trial + " has no answer, and the demo went " + GapText(gap) +
                                     " between two of its keys: too late to judge",
                                 output);
        }
    }
    std::string line;
    int count = 0;
    while (std::getline(lines, line) && !line.empty()) {
        ASSERT_EQ(line.back(), '\r') << "lines end with CR LF";
        line.pop_back();
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cut(line);
        while (std::getline(cut, field, '\t')) fields.push_back(field);
        ASSERT_EQ(line.back(), '\t') << "every field is followed by a tab: " << line;
        ASSERT_EQ(fields.size(), 8u) << line;
        auto want = expected.find(fields[2]);
        ASSERT_NE(want, expected.end()) << line;
        for (size_t f = 0; f < want->second.size(); ++f) EXPECT_EQ(fields[f], want->second[f]) << line;
        // The demo presses its key every 150 ms or so from the trial's first
        // mark on, whatever is on the screen: one press in a few hundred comes
        // in the word's own millisecond, after it, and its reaction time of 0
        // reads "n.a.". A key down before the word answers nothing.
        int rt = fields[6] == "n.a." ? 0 : std::atoi(fields[6].c_str());
        EXPECT_TRUE(rt > 0 || fields[6] == "n.a.") << line;
        EXPECT_LT(rt, 3000) << line;
        EXPECT_EQ(fields[7], "300") << line;  // the sound segment of the trial
        expected.erase(want);
        ++count;
    }
    EXPECT_EQ(count, 4) << output;
    EXPECT_TRUE(expected.empty());
}

// What a run with real keys leaves: the runner's exit code, the response file
// and the log.
struct KeyedRun {
    int exitCode = -1;
    std::string err;
    std::string response;
    std::string log;
    std::string output;
};

// Runs the runner on a script (named keys.spt, beside its instructions) with
// the files given in its stimuli folder, answering each trial of the run with
// "<ms>:<key>".
KeyedRun RunWithKeys(const std::string& script, const std::map<std::string, std::string>& stimuli,
                     const std::vector<std::string>& keys, const std::string& environment = "") {
    KeyedRun run;
    testsupport::TempDir dir;
    const std::string folder = dir.file("stimuli");
    fs::create_directories(folder);
    for (const auto& [name, bytes] : stimuli) testsupport::WriteAll(folder + "/" + name, bytes);
    testsupport::WriteAll(dir.file("keys.spt"), script);
    testsupport::WriteAll(dir.file("keys.txt"), "Press a key.\r\n");
    const fs::path helper =
        testsupport::FixturesDir().parent_path() / "szandrelexperiment" / "program" / "run-with-keys.sh";
    std::string command = "env " + std::string(kSoftwareDrawing) + environment + " bash " + Quoted(helper.string()) +
                          " " + Quoted(ProgramFolder() + "/SZandrelExperiment") + " " + Quoted(dir.file("keys.spt")) +
                          " " + Quoted(folder);
    for (const std::string& key : keys) command += " " + Quoted(key);
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    ::pclose(pipe);
    auto between = [&](const std::string& from, const std::string& to) {
        size_t a = run.output.find(from);
        size_t b = run.output.find(to, a == std::string::npos ? 0 : a);
        if (a == std::string::npos || b == std::string::npos) return std::string();
        a += from.size();
        return run.output.substr(a, b - a);
    };
    size_t exitAt = run.output.find("exit ");
    if (exitAt != std::string::npos) run.exitCode = std::atoi(run.output.c_str() + exitAt + 5);
    run.err = between("---- stderr ----\n", "---- response file ----\n");
    run.response = between("---- response file ----\n", "---- log ----\n");
    run.log = between("---- log ----\n", "---- end ----");
    // The leak check of the sanitizer builds reports on the runner's stderr.
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
    return run;
}

bool CanRunWithKeys() { return Installed("xdotool") && Installed("xvfb-run"); }

std::string KeysScript(const std::string& fields, const std::string& trials, const std::string& events) {
    return "[INFORMATION]\r\nTITLE=K\r\nPURPOSE=K\r\nDATE=2024-01-01\r\nVERSION=1\r\nAUTHOR=A\r\n\r\n"
           "[TRIAL_DATA]\r\nFIELDS=" +
           fields + "\r\n" + trials +
           "\r\n[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1-2>\r\nINPUT=<left CK_F><right CK_J>\r\n"
           "CORRECT=<#ANSWER>\r\nRESPONSE_FORMAT=<$TRIAL><#WORD><$RESPONSE><$RESP_STATUS><$RTIME>\r\n\r\n"
           "[TRIAL_EVENTS]\r\n" +
           events;
}

// The window opens for 1500 ms and the list goes on 3500 ms more: a key inside
// the window is the answer even though the list ends late; a key after the
// window is none. The first trial's key is pressed again and again until the
// trial's line is written, so one lands in the window however late the page
// comes; the second's 2500 ms after the trial began. What a busy machine can
// change is not judged: a first trial without an answer while the helper ran
// late (it looked too seldom, or not before the trial had ended, and so pressed
// nothing in time), a second answered inside its window because its page came
// late (a key the engine took after the window has a reaction time past it).
TEST(RunnerXvfb, AKeyAfterTheResponseDeadlineIsNoAnswer) {
    if (!CanRunWithKeys()) GTEST_SKIP() << "needs xdotool and xvfb-run";
    KeyedRun run = RunWithKeys(KeysScript("<WORD><ANSWER>", "TRIAL1=<early><left>\r\nTRIAL2=<late><left>\r\n",
                                          "X10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 1500>\r\nX30=WAIT<5000>\r\n"),
                               {}, {"until:f", "2500:f"});
    // A run that ended normally ends the program with 0.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    size_t second = run.response.find("\r\n");
    ASSERT_NE(second, std::string::npos) << run.output;
    const std::string first = run.response.substr(0, second);
    const std::string answered = "1\tearly\tleft\tok\t";
    if (first.rfind(answered, 0) != 0 && HelperGap(run.output, 1) >= kLateHelperMs)
        SKIP_WITH_OUTPUT("the helper went " + GapText(HelperGap(run.output, 1)) +
                             " without a look or key in the first trial: too late to judge its window",
                         run.output);
    ASSERT_EQ(first.rfind(answered, 0), 0u) << run.output;
    const int rt = std::atoi(first.c_str() + answered.size());
    EXPECT_GT(rt, 0) << first;
    EXPECT_LT(rt, 1500) << first;

    const std::string late = run.response.substr(second + 2);
    const std::string lateAnswered = "2\tlate\tleft\tok\t";
    if (late.rfind(lateAnswered, 0) == 0) {
        const int lateRt = std::atoi(late.c_str() + lateAnswered.size());
        ASSERT_LT(lateRt, 1500) << "a key after the window was taken as the answer\n" << run.output;
        SKIP_WITH_OUTPUT("the second trial's page came at least " + std::to_string(2500 - lateRt) +
                             " ms after the trial began, so its key fell inside the window: too late to judge",
                         run.output);
    }
    EXPECT_EQ(late, "2\tlate\txxx\txxx\tn.a.\t\r\n") << run.output;
}

// A sound that reads but that no player can play: once the run failed on it
// mid-trial; now the verification refuses it, names it with the reason, and
// no subject meets it (no trial runs, no line is written).
TEST(RunnerXvfb, ASoundNoPlayerPlaysFailsTheVerificationWithItsReason) {
    if (!CanRunWithKeys()) GTEST_SKIP() << "needs xdotool and xvfb-run";
    using namespace wavetest;
    const std::string tone = Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", std::string(800, '\x80')));
    // 4-bit ADPCM: a wave file whose data the device cannot play.
    const std::string adpcm = Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4, 16, 256)) + Chunk("data", std::string(1024, '\0')));
    KeyedRun run = RunWithKeys(
        KeysScript("<WORD><ANSWER><SOUND>", "TRIAL1=<good><left><tone.wav>\r\nTRIAL2=<bad><left><adpcm.wav>\r\n",
                   "X10=DISPLAY_TEXT<#WORD>\r\nX20=PLAY_SOUND<#SOUND>\r\nX30=WAIT<300>\r\n"
                   "X40=GET_INPUT<DELAY 3000>\r\n"),
        {{"tone.wav", tone}, {"adpcm.wav", adpcm}}, {}, "ZANDREL_KEYS_BOXES=1 ");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.response.find("\t"), std::string::npos) << run.output;
    EXPECT_NE(run.log.find("(format: tag 0x0002 (Ms Windows ADPCM), only PCM and IEEE float play) : '"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.log.find("adpcm.wav' [-1 ms] !!"), std::string::npos) << run.output;
}

// How a run ended is in the program's exit code: 0 only after a run that
// ended normally. Boxes are answered with Escape, which chooses nothing.
TEST(RunnerXvfb, TheExitCodeSaysHowTheRunEnded) {
    if (!CanRunWithKeys()) GTEST_SKIP() << "needs xdotool and xvfb-run";
    const std::string trials = "TRIAL1=<one><left>\r\nTRIAL2=<two><left>\r\n";
    const std::string events = "X10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 3000>\r\n";
    struct Case {
        const char* name;
        std::string events;
        std::vector<std::string> keys;
        std::string environment;
        std::string inLog;
        std::string inStderr;
    } cases[] = {
        {"Escape in a trial", events, {"until:Escape"}, "", "", ""},
        {"syntax error", "X10=<#WORD>\r\n", {}, "", "[TRIAL_EVENTS]", ""},
        {"configuration error", events, {}, "ZANDREL_KEYS_SUBJECT=", "", ""},
        {"no sound device", events, {}, "SDL_AUDIODRIVER=nosuchdriver", "", "SDL_AUDIODRIVER=dummy"},
    };
    std::string unjudged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedRun run = RunWithKeys(KeysScript("<WORD><ANSWER>", trials, c.events), {}, c.keys,
                                   "ZANDREL_KEYS_BOXES=1 " + c.environment);
        // An Escape that came late because the helper was held: the first
        // window may have run out before it (a line without an answer) or the
        // run may have ended normally, which says nothing of the runner.
        const bool asExpected = run.exitCode == 1 && run.response.find('\t') == std::string::npos;
        if (!c.keys.empty() && !asExpected && HelperGap(run.output, 1) >= kLateHelperMs) {
            unjudged += std::string(c.name) + " (the helper went " + std::to_string(HelperGap(run.output, 1)) +
                        " ms between two of its keys) ";
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(run.response.find("\t"), std::string::npos) << run.output;
        EXPECT_NE(run.log.find(c.inLog), std::string::npos) << run.output;
        EXPECT_NE(run.err.find(c.inStderr), std::string::npos) << run.output;
    }
    if (!unjudged.empty()) GTEST_SKIP() << "too late to judge: " << unjudged;
}

}  // namespace
