// The main runner on a desktop with a window manager (Xvfb with openbox), as
// on a lab's PC, with real key presses: a second start during a trial leaves
// the keys with the subject's stimulus window, its box goes over that window
// without taking them, and what the box covered is the trial's page again
// once it has gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Desktop.h"
#include "RunnerOnDesktop.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Desktop;
using testsupport::DesktopProbe;
using testsupport::ScreenRect;
using Runner = testsupport::RunnerOnDesktop;

std::string ProgramFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// The subject's settings, script and instructions in a folder of the test's.
void PrepareRun(const std::string& folder, const std::string& script) {
    fs::create_directories(folder + "/stimuli");
    testsupport::PrepareRunFolder(folder, folder + "/stimuli");
    testsupport::WriteAll(folder + "/keys.spt", script);
    testsupport::WriteAll(folder + "/keys.txt", "Press a key.\r\n");
}

std::string ResponseLines(const std::string& folder) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder + "/responses"))
        all += testsupport::ReadAll(entry.path().string());
    return all;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The runner's biggest window: the stimulus window over the screen but the
// strip.
unsigned long StimulusWindow(DesktopProbe& probe, pid_t pid) {
    unsigned long best = 0;
    long area = 0;
    for (unsigned long window : probe.WindowsOf(pid)) {
        const ScreenRect r = probe.Geometry(window);
        if (r.height > 300 && static_cast<long>(r.width) * r.height > area) {
            area = static_cast<long>(r.width) * r.height;
            best = window;
        }
    }
    return best;
}

int Index(const std::vector<unsigned long>& stacking, unsigned long window) {
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    return at == stacking.end() ? -1 : static_cast<int>(at - stacking.begin());
}

// Two test trials, each waiting a minute for its key: the test's own moves
// decide when a trial ends, not the machine's speed.
const char* const kScript =
    "[INFORMATION]\r\nTITLE=K\r\nPURPOSE=K\r\nDATE=2024-01-01\r\nVERSION=1\r\nAUTHOR=A\r\n\r\n"
    "[TRIAL_DATA]\r\nFIELDS=<WORD><ANSWER>\r\nTRIAL1=<one><left>\r\nTRIAL2=<two><left>\r\n"
    "\r\n[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1-2>\r\nINPUT=<left CK_F><right CK_J>\r\n"
    "CORRECT=<#ANSWER>\r\nRESPONSE_FORMAT=<$TRIAL><#WORD><$RESPONSE><$RESP_STATUS><$RTIME>\r\n\r\n"
    "[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 60000>\r\n";

// What a failure shows: the desktop, the runner's log and its stderr.
std::string RunReport(DesktopProbe& probe, const std::string& folder, pid_t runner) {
    return probe.Describe() + "\n---- log ----\n" +
           testsupport::ReadAll(folder + "/tmp/zandrel-" + std::to_string(::getuid()) + "/ZandrelExperiment.log") +
           "\n---- stderr ----\n" + testsupport::ReadAll(folder + "/stderr-" + std::to_string(runner));
}

bool TrialBegun(const std::string& folder, int trial) {
    return testsupport::TrialBegun(testsupport::RunPartOfLog(folder, "ZandrelExperiment.log"), trial);
}

// The instructions and the phase's prompt pass with a space (no answer key),
// given to whatever has the keys, until the first trial runs or the runner
// ends.
bool SpaceToTheFirstTrial(DesktopProbe& probe, Runner& runner, const std::string& folder) {
    auto lastSpace = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    return probe.WaitFor(
        [&] {
            if (TrialBegun(folder, 1) || runner.Ended()) return true;
            if (std::chrono::steady_clock::now() - lastSpace > std::chrono::milliseconds(700)) {
                probe.Key("space");
                lastSpace = std::chrono::steady_clock::now();
            }
            return false;
        },
        std::chrono::seconds(60));
}

// Both trials of kScript answered with F, each in its line.
void ExpectBothTrialsAnswered(const std::string& folder) {
    const std::string lines = ResponseLines(folder);
    EXPECT_EQ(Lines(lines), 2) << lines;
    EXPECT_NE(lines.find("1\tone\tleft\tok\t"), std::string::npos) << lines;
    EXPECT_NE(lines.find("2\ttwo\tleft\tok\t"), std::string::npos) << lines;
}

TEST(RunnerDesktop, ASecondStartLeavesTheKeysWithTheSubjectAndItsBoxLeavesThePageWhole) {
    if (!Desktop::Available() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    ASSERT_TRUE(fs::exists(ProgramFolder() + "/SZandrelExperiment"));
    Desktop desktop("1024x768x24");
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    DesktopProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Valid());
    testsupport::TempDir dir;
    const std::string folder = dir.file("run");
    PrepareRun(folder, kScript);
    const std::string program = ProgramFolder() + "/SZandrelExperiment";
    Runner runner(desktop.Display(), program, folder, folder + "/keys.spt");
    ASSERT_GT(runner.Pid(), 0);
    const auto failure = [&] { return RunReport(probe, folder, runner.Pid()); };

    // The instructions and the phase's prompt pass with a space, given to
    // whatever has the keys: the stimulus window.
    unsigned long stimulus = 0;
    ASSERT_TRUE(probe.WaitFor(
        [&] {
            stimulus = StimulusWindow(probe, runner.Pid());
            return stimulus != 0 && probe.Active() == stimulus;
        },
        std::chrono::seconds(60)))
        << failure();
    const auto trialBegun = [&](int trial) { return TrialBegun(folder, trial); };
    ASSERT_TRUE(SpaceToTheFirstTrial(probe, runner, folder)) << failure();
    ASSERT_FALSE(runner.Ended()) << failure();
    const ScreenRect area = probe.Geometry(stimulus);
    // The trial's page, once it stopped changing.
    std::vector<std::uint32_t> page;
    ASSERT_TRUE(probe.WaitFor(
        [&] {
            std::vector<std::uint32_t> now = probe.Pixels(area);
            const bool same = now == page && !now.empty();
            page = std::move(now);
            return same;
        },
        std::chrono::seconds(10)));

    // A second start during the trial: its box is over the stimulus window,
    // the keys stay with the stimulus window all along, and it ends with 1.
    const auto secondStart = [&](int trial, bool keyWhileBoxUp) {
        SCOPED_TRACE("second start in trial " + std::to_string(trial));
        Runner second(desktop.Display(), program, folder, folder + "/keys.spt");
        unsigned long box = 0;
        EXPECT_TRUE(probe.WaitFor(
            [&] {
                for (unsigned long window : probe.WindowsOf(second.Pid()))
                    if (probe.Mapped(window)) box = window;
                return box != 0 || second.Ended();
            },
            std::chrono::seconds(30)))
            << failure();
        EXPECT_NE(box, 0u) << "the second start showed no box\n" << failure();
        if (box) {
            const auto stacking = probe.Stacking();
            EXPECT_GT(Index(stacking, box), Index(stacking, stimulus)) << failure();
            // The running copy was asked forward: it gives the keys to the
            // stimulus window, never to its strip, and the box takes none.
            EXPECT_TRUE(probe.WaitFor([&] { return probe.Active() == stimulus && probe.Focus() == stimulus; },
                                      std::chrono::seconds(10)))
                << failure();
            if (keyWhileBoxUp) probe.Key("f");
        }
        EXPECT_TRUE(probe.WaitFor([&] { return second.Ended(); }, std::chrono::seconds(30))) << failure();
        EXPECT_EQ(second.ExitCode(), 1);
        // The box has gone: where it was, the trial's page again.
        if (!keyWhileBoxUp) {
            EXPECT_TRUE(probe.WaitFor([&] { return probe.Pixels(area) == page; }, std::chrono::seconds(10)))
                << "the stimulus window was not drawn again where the box had been";
            EXPECT_EQ(probe.Active(), stimulus) << failure();
        }
    };
    secondStart(1, false);
    // The subject answers the first trial after the box has gone.
    probe.Key("f");
    ASSERT_TRUE(probe.WaitFor([&] { return trialBegun(2) || runner.Ended(); }, std::chrono::seconds(30))) << failure();
    // The second trial's key is pressed while the later start's box is up.
    secondStart(2, true);
    ASSERT_TRUE(probe.WaitFor([&] { return runner.Ended(); }, std::chrono::seconds(30))) << failure();
    EXPECT_EQ(runner.ExitCode(), 0) << failure();
    ExpectBothTrialsAnswered(folder);
}

// The strip is shown at the start and takes the keys once mapped, which on
// a busy machine can come after the stimulus window took them: on a server
// without a window manager nothing gave them back, and the subject's keys
// reached nothing (the trial written as unanswered). Whenever the strip takes
// them during the run, here by the test's own hand, the stimulus window has
// them again at once, on either desktop. The parameter: a window manager.
class RunnerStrip : public ::testing::TestWithParam<bool> {};

TEST_P(RunnerStrip, TheKeysTheStripTakesGoBackToTheSubject) {
    const bool windowManager = GetParam();
    if (!Desktop::Available(windowManager) || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb and xdotool, and openbox on its desktop";
    ASSERT_TRUE(fs::exists(ProgramFolder() + "/SZandrelExperiment"));
    Desktop desktop("1024x768x24", windowManager);
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    DesktopProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Valid());
    testsupport::TempDir dir;
    const std::string folder = dir.file("run");
    PrepareRun(folder, kScript);
    Runner runner(desktop.Display(), ProgramFolder() + "/SZandrelExperiment", folder, folder + "/keys.spt");
    ASSERT_GT(runner.Pid(), 0);
    const auto failure = [&] { return RunReport(probe, folder, runner.Pid()); };
    unsigned long stimulus = 0, strip = 0;
    ASSERT_TRUE(probe.WaitFor(
        [&] {
            stimulus = StimulusWindow(probe, runner.Pid());
            for (unsigned long window : probe.WindowsOf(runner.Pid()))
                if (window != stimulus && probe.Mapped(window) && probe.Geometry(window).height <= 110) strip = window;
            return stimulus != 0 && strip != 0 && probe.Focus() == stimulus;
        },
        std::chrono::seconds(60)))
        << failure();
    // The strip takes the keys; the subject's window has them back before
    // the instructions are passed, and again in each trial before its key.
    const auto stripTakesTheKeys = [&] {
        probe.FocusOn(strip);
        EXPECT_TRUE(probe.WaitFor([&] { return probe.Focus() == stimulus; }, std::chrono::seconds(10)))
            << "the keys stayed with window " << probe.Focus() << ", the strip is " << strip << "\n"
            << failure();
    };
    stripTakesTheKeys();
    ASSERT_TRUE(SpaceToTheFirstTrial(probe, runner, folder)) << failure();
    for (int trial = 1; trial <= 2; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_FALSE(runner.Ended()) << failure();
        stripTakesTheKeys();
        probe.Key("f");
        if (trial == 1) {
            ASSERT_TRUE(
                probe.WaitFor([&] { return TrialBegun(folder, 2) || runner.Ended(); }, std::chrono::seconds(30)))
                << failure();
        }
    }
    ASSERT_TRUE(probe.WaitFor([&] { return runner.Ended(); }, std::chrono::seconds(30))) << failure();
    EXPECT_EQ(runner.ExitCode(), 0) << failure();
    ExpectBothTrialsAnswered(folder);
}

INSTANTIATE_TEST_SUITE_P(Desktops, RunnerStrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "openbox" : "bare");
                         });

}  // namespace
