/*
 * Drives the post-processing document through its list of chosen response files and the join that
 * writes them into one output file. The fixture writes two small inputs into a sandbox. It also
 * installs an output chooser that counts its calls and returns m_output, so an unset m_output acts
 * as a cancelled choice. Each test adds files, joins or not, then calls New or Close. It then
 * checks the recorded boxes, the folder stored under DirResponse and the document's changed flag,
 * which any join attempt clears, whether or not the output was written.
 */
#include "CQuilPostProcessingDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "RecordingPrompt.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "TestSupport.h"

namespace {

using configtest::Sandbox;
using testsupport::ReadAll;
using testsupport::RecordingPrompt;
using testsupport::WriteAll;

class PostProcessingDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // b.rsp ends its lines with LF and a.rsp with CRLF, so the join test can show that every
        // line comes out with CRLF whatever the input used.
        WriteAll(m_box.File("b.rsp"), "b1\nb2\n");
        WriteAll(m_box.File("a.rsp"), "a1\r\n");
        // Every join asks this chooser for the output path. Counting the calls tells a test
        // whether New or Close tried to join, and returning an empty optional makes the join give
        // up.
        m_doc.SetOutputChooser([this]() -> std::optional<std::string> {
            ++m_choices;
            return m_output;
        });
    }
    // Reads back the folder that AddChosenFiles stores; '?' comes back when nothing is stored.
    static std::string DirResponse() { return LibRegistry::GetInstance()->ReadUserString("DirResponse", "?"); }
    std::vector<std::string> List() {
        std::vector<std::string> files;
        for (int i = 0; i < m_doc.GetPostProcess().GetCount(); ++i) files.push_back(m_doc.GetPostProcess().GetFile(i));
        return files;
    }

    Sandbox m_box;
    LibResourceString m_texts;  // no file: every text is "@KEY@"
    // Boxes shown while the fixture lives are recorded here and not displayed; with no answers
    // given, a question is answered No, as the New test relies on.
    RecordingPrompt m_prompt;
    CQuilPostProcessingDoc m_doc;
    std::optional<std::string> m_output;
    int m_choices = 0;
};

TEST_F(PostProcessingDocTest, ChosenFilesKeepTheDialogsOrderAndSetTheResponseFolder) {
    // The empty name is dropped but the repeated b.rsp is kept, so four names give three entries
    // in the order passed; the stored folder is the files' folder with a trailing slash.
    m_doc.AddChosenFiles({m_box.File("b.rsp"), "", m_box.File("a.rsp"), m_box.File("b.rsp")});
    EXPECT_EQ(List(), (std::vector<std::string>{m_box.File("b.rsp"), m_box.File("a.rsp"), m_box.File("b.rsp")}));
    EXPECT_EQ(DirResponse(), m_box.Dir().path().string() + "/");
    EXPECT_TRUE(m_doc.IsListChanged());
}

TEST_F(PostProcessingDocTest, NothingChosenChangesNothing) {
    // Seeds the folder so the test can see that an empty choice leaves it alone.
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("DirResponse", "/data/"));
    m_doc.AddChosenFiles({});
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(DirResponse(), "/data/");
    EXPECT_FALSE(m_doc.IsListChanged());
}

TEST_F(PostProcessingDocTest, NewAsksOnlyWhenFilesWereAddedSinceTheLastJoin) {
    m_output = m_box.File("out.txt");
    m_doc.AddChosenFiles({m_box.File("b.rsp"), m_box.File("a.rsp")});
    // A join marks the list unchanged, so the New that follows discards it without asking.
    m_doc.OnConcatenate();
    EXPECT_EQ(ReadAll(m_box.File("out.txt")), "b1\r\nb2\r\na1\r\n");
    EXPECT_FALSE(m_doc.IsListChanged());
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_TRUE(m_prompt.Boxes().empty()) << "no question right after a join";
    EXPECT_TRUE(List().empty());

    m_doc.AddChosenFiles({m_box.File("a.rsp")});
    ASSERT_TRUE(m_doc.OnNewDocument());  // No: nothing joined
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].text, "@IDS_DO_YOU_WANT_TO_SAVE_YOUR_WORK@");
    EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(m_choices, 1);
    EXPECT_TRUE(List().empty());
    EXPECT_FALSE(m_doc.IsListChanged());
}

TEST_F(PostProcessingDocTest, YesToTheQuestionJoinsBeforeTheListGoes) {
    m_output = m_box.File("out.txt");
    m_doc.AddChosenFiles({m_box.File("a.rsp")});
    RecordingPrompt yes({platform::IDYES});
    m_doc.OnCloseDocument();
    EXPECT_EQ(ReadAll(m_box.File("out.txt")), "a1\r\n");
    EXPECT_FALSE(m_doc.IsListChanged());
}

TEST_F(PostProcessingDocTest, CancelledChoiceKeepsTheQuestionForLater) {
    m_doc.AddChosenFiles({m_box.File("a.rsp")});
    m_doc.OnConcatenate();  // cancelled
    EXPECT_EQ(m_choices, 1);
    EXPECT_TRUE(m_doc.IsListChanged());
    m_doc.OnCloseDocument();
    EXPECT_EQ(m_prompt.Boxes().size(), 1u);
}

TEST_F(PostProcessingDocTest, FailedJoinIsToldAndCountsAsAnAttempt) {
    // The folder 'missing' does not exist, so the output cannot be written; the error box text
    // begins with the output path and a colon.
    m_output = m_box.File("missing/out.txt");
    m_doc.AddChosenFiles({m_box.File("a.rsp")});
    m_doc.OnConcatenate();
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].caption, "QuilPostProcessing");
    EXPECT_EQ(m_prompt.Boxes()[0].text.rfind(m_box.File("missing/out.txt") + ": ", 0), 0u) << m_prompt.Boxes()[0].text;
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Error);
    EXPECT_FALSE(m_doc.IsListChanged());
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_EQ(m_prompt.Boxes().size(), 1u) << "New after a failed join does not ask";

    // An output that is one of the inputs: refused with its own text.
    m_doc.AddChosenFiles({m_box.File("a.rsp")});
    // Choosing an input as output must be refused before anything is written, so a.rsp keeps its
    // single line.
    m_output = m_box.File("a.rsp");
    m_doc.OnConcatenate();
    ASSERT_EQ(m_prompt.Boxes().size(), 2u);
    EXPECT_EQ(m_prompt.Boxes()[1].text, m_box.File("a.rsp") + ": the output is one of the files to join");
    EXPECT_EQ(ReadAll(m_box.File("a.rsp")), "a1\r\n");
}

}  // namespace
