// The leak check of the web-engine test programs on a machine whose OpenGL
// driver keeps memory: a driver is loaded and closed again during a test, and
// what it kept must be told apart from a leak of anything else, whatever the
// driver. A report from a module that was unloaded names no library, so no
// suppression could match it and the test would fail on that machine only.
//
// And the leaks of the program's own code that the web engine's callbacks
// reach: they must fail the program however deep the engine's frames lie
// under them, while what the engine allocates itself, even in a call from the
// program, still passes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string errors;
};

Outcome RunChild(const std::string& module, const std::string& mode = "keep") {
    testsupport::TempDir dir;
    const std::string errorsFile = dir.file("stderr");
    std::string program = LEAK_CHECK_CHILD;
    std::string argument = module;
    std::string modeArgument = mode;
    char* argv[] = {program.data(), argument.data(), modeArgument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Outcome outcome;
    // The child reads its options from its own defaults, never from a
    // developer's LSAN_OPTIONS: strip them so the verdict is the same anywhere.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("LSAN_OPTIONS=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> cenv;
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, cenv.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.errors = testsupport::ReadAll(errorsFile);
    return outcome;
}

TEST(LeakCheck, WhatAGraphicsDriverKeepsIsToldByItsNameAndPasses) {
    const Outcome outcome = RunChild(LEAKY_DRIVER);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find("_dri.so"), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("unknown module"), std::string::npos) << outcome.errors;
}

TEST(LeakCheck, WhatAnyOtherUnloadedLibraryKeepsFailsWithItsName) {
    const Outcome outcome = RunChild(LEAKY_LIBRARY);
    EXPECT_NE(outcome.status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find("Direct leak of 128 byte(s)"), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("zandrel_leaky_library.so"), std::string::npos) << outcome.errors;
}

struct CallBackCase {
    const char* name;
    const char* module;
    const char* mode;
    bool passes;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
};

// What the library stands for the web engine's kept, as the check's table of
// what it did not count shows it.
const std::string kEngineKeptOneBlock = "      1        128 libQt6WebEngineCore.so";

const CallBackCase kCallBackCases[] = {
    // A block that the program's code allocates in the engine's callback is
    // the program's leak: it fails, named, with the engine's frame under it.
    {"ProgramLeakInTheEnginesCallback",
     LEAKY_ENGINE,
     "call-back",
     false,
     {"Direct leak of 72 byte(s) in 1 object(s)", "ChildKeepsABlock", "zandrel_leaky_libQt6WebEngineCore.so"},
     {}},
    // The engine's own block passes, and is shown as not counted.
    {"EnginesOwnBlock", LEAKY_ENGINE, "keep", true, {kEngineKeptOneBlock}, {"Direct leak"}},
    // ...even when the program's code lies under the engine's allocation.
    {"EnginesOwnBlockInACallFromTheProgram",
     LEAKY_ENGINE,
     "call-back-to-keep",
     true,
     {kEngineKeptOneBlock},
     {"Direct leak"}},
    // A block of the program's that only the engine's kept block holds passes
    // with it, as with LeakSanitizer's own suppressions.
    {"ProgramBlockThatOnlyTheEnginesBlockHolds",
     LEAKY_ENGINE,
     "hand-over",
     true,
     {kEngineKeptOneBlock},
     {"Direct leak", "Indirect leak"}},
    // Held by a library the list does not name, both leak.
    {"ProgramBlockThatAnUnnamedLibrarysLeakHolds",
     LEAKY_LIBRARY,
     "hand-over",
     false,
     {"Direct leak of 128 byte(s)", "Indirect leak of 72 byte(s)", "zandrel_leaky_library.so"},
     {}},
};

class LeakCheckCallBack : public ::testing::TestWithParam<CallBackCase> {};

TEST_P(LeakCheckCallBack, IsJudgedByTheNearestFramesOfTheAllocation) {
    const CallBackCase& c = GetParam();
    const Outcome outcome = RunChild(c.module, c.mode);
    if (c.passes)
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
    else
        EXPECT_NE(outcome.status, 0) << outcome.errors;
    // A child that could not run says so with 2, not with a leak.
    EXPECT_NE(outcome.status, 2) << outcome.errors;
    for (const std::string& text : c.shown) EXPECT_NE(outcome.errors.find(text), std::string::npos) << text;
    for (const std::string& text : c.notShown) EXPECT_EQ(outcome.errors.find(text), std::string::npos) << text;
    if (::testing::Test::HasFailure()) ADD_FAILURE() << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, LeakCheckCallBack, ::testing::ValuesIn(kCallBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
