#include "Prompt.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ScriptedPrompt : public platform::Prompt {
public:
    int answer = platform::IDYES;
    int calls = 0;
    int Show(const std::string&, const std::string&, platform::PromptButtons, platform::PromptIcon) override {
        ++calls;
        return answer;
    }
};

TEST(Prompt, DefaultAnswersQuestionsNoAndInstalledPromptIsUsed) {
    EXPECT_EQ(platform::GetPrompt().Show("c", "t", platform::PromptButtons::YesNo, platform::PromptIcon::Question),
              platform::IDNO);
    ScriptedPrompt scripted;
    platform::Prompt* previous = platform::SetPrompt(&scripted);
    EXPECT_EQ(platform::GetPrompt().Show("c", "t", platform::PromptButtons::YesNo, platform::PromptIcon::Question),
              platform::IDYES);
    EXPECT_EQ(scripted.calls, 1);
    platform::SetPrompt(previous);
}

}  // namespace

TEST(TestEnvironment, TestProgramsRunHeadless) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* video = std::getenv("SDL_VIDEODRIVER");
    ASSERT_NE(qpa, nullptr);
    ASSERT_NE(video, nullptr);
}
