// The runner program as a command: started as a user or a lab's script starts
// it, its exit code and what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramProcess.h"

namespace {

namespace fs = std::filesystem;

std::string Runner() {
    std::error_code ec;
    return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "SZandrelExperiment").string();
}

// The runner with the arguments after an environment prefix (for env), in
// private folders; stdout and stderr apart.
testsupport::ProgramOutcome StartRunner(const std::string& environment, const std::string& arguments) {
    return testsupport::RunInOwnEnvironment(Runner(), environment, arguments);
}

TEST(RunnerCommand, HelpVersionAndWrongArgumentsNeedNoDisplay) {
    ASSERT_TRUE(fs::exists(Runner())) << Runner();
    struct Case {
        const char* arguments;
        int exitCode;
        const char* out;  // expected at the start of stdout
        const char* err;  // expected in stderr
    } cases[] = {
        {"--help", 0, "Usage: SZandrelExperiment [--] [SCRIPT]\n", ""},
        {"-h", 0, "Usage: SZandrelExperiment [--] [SCRIPT]\n", ""},
        {"--version", 0, "Zandrel Experiment ", ""},
        {"--verbose", 2, "", "SZandrelExperiment: unknown option '--verbose'\nUsage: SZandrelExperiment"},
        {"-style a.spt", 2, "", "unknown option '-style'"},
        {"a.spt b.spt", 2, "", "one script path only, 'b.spt' is one too many\nUsage:"},
        // The runner's own reading decides, in the order of the arguments.
        {"--verbose --help", 2, "", "unknown option '--verbose'"},
        {"a.spt --version", 0, "Zandrel Experiment ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        testsupport::ProgramOutcome outcome = StartRunner("", c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_EQ(outcome.out.rfind(c.out, 0), 0u) << outcome.out;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    }
}

TEST(RunnerCommand, WithoutADisplayOneLineSaysHowToRunAnyway) {
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.file("a.spt"), "[INFORMATION]\r\n");
    testsupport::ProgramOutcome outcome = StartRunner("", testsupport::ShellQuoted(dir.file("a.spt")));
    EXPECT_EQ(outcome.exitCode, 1);
    // Not the offscreen and dummy drivers, with which the runner would wait
    // for a key that never comes: the demos, which play the subject's keys.
    EXPECT_EQ(outcome.err,
              "SZandrelExperiment: no display could be opened (DISPLAY is not set). Run it on a desktop. Without a "
              "screen, the demos run the runners under Xvfb and play the subject's keys: examples/run-demo.sh "
              "(SZandrelExperiment) and examples/run-web-demo.sh (MorvathExpe).\n");
}

}  // namespace
