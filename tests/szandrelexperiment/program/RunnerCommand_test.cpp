// The runner program as a command: started as a user or a lab's script starts
// it, its exit code and what it prints.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "LibResourceString.h"
#include "ProgramProcess.h"
#include "SettingsStore.h"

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

// The runner as a lab's script or a terminal starts it, told to end by each
// of the signals while it waits at the instructions: it ends by itself, as
// after Escape (exit status 1, not killed), the response file its start
// created and left empty goes, and its log says which signal ended the run.
TEST(RunnerCommand, EachSignalEndsTheRunnerAsEscapeDoes) {
    ASSERT_TRUE(fs::exists(Runner())) << Runner();
    testsupport::TempDir dir;
    for (const char* sub : {"config", "run", "tmp", "stimuli", "responses", "scripts"})
        fs::create_directories(dir.path() / sub);
    fs::permissions(dir.path() / "run", fs::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
    ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
    ::setenv("ZANDREL_MACHINE_REGISTRY", dir.file("config/machine.ini").c_str(), 1);
    // No key can reach it: it waits at its instructions until it is told to end.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    using platform::Hive;
    using platform::SettingsStore;
    const std::string key = "Software\\ORVIKdev\\ZandrelPackage";
    ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "SubjectCode", "SG01"));
    ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "SubjectGroup", "1"));
    ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "DirStimuli", dir.file("stimuli")));
    ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "DirResponse", dir.file("responses")));
    ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "Keyboard", 1));
    ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "Joystick", 0));
    ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "Language", "ENG"));
    const std::string script = dir.file("scripts/sig.spt");
    testsupport::WriteAll(script,
                          "[INFORMATION]\r\nTITLE=S\r\n\r\n"
                          "[TRIAL_DATA]\r\nFIELDS=<WORD>\r\nTRIAL1=<one>\r\n\r\n"
                          "[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1>\r\nINPUT=<left CK_F>\r\n"
                          "RESPONSE_FORMAT=<$SUBJECT><$RESPONSE>\r\n\r\n"
                          "[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 3000>\r\n");
    testsupport::WriteAll(dir.file("scripts/sig.txt"), "Press a key.\r\n");
    const std::string responseFile = dir.file("responses/sig_SG011.rsp");
    const std::string log = dir.file("tmp") + "/zandrel-" + std::to_string(::getuid()) + "/ZandrelExperiment.log";
    // The texts the runner writes, from the language file built beside it.
    LibResourceString strings;
    ASSERT_TRUE(strings.Init("STRING_EXPERIMENT", (fs::path(Runner()).parent_path() / "PackageString.ENG").c_str()));
    const std::string running = strings.GetString("IDS_RUNNING_EXPERIMENT");
    const std::string instructions = strings.GetString("IDS_SHOW_INSTRUCTIONS") + " : " + strings.GetString("IDS_DONE");
    // The run's own instructions, not those the verification checked.
    auto atTheInstructions = [&](const std::string& text) {
        const size_t run = text.find(running);
        return run != std::string::npos && text.find(instructions, run) != std::string::npos;
    };
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : "SIGHUP";
        SCOPED_TRACE(name);
        fs::remove(log);
        testsupport::ProgramProcess runner(Runner(), {script});
        ASSERT_TRUE(runner.Started());
        // Its instructions are on the screen, its response file made.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!atTheInstructions(testsupport::ReadAll(log))) {
            ASSERT_FALSE(runner.Ended()) << testsupport::ReadAll(log);
            ASSERT_LT(std::chrono::steady_clock::now(), bound) << testsupport::ReadAll(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(fs::exists(responseFile));
        ASSERT_TRUE(runner.Signal(number));
        EXPECT_EQ(runner.Wait(), 1) << "ended by itself, as after Escape";
        EXPECT_FALSE(fs::exists(responseFile)) << "an empty file of this start would refuse the next";
        const std::string written = testsupport::ReadAll(log);
        EXPECT_NE(written.find("!! " + strings.GetString("IDS_RUN_ENDED_BY_SIGNAL") + " " + name + " !!"),
                  std::string::npos)
            << written;
    }
}

}  // namespace
