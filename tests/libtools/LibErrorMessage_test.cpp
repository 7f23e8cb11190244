/*
 * Tests LibErrorMessage, which turns error codes into text and reports it either on stderr or,
 * with message boxes on, through a prompt that RecordingPrompt records. A reporter made with false
 * writes the context, a newline, the code's text and the detail to stderr, and code 0 takes the
 * text from errno. The most recently constructed reporter is the one GetInstance returns.
 * GetInstance called with none made creates one, with boxes off. The fixture answers every prompt
 * with Yes so box tests need no user.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LibErrorMessage.h"
#include "Prompt.h"
#include "RecordingPrompt.h"

namespace {

// Questions are answered Yes.
class LibErrorMessageTest : public ::testing::Test {
protected:
    LibErrorMessageTest() { m_prompt.AnswerRestWith(platform::IDYES); }
    testsupport::RecordingPrompt m_prompt;
};

}  // namespace

struct CodeCase {
    unsigned code;
    const char* text;
};

class ErrorCodeText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ErrorCodeText, KeepsTheMeaningOfTheSignalClassesCodes) {
    LibErrorMessage reporter(false);
    reporter.SetErrorCode(GetParam().code);
    EXPECT_EQ(reporter.GetSystemText(), GetParam().text);
    EXPECT_EQ(reporter.GetErrorCode(), GetParam().code);
}

// Codes 8, 13 and 110 have their own texts. Any other code gives a generic sentence with the code
// printed as a signed int, so 0x80004005 shows as -2147467259.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorCodeText,
                         ::testing::Values(CodeCase{8, "Not enough memory."}, CodeCase{13, "The data is invalid."},
                                           CodeCase{110, "The file cannot be opened."},
                                           CodeCase{2, "Error 2 occurred (no further info)"},
                                           CodeCase{0x80004005u, "Error -2147467259 occurred (no further info)"}),
                         [](const ::testing::TestParamInfo<CodeCase>& info) {
                             // Test names use the decimal code, for example Code110.
                             return "Code" + std::to_string(info.param.code);
                         });

TEST_F(LibErrorMessageTest, ReportErrorWritesContextTextAndDetailToStderr) {
    LibErrorMessage reporter(false);
    testing::internal::CaptureStderr();
    // With boxes off ReportError returns 0, and the stream text has no trailing newline.
    EXPECT_EQ(reporter.ReportError(13, "ctx", "det", LibErrorMessage::BOX_ICONERROR), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ctx\nThe data is invalid. det");
    testing::internal::CaptureStderr();
    reporter.ReportError(8, "", "", LibErrorMessage::BOX_ICONERROR);
    // The empty context still writes its newline, and the empty detail adds the space after the
    // text, which is what separates the two reports. The null context and detail add nothing.
    reporter.ReportError(110, nullptr, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nNot enough memory. The file cannot be opened.");
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(LibErrorMessageTest, CodeZeroReportsTheThreadsLastErrorInTheSystemsWords) {
    LibErrorMessage reporter(false);
    testing::internal::CaptureStderr();
    errno = ENOENT;
    // errno is set just before, so code 0 reports ENOENT in strerror's words and keeps it as the
    // error code.
    reporter.ReportLastError("open", "x.wav", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("open\n") + std::strerror(ENOENT) + " x.wav");
    EXPECT_EQ(reporter.GetErrorCode(), static_cast<unsigned>(ENOENT));
}

TEST_F(LibErrorMessageTest, BoxesOnShowThePromptWithTheBoxType) {
    LibErrorMessage reporter(true);
    const int answer =
        reporter.ReportError(13, "ctx", nullptr, LibErrorMessage::BOX_YESNO | LibErrorMessage::BOX_ICONQUESTION);
    // The prompt's answer is passed back as the return value.
    EXPECT_EQ(answer, platform::IDYES);
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].text, "ctx\nThe data is invalid.");
    EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Question);

    // Box type 0 writes to the stream even with boxes on.
    testing::internal::CaptureStderr();
    EXPECT_EQ(reporter.ReportError(8, nullptr, nullptr, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not enough memory.");

    // With boxes on, ShowFormatted goes to the prompt as an OK box.
    reporter.ShowFormatted("%d samples", 3);
    ASSERT_EQ(m_prompt.Boxes().size(), 2u);
    EXPECT_EQ(m_prompt.Boxes()[1].text, "3 samples");
    EXPECT_EQ(m_prompt.Boxes()[1].buttons, platform::PromptButtons::Ok);
}

TEST_F(LibErrorMessageTest, MessageIsAccumulatedShownAndCleared) {
    LibErrorMessage reporter(false);
    // Nothing has been appended yet, so ShowMessage returns 0.
    EXPECT_EQ(reporter.ShowMessage(LibErrorMessage::BOX_OK), 0);
    reporter.AppendFormatted("%s", "one");
    reporter.AppendFormatted(" %d", 2);
    testing::internal::CaptureStderr();
    // Returns 5, the length of "one 2" shown.
    EXPECT_EQ(reporter.ShowMessage(LibErrorMessage::BOX_OK), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "one 2");
    reporter.ClearMessage();
    EXPECT_EQ(reporter.ShowMessage(LibErrorMessage::BOX_OK), 0);
}

TEST_F(LibErrorMessageTest, TextsAreCutAt511Characters) {
    LibErrorMessage reporter(false);
    const std::string longText(600, 'x');
    testing::internal::CaptureStderr();
    reporter.ShowFormatted("%s", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(511, 'x'));
    testing::internal::CaptureStderr();
    reporter.ReportError(13, longText.c_str(), "tail", 0);
    // The cut applies to the whole composed text, so ReportError's context, code text and tail
    // together come to 511 characters.
    EXPECT_EQ(testing::internal::GetCapturedStderr().size(), 511u);
}

TEST_F(LibErrorMessageTest, ASecondReporterReplacesTheFirstWithoutFreeingIt) {
    auto first = std::make_unique<LibErrorMessage>(false);
    EXPECT_EQ(LibErrorMessage::GetInstance(), first.get());
    testing::internal::CaptureStderr();
    auto second = std::make_unique<LibErrorMessage>(true);
    // Making a second reporter while one exists prints this warning and takes over the instance.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, instance LibErrorMessage re-created\n");
    EXPECT_EQ(LibErrorMessage::GetInstance(), second.get());
    // Boxes are now on, as the second reporter was made with true.
    EXPECT_TRUE(LibErrorMessage::GetMessageBoxes());
    // The first one is still whole: its owner frees it, and that does not
    // touch the current instance.
    first->SetErrorCode(13);
    first.reset();
    EXPECT_EQ(LibErrorMessage::GetInstance(), second.get());
    second.reset();
}

TEST_F(LibErrorMessageTest, FirstUseFromManyThreadsMakesOneInstanceWithBoxesOff) {
    // Boxes are switched on first, to show that the instance made on first use turns them off.
    LibErrorMessage::SetMessageBoxes(true);
    testing::internal::CaptureStderr();
    std::vector<LibErrorMessage*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = LibErrorMessage::GetInstance(); });
    for (std::thread& t : threads) t.join();
    const std::string warnings = testing::internal::GetCapturedStderr();
    // All eight threads get the same pointer and the warning appears once, so only one instance is
    // made.
    for (LibErrorMessage* instance : seen) EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(warnings, "Warning : LibErrorMessage was not created\n");
    EXPECT_FALSE(LibErrorMessage::GetMessageBoxes());
    // The instance made on first use stays for the rest of the process.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LibErrorMessage::GetInstance(), seen[0]);
    // Later calls find the instance and print no warning.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
