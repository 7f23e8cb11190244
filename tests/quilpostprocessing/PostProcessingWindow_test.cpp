// The joiner's window driven as a user drives it: commands clicked on the
// toolbar or typed, the platform's file chooser and boxes replaced by fakes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <chrono>
#include <filesystem>

#include "CMainFrame.h"
#include "CQuilPostProcessingApp.h"
#include "CQuilPostProcessingView.h"
#include "IniFile.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Process.h"
#include "ProgramSandbox.h"
#include "RecordingFakes.h"
#include "SpecialFiles.h"
#include "TextCodec.h"
#include "UiHarness.h"

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// Each test calls Start itself, so it can change the sandbox, the language files or the launcher
// before the app exists. TearDown ends the app before the fixture's own members go.
class PostProcessingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApplication();
        // a.rsp lacks a final line break and b.rsp has one, so the joined bytes show how each
        // file's end is handled.
        WriteAll(m_box.Data("a.rsp"), "a\r\nb");
        WriteAll(m_box.Data("b.rsp"), "c\r\n");
    }
    void TearDown() override { m_app.reset(); }

    void Start() {
        // InitInstance runs with no arguments and must succeed and create the main frame.
        m_app = std::make_unique<CQuilPostProcessingApp>(false);
        ASSERT_TRUE(m_app->InitInstance({}));
        m_frame = m_app->GetMainFrame();
        // Keys reach the window's shortcuts once it is the active one.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    // A click on the command's toolbar button, or the command itself when it
    // has no button.
    void Click(int id) {
        QAction* action = uitest::Command(m_frame, id);
        ASSERT_NE(action, nullptr) << id;
        if (QWidget* button = m_frame->GetToolBar()->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            action->trigger();
        }
        // Flush lets the events queued by the click run before the caller checks the results.
        uitest::Flush();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> texts;
        // Reads the file list control by its resource id, in display order.
        auto* list = uitest::Control<QListWidget>(m_frame, CQuilPostProcessingView::IDC_LIST_FILES);
        for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    void OpenBThenA() {
        // Files are chosen b before a, so the list and the join can be seen to keep the chosen
        // order rather than sort by name.
        m_chooser.AnswerMany({m_box.Data("b.rsp"), m_box.Data("a.rsp")});
        Click(CMainFrame::ID_FILE_OPEN);
    }
    // The folder that Open remembers, read from the user's stored values, with '?' when none is
    // stored.
    static std::string DirResponse() { return LibRegistry::GetInstance()->ReadUserString("DirResponse", "?"); }

    testsupport::ProgramSandbox m_box;
    uitest::RecordingPrompt m_prompt;
    uitest::RecordingFileChooser m_chooser;
    std::unique_ptr<CQuilPostProcessingApp> m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(PostProcessingWindowTest, OpenListsTheChosenFilesInTheirOrderAndKeepsTheirFolder) {
    Start();
    // The preset folder shows that the open chooser starts from the remembered folder.
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("DirResponse", "/lab/responses/"));
    OpenBThenA();
    ASSERT_EQ(m_chooser.Requests().size(), 1u);
    EXPECT_EQ(m_chooser.Requests()[0].kind, FileChooserRequest::Kind::OpenMany);
    EXPECT_EQ(m_chooser.Requests()[0].folder, "/lab/responses/");
    EXPECT_EQ(m_chooser.Requests()[0].fileName, "*.rsp");
    EXPECT_EQ(m_chooser.Requests()[0].filter, "Response files (*.rsp)");
    EXPECT_EQ(Listed(), (std::vector<std::string>{m_box.Data("b.rsp"), m_box.Data("a.rsp")}));
    // The list has no name: the window bears the program's alone.
    EXPECT_EQ(m_frame->windowTitle(), "QuilPostProcessing");
    // After Open, the remembered folder becomes the folder of the chosen files.
    EXPECT_EQ(DirResponse(), m_box.DataFolder());

    // The same file again is listed twice; Cancel changes nothing.
    m_chooser.AnswerMany({m_box.Data("a.rsp")});
    Click(CMainFrame::ID_FILE_OPEN);
    // A cancelled chooser changes neither the list, which keeps its three entries, nor the folder
    // written just before.
    m_chooser.AnswerCancel();
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("DirResponse", "/elsewhere/"));
    Click(CMainFrame::ID_FILE_OPEN);
    EXPECT_EQ(Listed().size(), 3u);
    EXPECT_EQ(DirResponse(), "/elsewhere/");
}

TEST_F(PostProcessingWindowTest, ConcatenateWritesTheJoinedBytes) {
    Start();
    QAction* concatenate = uitest::Command(m_frame, CQuilPostProcessingApp::ID_CONCATENATE);
    ASSERT_NE(concatenate, nullptr);
    // Concatenate starts disabled while the list is empty and becomes enabled after an Open.
    EXPECT_FALSE(concatenate->isEnabled()) << "nothing to join";
    // Its prompt is a text of the language file.
    const auto text = [this](const char* key) {
        return platform::DecodeForDisplay(
            platform::IniFile::GetString(m_box.LanguageFile("FRA"), "STRING_POST_PROCESSOR", key));
    };
    EXPECT_EQ(concatenate->statusTip().toStdString(), text("IDS_CONCATENATE_PROMPT"));
    OpenBThenA();
    EXPECT_TRUE(concatenate->isEnabled());
    m_chooser.Answer(m_box.Data("out.txt"));
    Click(CQuilPostProcessingApp::ID_CONCATENATE);
    EXPECT_EQ(m_chooser.Requests().back().kind, FileChooserRequest::Kind::Save);
    EXPECT_EQ(m_chooser.Requests().back().defaultExtension, "txt");
    // The join follows the list order, b then a, and every file ends on a line break in the
    // output, including a.rsp, which had none.
    EXPECT_EQ(ReadAll(m_box.Data("out.txt")), "c\r\na\r\nb\r\n");
    // A successful join shows no box.
    EXPECT_TRUE(m_prompt.Boxes().empty());
    // The status bar says how many files went into which file, and goes on
    // saying it once the pointer has left the button: a button's status tip
    // covers it only while the pointer is on the button.
    auto* result = m_frame->statusBar()->findChild<QLabel*>(CQuilPostProcessingApp::JOIN_RESULT_NAME);
    ASSERT_NE(result, nullptr);
    // The count of files, the language file's phrase, then the output path in single quotes.
    const std::string joined = "2 " + text("IDS_FILES_JOINED") + " '" + m_box.Data("out.txt") + "'";
    EXPECT_EQ(result->text().toStdString(), joined);
    EXPECT_TRUE(result->isVisible());
    QWidget* button = m_frame->GetToolBar()->widgetForAction(concatenate);
    ASSERT_NE(button, nullptr);
    // Status-tip events sent by hand stand for the pointer entering and leaving the button; the
    // leave event carries an empty tip.
    QStatusTipEvent enter(concatenate->statusTip());
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), concatenate->statusTip());
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(button, &leave);
    uitest::Flush();
    EXPECT_TRUE(m_frame->statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->text().toStdString(), joined);
}

// The output is proposed beside the files just chosen (the folder of the
// last one, as Open keeps it), not in the home folder.
TEST_F(PostProcessingWindowTest, TheOutputChooserOpensBesideTheChosenFiles) {
    Start();
    const std::string other = m_box.Data("other");
    std::filesystem::create_directories(other);
    WriteAll(other + "/c.rsp", "d\r\n");
    // The last chosen file lies in a subfolder, so the folder the save chooser must propose
    // differs from that of b.rsp.
    m_chooser.AnswerMany({m_box.Data("b.rsp"), other + "/c.rsp"});
    Click(CMainFrame::ID_FILE_OPEN);
    // Cancelling the save is enough: only the folder of the save request is checked, with two
    // requests in all, Open then Save.
    m_chooser.AnswerCancel();
    Click(CQuilPostProcessingApp::ID_CONCATENATE);
    ASSERT_EQ(m_chooser.Requests().size(), 2u);
    EXPECT_EQ(m_chooser.Requests().back().kind, FileChooserRequest::Kind::Save);
    EXPECT_EQ(m_chooser.Requests().back().folder, other + "/");
}

TEST_F(PostProcessingWindowTest, NewAsksAfterAnOpenAndNotAfterAJoin) {
    Start();
    OpenBThenA();
    // Ctrl+N after an Open asks, in a yes/no box whose text comes from the language file; after No
    // the list is empty and Concatenate is disabled again.
    QTest::keyClick(m_frame, Qt::Key_N, Qt::ControlModifier);  // No
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(m_prompt.Boxes()[0].text, platform::IniFile::GetString(m_box.LanguageFile("FRA"), "STRING_POST_PROCESSOR",
                                                                     "IDS_DO_YOU_WANT_TO_SAVE_YOUR_WORK"));
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(uitest::Command(m_frame, CQuilPostProcessingApp::ID_CONCATENATE)->isEnabled());

    OpenBThenA();
    m_chooser.Answer(m_box.Data("out.txt"));
    Click(CQuilPostProcessingApp::ID_CONCATENATE);
    // Right after a successful join, Ctrl+N clears the list without asking, so the box count stays
    // at one.
    QTest::keyClick(m_frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_prompt.Boxes().size(), 1u) << "no question right after a join";
    EXPECT_TRUE(Listed().empty());
}

TEST_F(PostProcessingWindowTest, YesOnClosingJoinsThenTheWindowCloses) {
    Start();
    OpenBThenA();
    // Yes to the closing question runs the join, so the save chooser's answer is queued before
    // close() is called.
    m_prompt.Answer(platform::IDYES);
    m_chooser.Answer(m_box.Data("out.txt"));
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(ReadAll(m_box.Data("out.txt")), "c\r\na\r\nb\r\n");
}

// The question is a box with its own event loop; whatever its answer, the
// window's end ends the program.
TEST_F(PostProcessingWindowTest, ClosingAListEndsTheProgramWhateverTheAnswer) {
    // Each answer gets a fresh app; ended is spied before the exit command so its single emission
    // is caught.
    for (int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer);
        Start();
        OpenBThenA();
        QSignalSpy ended(m_app.get(), &CQuilPostProcessingApp::ended);
        m_prompt.AnswerLikeABox();
        m_prompt.Answer(answer);
        m_chooser.Answer(m_box.Data("out.txt"));
        uitest::Command(m_frame, CMainFrame::ID_APP_EXIT)->trigger();
        EXPECT_TRUE(uitest::WaitFor([&] { return ended.count() == 1; }));
        EXPECT_FALSE(m_frame->isVisible());
        // Returns the prompt to its plain answering and ends this app before the next round starts
        // another.
        m_prompt.AnswerLikeABox(false);
        m_app.reset();
    }
}

// The list has nothing to undo, cut, copy or paste.
TEST_F(PostProcessingWindowTest, EditCommandsAreDisabled) {
    Start();
    OpenBThenA();
    for (int id :
         {CMainFrame::ID_EDIT_UNDO, CMainFrame::ID_EDIT_CUT, CMainFrame::ID_EDIT_COPY, CMainFrame::ID_EDIT_PASTE})
        EXPECT_FALSE(uitest::Command(m_frame, id)->isEnabled()) << id;
}

// What lies where the join would go is named in the box, in the suite's
// language, and left as it is.
TEST_F(PostProcessingWindowTest, AnOutputThatIsNoFileIsNamedInTheBox) {
    Start();
    OpenBThenA();
    const std::string pipe = m_box.Data("pipe.txt"), dangling = m_box.Data("dangling.txt");
    // A named pipe and a symbolic link to a missing target are placed where the output would go.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("gone/out.txt", dangling.c_str()), 0);
    const struct {
        std::string output;
        const char* why;
    } cases[] = {{pipe, "IDS_SAVE_REFUSED_FIFO"}, {dangling, "IDS_SAVE_REFUSED_DANGLING_LINK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // The path's state is recorded first, so the case can show that the refused join left it
        // unchanged.
        const std::string before = testsupport::Describe(c.output);
        testsupport::FifoGuard guard(pipe, std::chrono::seconds(20));
        m_prompt.Clear();
        m_chooser.Answer(c.output);
        Click(CQuilPostProcessingApp::ID_CONCATENATE);
        ASSERT_EQ(m_prompt.Boxes().size(), 1u);
        EXPECT_EQ(m_prompt.Boxes()[0].text,
                  c.output + ": " + platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(c.why)));
        EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Error);
        EXPECT_EQ(testsupport::Describe(c.output), before);
    }
}

TEST_F(PostProcessingWindowTest, RefusedOutputShowsItsReasonInABox) {
    Start();
    OpenBThenA();
    // Choosing an input as the output is refused: the input keeps its bytes, and the box shows an
    // error icon under the program's name.
    m_chooser.Answer(m_box.Data("a.rsp"));  // one of the inputs
    Click(CQuilPostProcessingApp::ID_CONCATENATE);
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].text, m_box.Data("a.rsp") + ": the output is one of the files to join");
    EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Error);
    EXPECT_EQ(m_prompt.Boxes()[0].caption, "QuilPostProcessing");
    EXPECT_EQ(ReadAll(m_box.Data("a.rsp")), "a\r\nb");
    QTest::keyClick(m_frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_prompt.Boxes().size(), 1u) << "a failed join counts as an attempt";
}

TEST_F(PostProcessingWindowTest, SaveCommandsNeverWrite) {
    Start();
    OpenBThenA();
    for (int id : {CMainFrame::ID_FILE_SAVE, CMainFrame::ID_FILE_SAVE_AS}) {
        EXPECT_FALSE(uitest::Command(m_frame, id)->isEnabled()) << id;
    }
    // Ctrl+S opens no chooser either; the only request remains the Open one.
    QTest::keyClick(m_frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_chooser.Requests().size() == 1u) << "no save dialog";
}

TEST_F(PostProcessingWindowTest, F1OpensTheManualPageAlone) {
    std::filesystem::create_directories(m_box.ProgramFolder() + "Manual_FRA");
    WriteAll(m_box.ProgramFolder() + "Manual_FRA/quilpostprocessing.htm", "<html></html>");
    std::vector<std::vector<std::string>> started;
    // Every launch's argument list is recorded and reported as started, and the previous launcher
    // is put back right after F1.
    platform::Launcher previous = platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int*) {
        started.push_back(argv);
        return true;
    });
    Start();
    QTest::keyClick(m_frame, Qt::Key_F1);
    platform::SetLauncherForTests(previous);
    // On failure, the last prompt text is printed to show why nothing started.
    ASSERT_EQ(started.size(), 1u) << (m_prompt.Texts().empty() ? "" : m_prompt.Texts().back());
    EXPECT_EQ(started[0].back(), m_box.ProgramFolder() + "Manual_FRA/quilpostprocessing.htm");
    // The page is the last of exactly two arguments, so nothing else is opened with it.
    EXPECT_EQ(started[0].size(), 2u);
}

TEST_F(PostProcessingWindowTest, MissingLanguageFileEndsTheStart) {
    // With both the FRA and the ENG language files gone, InitInstance fails, names the missing
    // resource file in a prompt and creates no main frame.
    std::filesystem::remove(m_box.LanguageFile("FRA"));
    std::filesystem::remove(m_box.LanguageFile("ENG"));
    CQuilPostProcessingApp app(false);
    EXPECT_FALSE(app.InitInstance({}));
    ASSERT_FALSE(m_prompt.Texts().empty());
    EXPECT_EQ(m_prompt.Texts().back(), "Ressource file not found " + m_box.ProgramFolder() + "PackageString.");
    EXPECT_EQ(app.GetMainFrame(), nullptr);
}

}  // namespace
