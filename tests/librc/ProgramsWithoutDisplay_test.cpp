// Every windowed program of the suite started where no display can be opened,
// or where Qt cannot start its platform: one line on standard error and the
// exit code 1, never the toolkit's abort; its help and version still answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DisplayCheck.h"
#include "ProgramProcess.h"

namespace {

namespace fs = std::filesystem;

fs::path BinFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// The program in private folders with nothing of the test's environment (no
// DISPLAY, no QT_QPA_PLATFORM) but what is given.
testsupport::ProgramOutcome Start(const std::string& program, const std::string& environment,
                                  const std::string& arguments) {
    return testsupport::RunInOwnEnvironment((BinFolder() / program).string(), environment, arguments);
}

// A display number no X server of this machine answers on.
std::string MissingDisplay() {
    for (int number = 77;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (!fs::exists(socket) && !fs::exists(lock)) return ":" + std::to_string(number);
    }
}

// The programs built in this tree (the web-page runner only where the web
// engine is).
std::vector<std::string> Programs() {
    std::vector<std::string> programs;
    for (const char* name : {"QuilGenScript", "SQuilConfig", "QuilPostProcessing", "QuilStringTable", "SQuilManager",
                             "SZandrelExperiment", "MorvathExpe"})
        if (fs::exists(BinFolder() / name)) programs.emplace_back(name);
    return programs;
}

TEST(ProgramsWithoutDisplay, EachSaysSoInOneLineAndEndsWithOne) {
    const std::vector<std::string> programs = Programs();
    ASSERT_GE(programs.size(), 6u) << "the programs are built beside the tests";
    const std::string missing = MissingDisplay();
    const struct {
        std::string environment;
        std::string problem;
    } cases[] = {
        {"", "(DISPLAY is not set)."},
        {"DISPLAY=" + missing, "(DISPLAY=" + missing + " cannot be opened)."},
        {"DISPLAY=" + missing + " QT_QPA_PLATFORM=xcb", "(DISPLAY=" + missing + " cannot be opened)."},
        // The check passes a platform it does not know; Qt then cannot start
        // it, and says so with its abort unless the program does first.
        {"QT_QPA_PLATFORM=nosuchplatform", "(Qt could not start its platform on it)."},
    };
    for (const std::string& program : programs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(program + " " + c.environment);
            const testsupport::ProgramOutcome outcome = Start(program, c.environment, "");
            EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
            EXPECT_EQ(outcome.err.rfind(program + ": no display could be opened " + c.problem, 0), 0u) << outcome.err;
            ASSERT_FALSE(outcome.err.empty());
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
        }
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(program + " " + option);
            const testsupport::ProgramOutcome outcome = Start(program, "DISPLAY=" + missing, option);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
            EXPECT_FALSE(outcome.out.empty());
        }
    }
}

// The check itself, for the platforms a user may choose by hand.
TEST(ProgramsWithoutDisplay, APlatformChosenByHandIsTakenAsItStands) {
    const std::string missing = MissingDisplay();
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"DISPLAY", {}}, {"QT_QPA_PLATFORM", {}}, {"WAYLAND_DISPLAY", {}}, {"XDG_SESSION_TYPE", {}}};
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;
    const struct {
        const char* platform;
        bool display;
        bool expected;
    } cases[] = {
        {"offscreen", false, true},     {"minimal", false, true},  {"xcb", false, false},
        {"xcb;offscreen", false, true}, {"xcb:x=1", false, false}, {"", false, false},
        {"wayland;xcb", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_SESSION_TYPE");
        ::setenv("DISPLAY", missing.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", c.platform, 1);
        EXPECT_EQ(!displaycheck::Problem().has_value(), c.expected);
    }
    for (const Saved& s : saved) {
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}

}  // namespace
