/*
 * Checks that the shared prompt answers No when nothing is installed, that a RecordingPrompt alive
 * in a scope answers from its script and counts each box shown, and that No comes back once it is
 * gone. Also requires both headless display variables to be set for test programs.
 */
#include "Prompt.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "RecordingPrompt.h"

namespace {

TEST(Prompt, DefaultAnswersQuestionsNoAndInstalledPromptIsUsed) {
    EXPECT_EQ(platform::GetPrompt().Show("c", "t", platform::PromptButtons::YesNo, platform::PromptIcon::Question),
              platform::IDNO);
    {
        testsupport::RecordingPrompt scripted({platform::IDYES});
        EXPECT_EQ(platform::GetPrompt().Show("c", "t", platform::PromptButtons::YesNo, platform::PromptIcon::Question),
                  platform::IDYES);
        EXPECT_EQ(scripted.Count(), 1u);
    }
    EXPECT_EQ(platform::GetPrompt().Show("c", "t", platform::PromptButtons::YesNo, platform::PromptIcon::Question),
              platform::IDNO);
}

}  // namespace

TEST(TestEnvironment, TestProgramsRunHeadless) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* video = std::getenv("SDL_VIDEODRIVER");
    ASSERT_NE(qpa, nullptr);
    ASSERT_NE(video, nullptr);
}
