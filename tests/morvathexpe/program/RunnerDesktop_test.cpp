// The web-page runner on a desktop with a window manager (Xvfb with openbox),
// as on a lab's PC, on the shipped example: Send with no answer shows the
// run's box above the page window (which stays above), with the keys; Return
// closes it, the keys go back to the page, and the trial goes on. The page
// window's close box, through the window manager, brings the cancel page in
// the window that stays, and then ends the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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

const std::string kExample = std::string(ZANDREL_EXAMPLES_DIR) + "/words";

std::string ProgramFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

int Index(const std::vector<unsigned long>& stacking, unsigned long window) {
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    return at == stacking.end() ? -1 : static_cast<int>(at - stacking.begin());
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(WebRunnerDesktop, SendWithoutAnAnswerShowsTheBoxAboveThePageAndTheTrialGoesOn) {
    if (!Desktop::Available() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    const std::string program = ProgramFolder() + "/MorvathExpe";
    ASSERT_TRUE(fs::exists(program)) << program;
    Desktop desktop("1280x1024x24");
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    DesktopProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Valid());
    testsupport::TempDir dir;
    const std::string folder = dir.file("run");
    testsupport::PrepareRunFolder(folder, kExample + "/stimuli", "DEMO01");
    testsupport::RunnerOnDesktop runner(desktop.Display(), program, folder, kExample + "/words.ksc");
    ASSERT_GT(runner.Pid(), 0);
    const auto log = [&] { return testsupport::RunPartOfLog(folder, "MorvathExperiment.log"); };
    const auto failure = [&] {
        return probe.Describe() + "\n---- log ----\n" +
               testsupport::ReadAll(folder + "/tmp/zandrel-" + std::to_string(::getuid()) + "/MorvathExperiment.log");
    };

    // The page window: the runner's window taller than its strip.
    unsigned long page = 0;
    ASSERT_TRUE(probe.WaitFor(
        [&] {
            for (unsigned long window : probe.WindowsOf(runner.Pid()))
                if (probe.Geometry(window).height > 300 && probe.Mapped(window)) page = window;
            return page != 0 || runner.Ended();
        },
        std::chrono::seconds(90)))
        << failure();
    ASSERT_NE(page, 0u) << failure();
    // A subject without a mouse: a click on the page's empty corner, then
    // Tab to a link or a field and Return.
    const auto keys = [&](const std::string& sequence) {
        const std::string command = "DISPLAY=" + desktop.Display() + " xdotool mousemove --window " +
                                    std::to_string(page) + " 8 8 click 1 sleep 0.3 key --delay 250 " + sequence +
                                    " >/dev/null 2>&1";
        (void)std::system(command.c_str());
    };
    // Plays the keys until the log says the run came further: a page still
    // loading when they came misses them.
    const auto until = [&](const std::string& sequence, const std::function<bool()>& further) {
        for (int tries = 0; tries < 15 && !runner.Ended(); ++tries) {
            keys(sequence);
            if (probe.WaitFor(further, std::chrono::seconds(4))) return true;
        }
        return false;
    };
    // The instruction page's link, then the practice phase's prompt.
    ASSERT_TRUE(until("Tab Return", [&] { return Count(log(), "------- ") >= 1; })) << failure();
    ASSERT_TRUE(until("Tab Return", [&] { return testsupport::TrialBegun(log(), 1); })) << failure();

    // Send with no answer: the box of the run, transient for the page window.
    unsigned long box = 0;
    const auto boxShown = [&] {
        for (unsigned long window : probe.WindowsOf(runner.Pid()))
            if (window != page && probe.Mapped(window) && probe.Geometry(window).height < 300 &&
                probe.TransientFor(window) != 0)
                box = window;
        return box != 0;
    };
    ASSERT_TRUE(until("Tab Tab Return", boxShown)) << failure();
    const std::string shown = probe.Describe();
    EXPECT_TRUE(probe.WaitFor([&] {
        const auto stacking = probe.Stacking();
        return Index(stacking, box) > Index(stacking, page);
    })) << "the box is under the page window\n"
        << failure();
    EXPECT_TRUE(probe.WaitFor([&] { return probe.Active() == box; }, std::chrono::seconds(10)))
        << "the box does not have the keys\n"
        << failure();
    // Return closes it (OK), and the keys go back to the page.
    probe.Key("Return");
    EXPECT_TRUE(probe.WaitFor([&] { return !probe.Mapped(box); }, std::chrono::seconds(10))) << failure();
    EXPECT_TRUE(probe.WaitFor([&] { return probe.Active() == page; }, std::chrono::seconds(10))) << failure();
    std::printf("with the box up, %s\n", shown.c_str());

    // The trial goes on: the answer, then its Next link, and the test phase
    // begins.
    keys("Tab space Tab Return");
    ASSERT_TRUE(until("Tab Tab Tab Return", [&] { return Count(log(), "------- ") >= 2; })) << failure();
    EXPECT_FALSE(runner.Ended()) << failure();
}

// The page window's close box, as the window manager carries it out, during
// a trial: the cancel page comes and the window stays; the close box again
// ends the program, as a cancelled run.
TEST(WebRunnerDesktop, TheCloseBoxBringsTheCancelPageThenEndsTheProgram) {
    if (!Desktop::Available() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    const std::string program = ProgramFolder() + "/MorvathExpe";
    ASSERT_TRUE(fs::exists(program)) << program;
    Desktop desktop("1280x1024x24");
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    DesktopProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Valid());
    testsupport::TempDir dir;
    const std::string folder = dir.file("run");
    testsupport::PrepareRunFolder(folder, kExample + "/stimuli", "DEMO02");
    testsupport::RunnerOnDesktop runner(desktop.Display(), program, folder, kExample + "/words.ksc");
    ASSERT_GT(runner.Pid(), 0);
    const auto log = [&] { return testsupport::RunPartOfLog(folder, "MorvathExperiment.log"); };
    const auto failure = [&] {
        return probe.Describe() + "\n---- log ----\n" +
               testsupport::ReadAll(folder + "/tmp/zandrel-" + std::to_string(::getuid()) + "/MorvathExperiment.log");
    };
    unsigned long page = 0;
    ASSERT_TRUE(probe.WaitFor(
        [&] {
            for (unsigned long window : probe.WindowsOf(runner.Pid()))
                if (probe.Geometry(window).height > 300 && probe.Mapped(window)) page = window;
            return page != 0 || runner.Ended();
        },
        std::chrono::seconds(90)))
        << failure();
    ASSERT_NE(page, 0u) << failure();
    const auto keys = [&](const std::string& sequence) {
        const std::string command = "DISPLAY=" + desktop.Display() + " xdotool mousemove --window " +
                                    std::to_string(page) + " 8 8 click 1 sleep 0.3 key --delay 250 " + sequence +
                                    " >/dev/null 2>&1";
        (void)std::system(command.c_str());
    };
    const auto until = [&](const std::string& sequence, const std::function<bool()>& further) {
        for (int tries = 0; tries < 15 && !runner.Ended(); ++tries) {
            keys(sequence);
            if (probe.WaitFor(further, std::chrono::seconds(4))) return true;
        }
        return false;
    };
    ASSERT_TRUE(until("Tab Return", [&] { return Count(log(), "------- ") >= 1; })) << failure();
    ASSERT_TRUE(until("Tab Return", [&] { return testsupport::TrialBegun(log(), 1); })) << failure();

    // The cancel line, in either language of the suite.
    const auto cancelled = [&] {
        const std::string text = log();
        return text.find("cancelled") != std::string::npos || text.find("annul") != std::string::npos;
    };
    probe.Close(page);
    ASSERT_TRUE(probe.WaitFor(cancelled, std::chrono::seconds(30))) << failure();
    EXPECT_FALSE(runner.Ended()) << failure();
    EXPECT_TRUE(probe.Mapped(page)) << failure();
    probe.Close(page);
    ASSERT_TRUE(probe.WaitFor([&] { return runner.Ended(); }, std::chrono::seconds(60))) << failure();
    EXPECT_EQ(runner.ExitCode(), 1) << failure();
}

}  // namespace
