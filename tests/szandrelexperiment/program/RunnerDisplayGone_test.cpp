// The X server killed under the main runner, at its instructions and in a
// trial: the runner ends by itself with status 1 and says why in its log, no
// line is cut, and it leaves no lock and no empty response file that would
// refuse the subject's next start. It once crashed there (status 139, the
// empty response file left).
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

TEST(RunnerDisplayGone, AtTheInstructionsTheRunnerEndsAndLeavesNoLockNorEmptyFile) {
    if (!testsupport::CanKillTheDisplay()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const fs::path example = testsupport::FixturesDir().parent_path().parent_path() / "examples" / "animals";
    const testsupport::DisplayGoneRun run = testsupport::KillTheDisplayUnder(
        Runner(), (example / "animals.spt").string(), (example / "stimuli").string(), "instructions", kSoftwareDrawing);
    testsupport::ExpectEndedByTheDisplay(run, Runner());
    EXPECT_EQ(run.response, "") << run.output;
}

// The first trial answered, its line written; the server goes in the second
// trial: the line stays, whole.
TEST(RunnerDisplayGone, InATrialTheRunnerEndsAndKeepsTheLinesWritten) {
    if (!testsupport::CanKillTheDisplay()) GTEST_SKIP() << "needs Xvfb and xdotool";
    testsupport::TempDir dir;
    fs::create_directories(dir.file("stimuli"));
    testsupport::WriteAll(
        dir.file("gone.spt"),
        "[INFORMATION]\r\nTITLE=G\r\nPURPOSE=G\r\nDATE=2024-01-01\r\nVERSION=1\r\nAUTHOR=A\r\n\r\n"
        "[TRIAL_DATA]\r\nFIELDS=<WORD><ANSWER>\r\nTRIAL1=<one><left>\r\nTRIAL2=<two><left>\r\n\r\n"
        "[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1-2>\r\nINPUT=<left CK_F><right CK_J>\r\n"
        "CORRECT=<#ANSWER>\r\nRESPONSE_FORMAT=<$TRIAL><#WORD><$RESPONSE><$RESP_STATUS><$RTIME>\r\n\r\n"
        "[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 60000>\r\n");
    testsupport::WriteAll(dir.file("gone.txt"), "Press a key.\r\n");
    const testsupport::DisplayGoneRun run =
        testsupport::KillTheDisplayUnder(Runner(), dir.file("gone.spt"), dir.file("stimuli"), "trial",
                                         std::string(kSoftwareDrawing) + "ZANDREL_GONE_ANSWER=f ");
    testsupport::ExpectEndedByTheDisplay(run, Runner());
    EXPECT_NE(run.response.find("\tleft\tok\t"), std::string::npos) << run.output;
    EXPECT_EQ(run.response.find("\r\n"), run.response.size() - 2) << "one line\n" << run.output;
}

}  // namespace
