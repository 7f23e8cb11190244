/*
 * Tests the document life cycle of DocumentBase through TextDocument, a subclass whose data is one
 * string read from and written to a file as it stands. Prompts and file choosers are recording
 * fakes that give canned answers and keep what they were asked, and frametest::Sandbox points
 * settings and language texts at a private temp folder before each test. The cases cover the
 * question asked before modified data is lost, Save As that fails or is cancelled, a save that
 * must not overwrite the file in place, a failed open, and a new document.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DocumentBase.h"
#include "FrameTestEnv.h"
#include "LibResourceString.h"
#include "RecordingFakes.h"
#include "TestSupport.h"
#include "TextCodec.h"

namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDYES;

// A document whose data is one text, written as it stands.
class TextDocument : public DocumentBase {
public:
    // The whole content of the document; OnOpenDocument replaces it with the file's bytes and
    // OnNewDocument empties it.
    std::string text;
    // What CanSaveInPlace reports; a test sets it to false so that a plain save has to go through
    // the name chooser.
    bool inPlace = true;
    // Counts OnNewDocument calls, so a test can tell whether NewDocument got as far as the reset.
    int resets = 0;

protected:
    bool OnNewDocument() override {
        ++resets;
        text.clear();
        return true;
    }
    bool OnOpenDocument(const std::string& path) override {
        text = testsupport::ReadAll(path);
        return true;
    }
    // Writes in binary mode so the file holds exactly the bytes of text; it fails when the file
    // cannot be opened, when fewer bytes are written than text holds, or when fclose fails, which
    // is where buffered write errors show up.
    bool SaveDocument(const std::string& path) override {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose is called even when fwrite fell short, so the handle is closed on every path
        // after a successful open.
        return std::fclose(f) == 0 && ok;
    }
    bool CanSaveInPlace() const override { return inPlace; }
};

class DocumentBaseTest : public ::testing::Test {
protected:
    void SetUp() override { frametest::Sandbox(); }
    testsupport::TempDir m_dir;
    uitest::RecordingPrompt m_prompt;
    uitest::RecordingFileChooser m_chooser;
};

TEST_F(DocumentBaseTest, TheQuestionBeforeChangesAreLost) {
    struct Case {
        const char* name;
        bool bound;       // the document has a file
        int answer;       // to the question
        bool chooseName;  // Save As gets a name (else Cancel)
        bool mayGoOn;
        bool written;
    } cases[] = {
        {"yes saves a bound document", true, IDYES, false, true, true},
        {"yes on a new document asks for a name", false, IDYES, true, true, true},
        {"yes and a cancelled name cancels", false, IDYES, false, false, false},
        {"no goes on without writing", true, IDNO, false, true, false},
        {"cancel stops", true, IDCANCEL, false, false, false},
    };
    // A trace of the third case: no file, Yes, and a cancelled name, so SaveModified returns
    // false, the path is never written and the flag stays set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextDocument doc;
        // A chooser for each case, so each case starts with a chooser holding only the answer set
        // for it below.
        uitest::RecordingFileChooser chooser;
        const std::string path = m_dir.file(std::string(c.name) + ".txt");
        // Bound cases first write "old" and open it, so the file reading "new" afterwards can only
        // come from a save.
        if (c.bound) {
            testsupport::WriteAll(path, "old");
            ASSERT_TRUE(doc.OpenDocumentFile(path));
        }
        doc.text = "new";
        doc.SetModifiedFlag();
        m_prompt.Answer(c.answer);
        if (c.chooseName)
            chooser.Answer(path);
        else
            chooser.AnswerCancel();
        // The record is cleared so that the size check below counts only the box that SaveModified
        // shows.
        m_prompt.Clear();
        EXPECT_EQ(doc.SaveModified(), c.mayGoOn);
        // Exactly one question in every case, with Yes, No and Cancel, even when Yes then leads to
        // the name chooser.
        ASSERT_EQ(m_prompt.Boxes().size(), 1u);
        EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNoCancel);
        EXPECT_EQ(testsupport::ReadAll(path) == "new", c.written);
        // The flag is cleared exactly when the data reached the file; No keeps it set, since
        // nothing was written.
        EXPECT_EQ(doc.IsModified(), !c.written);
    }
}

// An unmodified document lets SaveModified and NewDocument go on without showing any box.
TEST_F(DocumentBaseTest, NothingModifiedAsksNothing) {
    TextDocument doc;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(doc.NewDocument());
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(DocumentBaseTest, SaveAsThatCannotWriteKeepsPathAndFlag) {
    TextDocument doc;
    const std::string path = m_dir.file("a.txt");
    testsupport::WriteAll(path, "a");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    doc.text = "changed";
    doc.SetModifiedFlag();
    // The chooser accepts a path inside a folder that does not exist, so it is SaveDocument's
    // fopen that fails.
    m_chooser.Answer(m_dir.file("missing-folder/b.txt"));
    EXPECT_FALSE(doc.OnFileSaveAs());
    // A failed write leaves the document bound to its old path and still modified.
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(doc.IsModified());

    // Cancel changes nothing either.
    m_chooser.AnswerCancel();
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(doc.IsModified());

    // A name that can be written binds the document to it.
    const std::string other = m_dir.file("c.txt");
    m_chooser.Answer(other);
    std::vector<std::string> named;
    // The fileNamed signal is collected to check that it fires once, with the new name, and only
    // for the save that succeeded.
    QObject::connect(&doc, &DocumentBase::fileNamed, [&](const std::string& p) { named.push_back(p); });
    EXPECT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(doc.GetPathName(), other);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(named, std::vector<std::string>{other});
    // The last request was made in save mode.
    EXPECT_EQ(m_chooser.Requests().back().kind, FileChooserRequest::Kind::Save);
}

TEST_F(DocumentBaseTest, SaveOfADocumentThatMustNotBeWrittenInPlaceAsksForAName) {
    TextDocument doc;
    const std::string path = m_dir.file("kept.txt");
    testsupport::WriteAll(path, "as it was");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    // Cleared after the open, so only the save below is affected and has to ask for a name.
    doc.inPlace = false;
    doc.text = "new";
    m_chooser.AnswerCancel();
    // Cancelling the name makes the save fail with the file untouched and one chooser request
    // made.
    EXPECT_FALSE(doc.OnFileSave());
    EXPECT_EQ(testsupport::ReadAll(path), "as it was");
    EXPECT_EQ(m_chooser.Requests().size(), 1u);
}

TEST_F(DocumentBaseTest, AFileThatCannotBeReadLeavesTheDocumentAsItWas) {
    TextDocument doc;
    const std::string path = m_dir.file("a.txt");
    testsupport::WriteAll(path, "a");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    int changes = 0;
    // Connected after the first open, so only a change caused by the failing open would be
    // counted.
    QObject::connect(&doc, &DocumentBase::documentChanged, [&] { ++changes; });
    EXPECT_FALSE(doc.OpenDocumentFile(m_dir.file("nothing-here.txt")));
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.text, "a");
    EXPECT_EQ(changes, 0);
    // The failure is reported in a single error box whose text names the file.
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_NE(m_prompt.Boxes()[0].text.find("nothing-here.txt"), std::string::npos);
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Error);
}

TEST_F(DocumentBaseTest, NewUnbindsAndClearsTheFlagOnlyAfterTheQuestion) {
    TextDocument doc;
    const std::string path = m_dir.file("a.txt");
    testsupport::WriteAll(path, "a");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    doc.SetModifiedFlag();
    m_prompt.Answer(IDCANCEL);
    // Cancel stops NewDocument before OnNewDocument runs and keeps the binding to the file.
    EXPECT_FALSE(doc.NewDocument());
    EXPECT_EQ(doc.resets, 0);
    EXPECT_EQ(doc.GetPathName(), path);
    m_prompt.Answer(IDNO);
    int changes = 0;
    // Connected after the cancelled attempt, so the count below belongs to the accepted
    // NewDocument alone.
    QObject::connect(&doc, &DocumentBase::documentChanged, [&] { ++changes; });
    EXPECT_TRUE(doc.NewDocument());
    EXPECT_EQ(doc.resets, 1);
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(changes, 1);
    // The title becomes the untitled text of the language file, decoded for display like any other
    // text of that table.
    EXPECT_EQ(doc.GetTitle(), platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString("IDS_UNTITLED")));
}

}  // namespace
