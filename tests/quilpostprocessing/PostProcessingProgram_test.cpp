// The joiner as a program of its own: several copies run at once, and the two
// options every program of the suite answers.
#include <gtest/gtest.h>

#include <chrono>

#include "Folders.h"
#include "ProgramProcess.h"
#include "SystemAppVersion.h"
#include "TestSupport.h"

namespace {

using testsupport::ProgramProcess;

std::string Program() { return platform::ProgramFolder() + "QuilPostProcessing"; }

class PostProcessingProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
    }
    testsupport::TempDir m_dir;
};

TEST_F(PostProcessingProgramTest, TwoCopiesRunAtOnce) {
    ProgramProcess first(Program(), {});
    ProgramProcess second(Program(), {});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    // Neither copy ends by itself (a copy that refused to run would end at once).
    EXPECT_TRUE(testsupport::StayRunning({&first, &second}, std::chrono::milliseconds(2000)));
    EXPECT_TRUE(first.Terminate());
    EXPECT_TRUE(second.Terminate());
}

TEST_F(PostProcessingProgramTest, HelpAndVersionPrintAndEnd) {
    struct Case {
        const char* option;
        const char* expected;
    };
    const std::string version = "QuilPostProcessing " + SystemAppVersion(Program().c_str()).GetProductVersion(4) + "\n";
    const Case cases[] = {
        {"--version", version.c_str()},
        {"--help", "Usage: QuilPostProcessing\n"},
    };
    for (const Case& c : cases) {
        const std::string output = m_dir.file("output.txt");
        ProgramProcess program(Program(), {c.option}, output);
        EXPECT_EQ(program.Wait(), 0) << c.option;
        EXPECT_EQ(testsupport::ReadAll(output).rfind(c.expected, 0), 0u) << c.option << ": " << testsupport::ReadAll(output);
    }
}

}  // namespace
