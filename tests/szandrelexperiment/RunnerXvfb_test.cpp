// The real runner program on an X server (Xvfb when there is no display), with
// real key presses: the example experiment as its demo script runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string ProgramFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(RunnerXvfb, ExampleRunsWithRealKeysToItsResponseFile) {
    if (!Installed("xdotool") || (!getenv("DISPLAY") && !Installed("xvfb-run")))
        GTEST_SKIP() << "needs xdotool and a display or xvfb-run";
    const std::string runner = ProgramFolder() + "/SZandrelExperiment";
    ASSERT_TRUE(fs::exists(runner)) << runner;
    const fs::path demo = testsupport::FixturesDir().parent_path().parent_path() / "examples" / "run-demo.sh";
    ASSERT_TRUE(fs::exists(demo)) << demo;

    // A server of its own when Xvfb is there: the keys played cannot reach the
    // windows of tests running beside this one. Leaks inside the X and audio
    // libraries are not the runner's.
    std::string command = std::string(Installed("xvfb-run") ? "env -u DISPLAY " : "") +
                          "ASAN_OPTIONS=detect_leaks=0 bash " + Quoted(demo.string()) + " " + Quoted(runner) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    size_t at = output.find("---- response file animals_DEMO011.rsp ----\n");
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream lines(output.substr(output.find('\n', at) + 1));
    // The demo subject answers every trial, the chair wrongly; the order is random.
    std::map<std::string, std::vector<std::string>> expected = {
        {"cat", {"DEMO01", "1", "cat", "animal", "animal", "ok"}},
        {"chair", {"DEMO01", "2", "chair", "animal", "object", "err"}},
        {"horse", {"DEMO01", "3", "horse", "animal", "animal", "ok"}},
        {"lamp", {"DEMO01", "4", "lamp", "object", "object", "ok"}},
    };
    std::string line;
    int count = 0;
    while (std::getline(lines, line) && !line.empty()) {
        ASSERT_EQ(line.back(), '\r') << "lines end with CR LF";
        line.pop_back();
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cut(line);
        while (std::getline(cut, field, '\t')) fields.push_back(field);
        ASSERT_EQ(line.back(), '\t') << "every field is followed by a tab: " << line;
        ASSERT_EQ(fields.size(), 8u) << line;
        auto want = expected.find(fields[2]);
        ASSERT_NE(want, expected.end()) << line;
        for (size_t f = 0; f < want->second.size(); ++f) EXPECT_EQ(fields[f], want->second[f]) << line;
        int rt = std::atoi(fields[6].c_str());
        EXPECT_GT(rt, 0) << line;
        EXPECT_LT(rt, 3000) << line;
        EXPECT_EQ(fields[7], "300") << line;  // the sound segment of the trial
        expected.erase(want);
        ++count;
    }
    EXPECT_EQ(count, 4) << output;
    EXPECT_TRUE(expected.empty());
}

}  // namespace
