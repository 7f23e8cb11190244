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
#include <memory>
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

// The shipped example started on a desktop of the test's own, up to its
// first practice trial, with what each test reads and plays there.
class WebRunnerDesktop : public ::testing::Test {
protected:
    // The runner's page window up and its first trial begun, the subject
    // answering on the keyboard.
    void StartAtFirstTrial(const std::string& subject) {
        if (!Desktop::Available() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        const std::string program = ProgramFolder() + "/MorvathExpe";
        ASSERT_TRUE(fs::exists(program)) << program;
        m_desktop = std::make_unique<Desktop>("1280x1024x24");
        ASSERT_TRUE(m_desktop->Ready()) << m_desktop->Problem();
        m_probe = std::make_unique<DesktopProbe>(m_desktop->Display());
        ASSERT_TRUE(m_probe->Valid());
        m_folder = m_dir.file("run");
        testsupport::PrepareRunFolder(m_folder, kExample + "/stimuli", subject);
        m_runner = std::make_unique<testsupport::RunnerOnDesktop>(m_desktop->Display(), program, m_folder,
                                                                  kExample + "/words.ksc");
        ASSERT_GT(m_runner->Pid(), 0);
        // The page window: the runner's window taller than its strip.
        ASSERT_TRUE(m_probe->WaitFor(
            [&] {
                for (unsigned long window : m_probe->WindowsOf(m_runner->Pid()))
                    if (m_probe->Geometry(window).height > 300 && m_probe->Mapped(window)) m_page = window;
                return m_page != 0 || m_runner->Ended();
            },
            std::chrono::seconds(90)))
            << Failure();
        ASSERT_NE(m_page, 0u) << Failure();
        // The instruction page's link, then the practice phase's prompt.
        ASSERT_TRUE(Until("Tab Return", [&] { return Count(Log(), "------- ") >= 1; })) << Failure();
        ASSERT_TRUE(Until("Tab Return", [&] { return testsupport::TrialBegun(Log(), 1); })) << Failure();
    }

    std::string Log() const { return testsupport::RunPartOfLog(m_folder, "MorvathExperiment.log"); }
    std::string Failure() const {
        return m_probe->Describe() + "\n---- log ----\n" +
               testsupport::ReadAll(m_folder + "/tmp/zandrel-" + std::to_string(::getuid()) + "/MorvathExperiment.log");
    }
    // A subject without a mouse: a click on the page's empty corner, then
    // keys such as Tab to a link or a field and Return.
    void Keys(const std::string& sequence) const {
        const std::string command = "DISPLAY=" + m_desktop->Display() + " xdotool mousemove --window " +
                                    std::to_string(m_page) + " 8 8 click 1 sleep 0.3 key --delay 250 " + sequence +
                                    " >/dev/null 2>&1";
        (void)std::system(command.c_str());
    }
    // Plays the keys until further holds: a page still loading when they
    // came misses them.
    bool Until(const std::string& sequence, const std::function<bool()>& further) {
        for (int tries = 0; tries < 15 && !m_runner->Ended(); ++tries) {
            Keys(sequence);
            if (m_probe->WaitFor(further, std::chrono::seconds(4))) return true;
        }
        return false;
    }

    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<DesktopProbe> m_probe;
    testsupport::TempDir m_dir;
    std::string m_folder;
    std::unique_ptr<testsupport::RunnerOnDesktop> m_runner;
    unsigned long m_page = 0;
};

TEST_F(WebRunnerDesktop, SendWithoutAnAnswerShowsTheBoxAboveThePageAndTheTrialGoesOn) {
    ASSERT_NO_FATAL_FAILURE(StartAtFirstTrial("DEMO01"));
    if (IsSkipped()) return;

    // Send with no answer: the box of the run, transient for the page window.
    unsigned long box = 0;
    const auto boxShown = [&] {
        for (unsigned long window : m_probe->WindowsOf(m_runner->Pid()))
            if (window != m_page && m_probe->Mapped(window) && m_probe->Geometry(window).height < 300 &&
                m_probe->TransientFor(window) != 0)
                box = window;
        return box != 0;
    };
    ASSERT_TRUE(Until("Tab Tab Return", boxShown)) << Failure();
    const std::string shown = m_probe->Describe();
    EXPECT_TRUE(m_probe->WaitFor([&] {
        const auto stacking = m_probe->Stacking();
        return Index(stacking, box) > Index(stacking, m_page);
    })) << "the box is under the page window\n"
        << Failure();
    EXPECT_TRUE(m_probe->WaitFor([&] { return m_probe->Active() == box; }, std::chrono::seconds(10)))
        << "the box does not have the keys\n"
        << Failure();
    // Return closes it (OK), and the keys go back to the page.
    m_probe->Key("Return");
    EXPECT_TRUE(m_probe->WaitFor([&] { return !m_probe->Mapped(box); }, std::chrono::seconds(10))) << Failure();
    EXPECT_TRUE(m_probe->WaitFor([&] { return m_probe->Active() == m_page; }, std::chrono::seconds(10))) << Failure();
    std::printf("with the box up, %s\n", shown.c_str());

    // The trial goes on: the answer, then its Next link, and the test phase
    // begins.
    Keys("Tab space Tab Return");
    ASSERT_TRUE(Until("Tab Tab Tab Return", [&] { return Count(Log(), "------- ") >= 2; })) << Failure();
    EXPECT_FALSE(m_runner->Ended()) << Failure();
}

// The page window's close box, as the window manager carries it out, during
// a trial: the cancel page comes and the window stays; the close box again
// ends the program, as a cancelled run.
TEST_F(WebRunnerDesktop, TheCloseBoxBringsTheCancelPageThenEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartAtFirstTrial("DEMO02"));
    if (IsSkipped()) return;

    // The cancel line, in either language of the suite.
    const auto cancelled = [&] {
        const std::string text = Log();
        return text.find("cancelled") != std::string::npos || text.find("annul") != std::string::npos;
    };
    m_probe->Close(m_page);
    ASSERT_TRUE(m_probe->WaitFor(cancelled, std::chrono::seconds(30))) << Failure();
    EXPECT_FALSE(m_runner->Ended()) << Failure();
    EXPECT_TRUE(m_probe->Mapped(m_page)) << Failure();
    m_probe->Close(m_page);
    ASSERT_TRUE(m_probe->WaitFor([&] { return m_runner->Ended(); }, std::chrono::seconds(60))) << Failure();
    EXPECT_EQ(m_runner->ExitCode(), 1) << Failure();
}

}  // namespace
