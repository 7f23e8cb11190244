// The X server killed under the main runner, at its instructions and in a
// trial, on the server alone and under a window manager as on a lab's PC:
// the runner ends by itself with status 1 and says why in its log, no line is
// cut, and it leaves no lock and no empty response file that would refuse the
// subject's next start. It once crashed there (status 139, the empty response
// file left).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DisplayGone.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Runner() {
    std::error_code ec;
    return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "SZandrelExperiment").string();
}

// SDL draws in software here (see RunnerXvfb_test).
const char* const kSoftwareDrawing = "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ";

// The parameter is the desktop (testsupport::kDisplayGoneDesktops).
class RunnerDisplayGone : public ::testing::TestWithParam<const char*> {};

TEST_P(RunnerDisplayGone, AtTheInstructionsTheRunnerEndsAndLeavesNoLockNorEmptyFile) {
    if (!testsupport::CanKillTheDisplay(GetParam()))
        GTEST_SKIP() << "needs Xvfb and xdotool, and openbox on its desktop";
    const fs::path example = testsupport::FixturesDir().parent_path().parent_path() / "examples" / "animals";
    const testsupport::DisplayGoneRun run =
        testsupport::KillTheDisplayUnder(Runner(), (example / "animals.spt").string(), (example / "stimuli").string(),
                                         "instructions", GetParam(), kSoftwareDrawing);
    testsupport::ExpectEndedByTheDisplay(run, Runner());
    EXPECT_EQ(run.response, "") << run.output;
}

// The first trial answered, its line written; the server goes in the second
// trial: the line stays, whole.
TEST_P(RunnerDisplayGone, InATrialTheRunnerEndsAndKeepsTheLinesWritten) {
    if (!testsupport::CanKillTheDisplay(GetParam()))
        GTEST_SKIP() << "needs Xvfb and xdotool, and openbox on its desktop";
    const fs::path experiment = testsupport::DisplayGoneExperiment();
    const testsupport::DisplayGoneRun run =
        testsupport::KillTheDisplayUnder(Runner(), (experiment / "gone.spt").string(), experiment.string(), "trial",
                                         GetParam(), std::string(kSoftwareDrawing) + "ZANDREL_GONE_ANSWER=f ");
    testsupport::ExpectEndedByTheDisplay(run, Runner());
    EXPECT_NE(run.response.find("\tleft\tok\t"), std::string::npos) << run.output;
    EXPECT_EQ(run.response.find("\r\n"), run.response.size() - 2) << "one line\n" << run.output;
}

// Qt's X platform ends the process with exit(1) when its connection
// breaks, often before the runner's own watch sees the server gone. That
// exit() must come to the runner's end first: through the C library's, the
// handlers of the statics made during the run would free what its threads
// still use (once a use after free in the web runner's end).
TEST(RunnerDisplayGoneExit, ALibrarysExitComesToTheRunnersOwnEnd) {
    EXPECT_EQ(testsupport::OwnExitOf(Runner()), "defined") << Runner();
}

INSTANTIATE_TEST_SUITE_P(Desktops, RunnerDisplayGone, ::testing::ValuesIn(testsupport::kDisplayGoneDesktops),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
