// The leak check of the web-engine test programs on a machine whose OpenGL
// driver keeps memory: a driver is loaded and closed again during a test, and
// what it kept must be told apart from a leak of anything else, whatever the
// driver. A report from a module that was unloaded names no library, so no
// suppression could match it and the test would fail on that machine only.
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

Outcome RunChild(const std::string& module) {
    testsupport::TempDir dir;
    const std::string errorsFile = dir.file("stderr");
    std::string program = LEAK_CHECK_CHILD;
    std::string argument = module;
    char* argv[] = {program.data(), argument.data(), nullptr};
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

}  // namespace
