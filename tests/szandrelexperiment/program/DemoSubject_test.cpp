// The demo's own verdict on its subject: a test trial the demo left
// unanswered is said as the demo's lateness, never passed over as if the
// demo had gone as meant.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"

namespace {

// The demo's helper file, sourced by a bash that runs command after it;
// stdout and stderr together, and the exit status.
struct Said {
    std::string output;
    int status = -1;
};
Said Source(const std::string& command) {
    const std::string helper =
        (testsupport::FixturesDir().parent_path().parent_path() / "examples" / "demo-subject.sh").string();
    const std::string script = "set -euo pipefail; source '" + helper + "'; " + command;
    FILE* pipe = ::popen(("bash -c \"" + script + "\" 2>&1").c_str(), "r");
    Said said;
    if (!pipe) return said;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) said.output.append(buffer, n);
    const int status = ::pclose(pipe);
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return said;
}

TEST(DemoSubject, UnansweredTrialsAreSaidWithHowLateTheDemoWas) {
    testsupport::TempDir dir;
    const std::string answered = "DEMO01\t1\tcat\tanimal\tanimal\tok\t512\t300\t\r\n";
    const std::string unanswered = "DEMO01\t4\tlamp\txxx\tobject\txxx\tn.a.\t300\t\r\n";
    struct Case {
        const char* name;
        std::string lines;
        std::string gaps;
        const char* says;  // nullptr: nothing
    } cases[] = {
        {"every trial answered", answered + answered, "gaps[1]=200;", nullptr},
        {"one trial too late, its gap measured", answered + unanswered, "gaps[4]=7210;",
         "The demo subject was too late: 1 of 2 test trials have no answer (status xxx).\n"
         "  trial 4 (lamp): the demo's keys came up to 7210 ms apart\n"},
        {"one trial too late, no gap measured", unanswered, "",
         "1 of 1 test trials have no answer (status xxx).\n"
         "  trial 4 (lamp): the demo's keys came up to ? ms apart\n"},
        {"an empty file", "", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("animals_DEMO011.rsp");
        testsupport::WriteAll(file, c.lines);
        const Said said = Source("gaps=(); " + c.gaps + " demo_late_trials '" + file + "' 3; echo done");
        EXPECT_EQ(said.status, 0) << said.output;
        if (!c.says) {
            EXPECT_EQ(said.output, "done\n");
            continue;
        }
        EXPECT_NE(said.output.find(c.says), std::string::npos) << said.output;
        EXPECT_NE(said.output.find("Each response window lasts 3 s"), std::string::npos) << said.output;
    }
}

}  // namespace
