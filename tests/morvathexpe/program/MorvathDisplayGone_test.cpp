// The X server killed under the web-page runner, at its instructions page and
// in a trial of the shipped example, on the server alone and under a window
// manager as on a lab's PC: the runner ends by itself with status 1
// and says why in its log, no line is cut, and it leaves no lock and no empty
// response file. It once hung there for ever, deaf to SIGTERM, holding both
// locks, so that every later start of the user was refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DisplayGone.h"
#include "SanitizerOptions.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Runner() {
    std::error_code ec;
    return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "MorvathExpe").string();
}

// In a sanitizer build, the web engine's own mismatched deletes are not the
// runner's (see WebEngineLeakOptions.h).
const std::string kWebEngineSanitizer =
    "ASAN_OPTIONS=" ZANDREL_TEST_ASAN_OPTIONS ":alloc_dealloc_mismatch=0:new_delete_type_mismatch=0 ";

// The parameter is the desktop (testsupport::kDisplayGoneDesktops).
class MorvathDisplayGone : public ::testing::TestWithParam<const char*> {};

TEST_P(MorvathDisplayGone, AtTheInstructionsAndInATrialTheRunnerEndsAndLeavesNoLockNorEmptyFile) {
    if (!testsupport::CanKillTheDisplay(GetParam()))
        GTEST_SKIP() << "needs Xvfb and xdotool, and openbox on its desktop";
    const fs::path example = testsupport::FixturesDir().parent_path().parent_path() / "examples" / "words";
    for (const char* moment : {"instructions", "trial"}) {
        SCOPED_TRACE(moment);
        const testsupport::DisplayGoneRun run =
            testsupport::KillTheDisplayUnder(Runner(), (example / "words.ksc").string(), (example / "stimuli").string(),
                                             moment, GetParam(), kWebEngineSanitizer);
        testsupport::ExpectEndedByTheDisplay(run, Runner());
        EXPECT_EQ(run.response, "") << run.output;
    }
}

// Qt's X platform ends the process with exit(1) when its connection
// breaks, often before the runner's own watch sees the server gone. That
// exit() must come to the runner's end first: through the C library's, the
// handlers of the statics made during the run would free what its threads
// still use (once a use after free in the web runner's end).
TEST(MorvathDisplayGoneExit, ALibrarysExitComesToTheRunnersOwnEnd) {
    EXPECT_EQ(testsupport::OwnExitOf(Runner()), "defined") << Runner();
}

INSTANTIATE_TEST_SUITE_P(Desktops, MorvathDisplayGone, ::testing::ValuesIn(testsupport::kDisplayGoneDesktops),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
