// The configuration program as its user meets it: the real application
// started in-process on an offscreen display, driven by clicks and keys; the
// runner, the text viewer and a second copy of the program are real processes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTest>
#include <QFileDialog>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "ConfigDocument.h"
#include "DirBrowseDlg.h"
#include "FileChooser.h"
#include "FindReplaceDlg.h"
#include "Folders.h"
#include "IniFile.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Process.h"
#include "RecordingFakes.h"
#include "SConfigApp.h"
#include "SConfigMainFrm.h"
#include "SConfigTestSupport.h"
#include "SConfigView.h"
#include "SplashORVIKabout.h"
#include "TextCodec.h"
#include "UiHarness.h"
#include "ViewPrinting.h"

namespace {

// The settings, program folder and lock folder of one test. The program makes
// the registry object itself.
class ProgramSandbox {
public:
    // Points the user settings and the machine registry into the sandbox, so whatever the program
    // writes stays inside the test's temporary folder.
    ProgramSandbox() {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() / "programs");
        // The program folder is where SetUp puts the string table and the tests install recorders,
        // and where the runner is looked for.
        platform::SetProgramFolderForTests(ProgramFolder());
    }
    // Clearing the program folder keeps a later test from looking into a folder that has been
    // deleted; the environment variables are left set.
    ~ProgramSandbox() { platform::SetProgramFolderForTests(std::string()); }
    std::string ProgramFolder() const { return m_dir.file("programs") + "/"; }
    // The user settings file the program writes; the failed-check test compares it byte for byte.
    std::string UserHive() const { return m_dir.file("config") + "/ORVIKdev/registry.ini"; }
    std::string File(const std::string& name) const { return m_dir.file(name); }

private:
    // Temporary folder removed together with the sandbox.
    testsupport::TempDir m_dir;
};

using squilconfigtest::BuildFolder;
using squilconfigtest::InstallRecorder;
using squilconfigtest::WaitForRecord;

class SConfigProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A QApplication is made once for the process and shared by all the tests.
        uitest::EnsureApplication();
        platform::IniFile::ClearCache();
        // Keeps the splash up for a short time so that Start's wait ends quickly; TearDown sets it
        // back to 0.
        SplashORVIKabout::SetDisplayTimeForTests(1);
        m_sandbox = std::make_unique<ProgramSandbox>();
        // The English texts, under the name of the default language.
        std::filesystem::copy_file(BuildFolder() + "PackageString.ENG",
                                   m_sandbox->ProgramFolder() + "PackageString.FRA");
        m_work = m_sandbox->File("work") + "/";
        // The three folders the tests' stimuli, responses and scripts live in.
        for (const char* sub : {"stimuli", "responses", "scripts"}) std::filesystem::create_directories(m_work + sub);
        m_record = m_sandbox->File("record");
        // A lock folder of the test's own: tests run side by side.
        std::filesystem::create_directories(m_sandbox->File("run"));
        // Owner-only access, as a runtime folder is required to have.
        std::filesystem::permissions(m_sandbox->File("run"), std::filesystem::perms::owner_all);
        // An unset variable is saved as empty, so TearDown can either restore the value or unset
        // the variable.
        m_previousRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", m_sandbox->File("run").c_str(), 1);
        // The program's temp folder (where the runner's log lies) too, so a
        // run leaves nothing in the machine's.
        std::filesystem::create_directories(m_sandbox->File("tmp"));
        // Saved the same way as the runtime folder.
        m_previousTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", m_sandbox->File("tmp").c_str(), 1);
        ::setenv("RECORDER_OUT", m_record.c_str(), 1);
        // The current folder is process-wide, so the old one is restored in TearDown.
        m_previousFolder = std::filesystem::current_path();
        // Relative script names typed into the form resolve against the work folder from here on.
        std::filesystem::current_path(m_work);
    }
    void TearDown() override {
        // The application goes first, while the environment and the sandbox it uses still exist.
        m_app.reset();
        std::filesystem::current_path(m_previousFolder);
        ::unsetenv("RECORDER_OUT");
        ::unsetenv("ZANDREL_TEXT_VIEWER");
        // An empty saved value is taken to mean unset, so the variable is removed rather than set
        // to an empty string.
        if (m_previousRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
        if (m_previousTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_previousTemp.c_str(), 1);
        SplashORVIKabout::SetDisplayTimeForTests(0);
        // Last, once nothing refers to the sandbox's folders any more.
        m_sandbox.reset();
    }

    // Starts the application with these arguments; the splash has closed.
    void Start(const std::vector<std::string>& args = {}) {
        m_app = std::make_unique<SConfigApp>(false);
        // The arguments are read as the program's command line; a failed start stops the test.
        ASSERT_TRUE(m_app->InitInstance(ProgramStart::Read(args, SConfigApp::StartCommandLine())));
        // Waits until there is no splash or it has closed, so the clicks and keys that follow
        // reach the main window.
        ASSERT_TRUE(uitest::WaitFor([&] { return !View()->GetSplash() || !View()->GetSplash()->IsShown(); }));
    }
    SConfigView* View() const { return m_app->GetView(); }
    ConfigDocument* Doc() const { return m_app->GetDocument(); }
    SConfigMainFrm* Frame() const { return m_app->GetMainFrame(); }
    template <class T>
    T* Control(int id) const {
        // EXPECT rather than ASSERT because this returns a value; a missing control is reported
        // with its id.
        T* control = uitest::Control<T>(Frame(), id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    void Click(int id) { QTest::mouseClick(Control<QWidget>(id), Qt::LeftButton); }
    void Type(int id, const std::string& utf8) {
        // The group field (1016) is a combo box whose line edit takes the text; every other id
        // used is a plain line edit.
        QLineEdit* edit = id == 1016 ? Control<QComboBox>(1016)->lineEdit() : Control<QLineEdit>(id);
        // The old text is cleared and the new one typed key by key, so the edit's length limits
        // and refused characters apply as they would to a user.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(utf8));
    }
    void Trigger(int id) {
        // Finds the frame's action by command id; triggering it runs the command as a menu item
        // would.
        QAction* action = uitest::Command(Frame(), id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    void ClickRow(int listId, int row) {
        auto* list = Control<QTreeWidget>(listId);
        QTreeWidgetItem* item = list->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        // Scrolled into view first so that the row's rectangle lies inside the viewport where the
        // click lands.
        list->scrollToItem(item);
        const QRect rect = list->visualItemRect(item);
        // A real click on the viewport, because only a click makes the view copy a row into the
        // fields; moving the selection by keyboard does not.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    std::string Text(const char* key) {
        // Table strings are decoded the way the program shows them, so they compare equal with the
        // texts the prompt captured.
        return platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key));
    }
    // Writes the given bytes under the work folder and returns the full path, ready to pass to
    // Start.
    std::string Scg(const std::string& name, const std::string& bytes) {
        testsupport::WriteAll(m_work + name, bytes);
        return m_work + name;
    }
    // A subject typed into the fields and added.
    void AddSubject(const char* code, const char* group, const char* first, const char* last, const char* info) {
        // Code (1009), group (1016), first name (1007), last name (1006) and information (1008),
        // then the add button (1022).
        Type(1009, code);
        Type(1016, group);
        Type(1007, first);
        Type(1006, last);
        Type(1008, info);
        Click(1022);
    }
    void AddScript(const std::string& path, const std::string& stimuli, const std::string& response) {
        // Script path (1010), stimuli folder (1003) and response folder (1005), then the script's
        // add button (1019).
        Type(1010, path);
        Type(1003, stimuli);
        Type(1005, response);
        Click(1019);
    }

    // The recording prompt and file chooser capture each box and chooser request; Answer queues
    // the reply the next one gets.
    uitest::RecordingPrompt m_prompt;
    uitest::RecordingFileChooser m_chooser;
    std::unique_ptr<ProgramSandbox> m_sandbox;
    std::unique_ptr<SConfigApp> m_app;
    std::string m_work;
    std::string m_record;
    std::filesystem::path m_previousFolder;
    std::string m_previousRuntime;
    std::string m_previousTemp;
};

// A new document gets one subject and one script, is saved through Save As, and must be written in
// a fixed layout, then reopened with the same rows in the same order.
TEST_F(SConfigProgramTest, SaveOfANewDocumentWritesTheTwoListsAndOpensThemAgainInOrder) {
    Start();
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Frame()->windowTitle().contains(QStringLiteral("SQuilConfig")), true);
    // The program's own commands are on the window; the form prints.
    struct Command {
        int id;
        QKeySequence keys;
    };
    // Edit as text has no shortcut, so an empty sequence is expected; a non-empty
    // associatedObjects list means each action sits on a menu or toolbar and can be reached by the
    // user.
    for (Command c : {Command{SConfigMainFrm::ID_EDIT_FIND, QKeySequence(Qt::CTRL | Qt::Key_F)},
                      Command{SConfigMainFrm::ID_EDIT_REPLACE, QKeySequence(Qt::CTRL | Qt::Key_H)},
                      Command{SConfigMainFrm::ID_HELP, QKeySequence(Qt::Key_F1)},
                      Command{SConfigMainFrm::ID_EDIT_AS_TEXT, QKeySequence()}}) {
        QAction* action = uitest::Command(Frame(), c.id);
        ASSERT_NE(action, nullptr) << c.id;
        EXPECT_EQ(action->shortcut(), c.keys) << c.id;
        EXPECT_FALSE(action->associatedObjects().isEmpty()) << c.id;
    }
    EXPECT_TRUE(uitest::Command(Frame(), CMainFrame::ID_FILE_PRINT)->isEnabled());
    AddSubject("S01", "2", "first", "last", "note");
    AddScript("/lab/scripts/lexical.spt", "/lab/stimuli/lexical/", "/lab/responses/");
    EXPECT_TRUE(Doc()->IsModified());
    const std::string path = m_work + "new.scg";
    // The answer is queued before the trigger because the chooser is asked during the save itself.
    m_chooser.Answer(path);
    Trigger(CMainFrame::ID_FILE_SAVE_AS);
    ASSERT_EQ(m_chooser.Requests().size(), 1u);
    EXPECT_EQ(m_chooser.Requests()[0].filter, "Zandrel configuration file (*.scg)");
    // Subjects come first, each as five bracketed fields; then each script as three keys numbered
    // from 1; every line ends in CR LF.
    EXPECT_EQ(testsupport::ReadAll(path),
              "[SUBJECTS]\r\n"
              "SUBJECT1=[S01][2][first][last][note]\r\n"
              "[SCRIPTS]\r\n"
              "Script1=/lab/scripts/lexical.spt\r\n"
              "DirStimuli1=/lab/stimuli/lexical/\r\n"
              "DirResponse1=/lab/responses/\r\n");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), path);

    // More rows, saved in place, then read back in the same order.
    AddSubject("S02", "1", "", "", "");
    AddScript("/lab/scripts/b.spt", "/s/", "/r/");
    Trigger(CMainFrame::ID_FILE_SAVE);
    EXPECT_FALSE(Doc()->IsModified());
    std::vector<STRUCTSUBJECT> subjects;
    std::vector<STRUCTSCRIPT> scripts;
    // The rows shown are copied before the reopen, so the reopened document can be compared with
    // them.
    for (int i = 0; i < View()->GetSubjectRowCount(); ++i) subjects.push_back(View()->GetSubjectRow(i));
    for (int i = 0; i < View()->GetScriptRowCount(); ++i) scripts.push_back(View()->GetScriptRow(i));
    ASSERT_TRUE(Doc()->OpenDocumentFile(path, true));
    ASSERT_EQ(View()->GetSubjectRowCount(), 2);
    ASSERT_EQ(View()->GetScriptRowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(View()->GetSubjectRow(i), subjects[static_cast<size_t>(i)]);
        EXPECT_EQ(View()->GetScriptRow(i), scripts[static_cast<size_t>(i)]);
    }
    // The message after << is only evaluated when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(m_prompt.Boxes().empty()) << m_prompt.Texts().front();
}

// Sections the program does not own must survive a save; the relative "lex.spt" is shown joined to
// [PATH]'s DirScript, and the script is saved with [PATH]'s stimuli folder as its own.
TEST_F(SConfigProgramTest, SaveKeepsTheFilesOtherSections) {
    const std::string path = Scg("lab.scg",
                                 "[PATH]\r\nDirScript=/lab/scripts\r\nDirStimuli=/lab/stimuli/\r\n"
                                 "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n"
                                 "[NOTES]\r\nwho=the lab ; kept by hand\r\n"
                                 "[SCRIPTS]\r\nScript1=lex.spt\r\n");
    Start({path});
    EXPECT_EQ(View()->GetScriptRow(0).path, "/lab/scripts/lex.spt");
    AddSubject("S02", "1", "", "", "");
    Trigger(CMainFrame::ID_FILE_SAVE);
    const std::string saved = testsupport::ReadAll(path);
    EXPECT_NE(saved.find("[PATH]\r\nDirScript=/lab/scripts\r\nDirStimuli=/lab/stimuli/\r\n"), std::string::npos)
        << saved;
    // The text after ";" is kept as part of the value, not dropped as a comment.
    EXPECT_NE(saved.find("[NOTES]\r\nwho=the lab ; kept by hand\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SUBJECT2=[S02][1][][][]\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("DirStimuli1=/lab/stimuli/\r\n"), std::string::npos) << saved;
}

// Save As through the real file dialog: a name typed without an extension
// is saved with ".scg" (Open lists only those); a name with one keeps it.
TEST_F(SConfigProgramTest, SaveAsAddsTheExtensionToANameTypedWithoutOne) {
    Start();
    // Removing the recording chooser makes the program show the real file dialog; the previous
    // chooser is put back at the end.
    FileChooser* fake = SetFileChooser(nullptr);
    struct Case {
        const char* typed;
        const char* saved;
    } cases[] = {{"lab", "lab.scg"}, {"lab.cfg", "lab.cfg"}, {"other.scg", "other.scg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AddSubject("S01", "2", "", "", "");
        // The name goes into the dialog's name field as the user types it.
        // selectFile() would not do: it leaves that field alone once it has
        // the focus, so as not to undo what someone is typing, and whether the
        // dialog has been activated when it is answered is a matter of timing.
        // Saved with an empty name, the dialog only opens the folder and stays.
        bool accepted = false;
        // Runs the handler on the next modal widget shown, which answers the dialog from inside
        // Save As.
        uitest::ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name) {
                ADD_FAILURE() << "Save As showed no file dialog with a name field: "
                              << modal->metaObject()->className();
                modal->close();
                return;
            }
            // Points the dialog at the work folder, so the typed name is saved there.
            dialog->setDirectory(QString::fromStdString(m_work));
            name->setText(QString::fromLatin1(c.typed));
            // Save, as the dialog's button gives it (QFileDialog's own is
            // protected).
            static_cast<QDialog*>(dialog)->accept();
            // The dialog has no result to read here; if it is still visible after accept, it
            // refused the name.
            accepted = !dialog->isVisible();
            // Left open, the dialog would hold the test until the harness's
            // bound: it is closed here, and the test fails below.
            if (!accepted) dialog->reject();
        });
        Trigger(CMainFrame::ID_FILE_SAVE_AS);
        ASSERT_TRUE(answer.Answered()) << "the Save As file dialog never showed";
        EXPECT_TRUE(accepted) << "the Save As file dialog did not close on the typed name";
        // Normalised so that the comparison with the document's path does not depend on how the
        // folder and name were joined.
        const std::string saved = (std::filesystem::path(m_work) / c.saved).lexically_normal().string();
        EXPECT_TRUE(std::filesystem::exists(saved));
        EXPECT_EQ(Doc()->GetPathName(), saved);
        EXPECT_FALSE(Doc()->IsModified());
    }
    // The name "lab" was saved as "lab.scg": no extensionless file was written beside it.
    EXPECT_FALSE(std::filesystem::exists(m_work + "lab"));
    SetFileChooser(fake);
}

// A Save As into a missing folder shows the save error with the path and a second line on the
// missing folder, creates no folder, and leaves the document's name, its modified flag and the old
// file as they were.
TEST_F(SConfigProgramTest, FailedSaveAsKeepsTheNameAndTheFlag) {
    const std::string path = Scg("lab.scg", "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n");
    Start({path});
    AddSubject("S02", "1", "", "", "");
    const std::string bad = m_work + "missing/lab.scg";
    m_chooser.Answer(bad);
    Trigger(CMainFrame::ID_FILE_SAVE_AS);
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0],
              Text("IDS_CANNOT_SAVE_FILE") + " '" + bad + "'\n" + Text("IDS_SAVE_FAILED_NO_FOLDER"));
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_FALSE(std::filesystem::exists(m_work + "missing"));
    EXPECT_EQ(testsupport::ReadAll(path), "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n");
}

// Opening a folder fails with the read error; the document keeps its path, its row and the unsaved
// code typed in the field.
TEST_F(SConfigProgramTest, OpenThatCannotReadLeavesTheDocumentAndBothFiles) {
    const std::string before = "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n";
    const std::string path = Scg("lab.scg", before);
    Start({path});
    Type(1009, "TYPED1");
    // A folder opens for reading but holds no configuration.
    const std::string folder = m_work + "scripts";
    EXPECT_FALSE(Doc()->OpenDocumentFile(folder, true));
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], Text("IDS_CANNOT_READ_FILE") + " '" + folder + "'");
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(View()->GetSubjectRowCount(), 1);
    EXPECT_EQ(Control<QLineEdit>(1009)->text(), QStringLiteral("TYPED1"));
    // A later save goes to the file the document holds.
    AddSubject("S02", "1", "", "", "");
    Trigger(CMainFrame::ID_FILE_SAVE);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_NE(testsupport::ReadAll(path).find("SUBJECT2=[S02]"), std::string::npos);
}

// "SQuilConfig cat.bmp": a file that does not read whole as a configuration
// (a picture here) opens after a warning, as the script editor opens a
// script it cannot read whole, and Save asks for another name, so that the
// picture is never written over. The file saved under that name is then the
// document's, and Save writes to it in place.
TEST_F(SConfigProgramTest, AFileThatIsNoConfigurationIsSaidAndSavedUnderAnotherName) {
    using namespace std::string_literals;
    const std::string picture = m_work + "cat.bmp";
    const std::string pixels = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0(\0\0\0\x02\0\0\0\xff\xff"s;
    testsupport::WriteAll(picture, pixels);
    // The bytes are only meant not to read as a configuration.
    Start({picture});
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    // One warning: the file's path on its own line, then the message that the configuration could
    // not be read.
    EXPECT_EQ(m_prompt.Texts()[0], picture + "\n" + Text("IDS_MSG_CONFIG_NOT_READ"));
    EXPECT_EQ(Doc()->GetPathName(), picture);
    AddSubject("S02", "1", "", "", "");
    const std::string other = m_work + "lab.scg";
    m_chooser.Answer(other);
    // Save, not Save As: for this document Save asks for a name, with a Save request, and the
    // picture's bytes stay as they were.
    Trigger(CMainFrame::ID_FILE_SAVE);
    ASSERT_FALSE(m_chooser.Requests().empty()) << "Save asked for a name";
    EXPECT_EQ(m_chooser.Requests().back().kind, FileChooserRequest::Kind::Save);
    EXPECT_EQ(testsupport::ReadAll(picture), pixels);
    EXPECT_NE(testsupport::ReadAll(other).find("SUBJECT1=[S02]"), std::string::npos);
    EXPECT_EQ(Doc()->GetPathName(), other);
    // Counted so that the second Save can be shown to ask nothing and write in place.
    const size_t asked = m_chooser.Requests().size();
    AddSubject("S03", "1", "", "", "");
    Trigger(CMainFrame::ID_FILE_SAVE);
    EXPECT_EQ(m_chooser.Requests().size(), asked);
    EXPECT_NE(testsupport::ReadAll(other).find("SUBJECT2=[S03]"), std::string::npos);
    // A configuration file opens without a word.
    m_prompt.Clear();
    ASSERT_TRUE(Doc()->OpenDocumentFile(other, true));
    EXPECT_TRUE(m_prompt.Texts().empty());
}

// Typing 300 characters leaves each field at its width (code 32, group 8, names 63, information
// 255); the subject line stores each field between "[" and "]", and the edits refuse "]" while
// keeping "[".
TEST_F(SConfigProgramTest, SubjectEditsTakeTheirWidthAndNoClosingBracket) {
    Start();
    struct Case {
        int id;
        int width;
    };
    for (Case c : {Case{1009, 32}, Case{1016, 8}, Case{1007, 63}, Case{1006, 63}, Case{1008, 255}}) {
        Type(c.id, std::string(300, 'a'));
        QLineEdit* edit = c.id == 1016 ? Control<QComboBox>(1016)->lineEdit() : Control<QLineEdit>(c.id);
        EXPECT_EQ(edit->text().size(), c.width) << c.id;
        Type(c.id, "a]b[c");
        EXPECT_EQ(edit->text(), QStringLiteral("ab[c")) << c.id;
    }
    // The code typed last, "ab[c", is what the added row holds.
    Click(1022);
    ASSERT_EQ(View()->GetSubjectRowCount(), 1);
    EXPECT_EQ(View()->GetSubjectRow(0).code, "ab[c");
}

// Replacing "x" with "y" changes only the rows holding "x": row 1's path and the name derived from
// it become "by", row 2's stimuli folder becomes "/sy/", rows 0 and 3 stay; the last row changed
// is selected and shown in the fields.
TEST_F(SConfigProgramTest, ReplaceAllChangesTheRowsThatHoldTheTextAndTheDocumentAsksToBeSaved) {
    const std::string path = Scg("lab.scg",
                                 "[SCRIPTS]\r\n"
                                 "Script1=/lab/a.spt\r\nDirStimuli1=/s0/\r\nDirResponse1=/r0/\r\n"
                                 "Script2=/lab/bx.spt\r\nDirStimuli2=/s1/\r\nDirResponse2=/r1/\r\n"
                                 "Script3=/lab/c.spt\r\nDirStimuli3=/sx/\r\nDirResponse3=/r2/\r\n"
                                 "Script4=/lab/d.spt\r\nDirStimuli4=/s3/\r\nDirResponse4=/r3/\r\n");
    Start({path});
    Trigger(SConfigMainFrm::ID_EDIT_REPLACE);
    FindReplaceDlg* box = View()->GetFindReplaceDialog();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsReplaceForm());
    // 1152 is the find field and 1153 the replacement field of the dialog.
    QTest::keyClicks(uitest::Control<QLineEdit>(box, 1152), QStringLiteral("x"));
    QTest::keyClicks(uitest::Control<QLineEdit>(box, 1153), QStringLiteral("y"));
    QTest::mouseClick(uitest::Control<QWidget>(box, FindReplaceDlg::REPLACE_ALL), Qt::LeftButton);
    EXPECT_EQ(View()->GetScriptRow(0).path, "/lab/a.spt");
    EXPECT_EQ(View()->GetScriptRow(1).path, "/lab/by.spt");
    EXPECT_EQ(View()->GetScriptRow(1).name, "by");
    EXPECT_EQ(View()->GetScriptRow(2).dirStimuli, "/sy/");
    EXPECT_EQ(View()->GetScriptRow(3).path, "/lab/d.spt");
    EXPECT_EQ(View()->GetFindIndex(), 2);
    // The edits show the last row changed, the one selected.
    EXPECT_EQ(Control<QLineEdit>(1010)->text(), QStringLiteral("/lab/c.spt"));
    EXPECT_EQ(Control<QLineEdit>(1003)->text(), QStringLiteral("/sy/"));
    EXPECT_TRUE(Control<QTreeWidget>(1018)->topLevelItem(2)->isSelected());
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_TRUE(m_prompt.Boxes().empty());

    // Closing asks to save; Cancel keeps the window.
    m_prompt.Answer(platform::IDCANCEL);
    Frame()->close();
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].buttons, platform::PromptButtons::YesNoCancel);
    EXPECT_TRUE(Frame()->isVisible());
}

// Find next moves the selection to each row holding "key" in turn and shows it in the fields;
// after the last match it asks whether to restart at the top, and Yes leaves the find index at -1.
TEST_F(SConfigProgramTest, FindSelectsTheRowFoundAndTheFieldsShowIt) {
    const std::string path = Scg("lab.scg",
                                 "[SCRIPTS]\r\n"
                                 "Script1=/lab/a.spt\r\nScript2=/lab/b.spt\r\nScript3=/lab/key.spt\r\n"
                                 "Script4=/lab/key2.spt\r\n");
    Start({path});
    // Clicking row 0 fills the fields and makes it the find index the search starts from.
    ClickRow(1018, 0);
    EXPECT_EQ(Control<QLineEdit>(1010)->text(), QStringLiteral("/lab/a.spt"));
    Trigger(SConfigMainFrm::ID_EDIT_FIND);
    FindReplaceDlg* box = View()->GetFindReplaceDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsReplaceForm());
    EXPECT_EQ(View()->GetFindIndex(), 0);
    QTest::keyClicks(uitest::Control<QLineEdit>(box, 1152), QStringLiteral("key"));
    struct Step {
        int row;
        const char* shown;
    };
    for (Step step : {Step{2, "/lab/key.spt"}, Step{3, "/lab/key2.spt"}}) {
        QTest::mouseClick(uitest::Control<QWidget>(box, FindReplaceDlg::FIND_NEXT), Qt::LeftButton);
        EXPECT_EQ(View()->GetFindIndex(), step.row);
        EXPECT_EQ(Control<QLineEdit>(1010)->text(), QString::fromLatin1(step.shown));
        auto* list = Control<QTreeWidget>(1018);
        EXPECT_TRUE(list->topLevelItem(step.row)->isSelected());
        // Only the found row is selected: row 0, clicked earlier, is no longer.
        EXPECT_FALSE(list->topLevelItem(0)->isSelected());
    }
    // Nothing more: the question, and Yes starts again from the top.
    m_prompt.Answer(platform::IDYES);
    QTest::mouseClick(uitest::Control<QWidget>(box, FindReplaceDlg::FIND_NEXT), Qt::LeftButton);
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], Text("IDS_RESTART_AT_TOP_IN_FIND_REPLACE"));
    EXPECT_EQ(View()->GetFindIndex(), -1);
    // Finding changes nothing in the document.
    EXPECT_FALSE(Doc()->IsModified());
}

// The run values that pass every check, typed into the form.
struct RunValues {
    // Stimuli and response folders, subject code, group and script path, in the order the cases
    // list them.
    std::string stimuli, response, code, group, script;
};

// Each case types the run values with one of them wrong and clicks the start button (1021);
// exactly one error box must appear, the settings file must keep its bytes, the window must stay
// up and the runner must never start.
TEST_F(SConfigProgramTest, FailedChecksShowTheirTextAndLeaveTheSettingsUntouched) {
    InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    testsupport::WriteAll(m_work + "scripts/lex.spt", "[INFORMATION]\r\n");
    Start();
    const RunValues good{m_work + "stimuli/", m_work + "responses/", "S01", "2", m_work + "scripts/lex.spt"};
    struct Case {
        const char* key;
        RunValues values;
    };
    const Case cases[] = {
        {"IDS_NONAVAILABLE_DIRRESPONSE", {good.stimuli, m_work + "none/", "S01", "2", good.script}},
        {"IDS_NONAVAILABLE_DIRSTIMULI", {m_work + "none/", m_work + "none/", "S01", "2", good.script}},
        {"IDS_WRONG_LENGTH_FOR_SUBJECT_CODE", {good.stimuli, good.response, "S", "2", good.script}},
        {"IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE", {good.stimuli, good.response, "S-1", "2", good.script}},
        {"IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_GROUP", {good.stimuli, good.response, "S01", "2 b", good.script}},
        {"IDS_EMPTY_SCRIPTNAME", {good.stimuli, good.response, "S01", "2", ""}},
        {"IDS_NONAVAILABLE_SCRIPTFILE", {good.stimuli, good.response, "S01", "2", m_work + "gone.spt"}},
    };
    const std::string before = testsupport::ReadAll(m_sandbox->UserHive());
    // The program has already written its settings at start, so the unchanged-file check compares
    // real content.
    ASSERT_FALSE(before.empty());
    for (const Case& c : cases) {
        m_prompt.Clear();
        Type(1003, c.values.stimuli);
        Type(1005, c.values.response);
        Type(1009, c.values.code);
        Type(1016, c.values.group);
        Type(1010, c.values.script);
        Click(1021);
        ASSERT_EQ(m_prompt.Boxes().size(), 1u) << c.key;
        EXPECT_EQ(m_prompt.Boxes()[0].text, Text(c.key));
        EXPECT_EQ(m_prompt.Boxes()[0].caption, Text("IDS_EXPERIMENT_CANNOT_START"));
        EXPECT_EQ(testsupport::ReadAll(m_sandbox->UserHive()), before) << c.key;
        // Only a successful start minimises the window.
        EXPECT_FALSE(Frame()->isMinimized());
    }
    EXPECT_FALSE(std::filesystem::exists(m_record));
}

// For each script name, relative and awkward as in the model test, the start button must hand the
// runner its absolute path as one argument, write every run value to the settings and minimise the
// window.
TEST_F(SConfigProgramTest, StartHandsTheRunnerTheScriptWholeWritesTheSettingsAndMinimises) {
    const std::string runner = InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    std::filesystem::create_directories(m_work + "my dir");
    Start();
    for (const std::string name : {"my dir/lex \"q\".spt", "-lex.spt"}) {
        testsupport::WriteAll(m_work + name, "[INFORMATION]\r\n");
        std::filesystem::remove(m_record);
        // The previous pass minimised the window; it is shown again before typing.
        Frame()->showNormal();
        Type(1003, m_work + "stimuli/");
        Type(1005, m_work + "responses/");
        Type(1009, "S07");
        Type(1016, "3");
        Type(1007, "Ann");
        Type(1006, "Lee");
        Type(1008, "right-handed");
        Type(1010, name);
        // Joystick (1024) on, keyboard (1025) off and overwriting (1034) on; the settings read
        // back 1, 0 and 1.
        Control<QCheckBox>(1024)->setChecked(true);
        Control<QCheckBox>(1025)->setChecked(false);
        Control<QCheckBox>(1034)->setChecked(true);
        Click(1021);
        EXPECT_TRUE(m_prompt.Boxes().empty()) << m_prompt.Texts().front();
        EXPECT_EQ(WaitForRecord(m_record), (std::vector<std::string>{runner, m_work + name})) << name;
        EXPECT_TRUE(uitest::WaitFor([&] { return Frame()->isMinimized(); })) << name;
    }
    PackageConfig settings;
    EXPECT_EQ(settings.GetDirStimuli(), m_work + "stimuli/");
    EXPECT_EQ(settings.GetDirResponse(), m_work + "responses/");
    EXPECT_EQ(settings.GetSubjectCode(), "S07");
    EXPECT_EQ(settings.GetSubjectGroup(), "3");
    EXPECT_EQ(settings.GetFirstName(), "Ann");
    EXPECT_EQ(settings.GetLastName(), "Lee");
    EXPECT_EQ(settings.GetSubjectInfo(), "right-handed");
    EXPECT_EQ(settings.GetJoystick(), 1);
    EXPECT_EQ(settings.GetKeyboard(), 0);
    EXPECT_EQ(settings.GetAuthoriseResponseOverwriting(), 1);
    // A start saves nothing.
    EXPECT_TRUE(Doc()->GetPathName().empty());
}

// No recorder is installed, so the start fails with the runner's full path in the program folder,
// and the window stays visible and not minimised.
TEST_F(SConfigProgramTest, MissingRunnerIsNamedAndTheWindowStays) {
    testsupport::WriteAll(m_work + "scripts/lex.spt", "[INFORMATION]\r\n");
    Start();
    Type(1003, m_work + "stimuli/");
    Type(1005, m_work + "responses/");
    Type(1009, "S01");
    Type(1016, "1");
    Type(1010, m_work + "scripts/lex.spt");
    Click(1021);
    ASSERT_EQ(m_prompt.Boxes().size(), 1u);
    EXPECT_EQ(m_prompt.Boxes()[0].text, Text("IDS_CANNOT_FIND_EXPERIMENT_APPLICATION") + " : " +
                                            m_sandbox->ProgramFolder() + "SZandrelExperiment");
    EXPECT_EQ(m_prompt.Boxes()[0].caption, Text("IDS_EXPERIMENT_CANNOT_START"));
    EXPECT_FALSE(Frame()->isMinimized());
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(SConfigProgramTest, FolderButtonsOpenExistingFoldersOnly) {
    Start();
    std::vector<std::vector<std::string>> opened;
    // The launcher is replaced by one that only records its arguments and reports success, so no
    // folder is really opened.
    platform::Launcher previous = platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int*) {
        opened.push_back(argv);
        return true;
    });
    testsupport::WriteAll(m_work + "file.txt", "x");
    struct Case {
        int button;
        int edit;
        std::string folder;
        const char* key;  // nullptr: opened
    };
    // 1036 opens the stimuli folder and 1037 the response folder; a missing folder, a plain file
    // and "--help" must each give a warning and never reach the launcher.
    const Case cases[] = {
        {1036, 1003, m_work + "stimuli", nullptr},
        {1037, 1005, m_work + "responses", nullptr},
        {1036, 1003, m_work + "none", "IDS_NONAVAILABLE_DIRSTIMULI"},
        {1037, 1005, m_work + "file.txt", "IDS_NONAVAILABLE_DIRRESPONSE"},
        {1037, 1005, "--help", "IDS_NONAVAILABLE_DIRRESPONSE"},
    };
    for (const Case& c : cases) {
        opened.clear();
        m_prompt.Clear();
        Type(c.edit, c.folder);
        Click(c.button);
        if (!c.key) {
            // An existing folder is passed to xdg-open as typed, with no slash added.
            EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"xdg-open", c.folder}})) << c.folder;
            EXPECT_TRUE(m_prompt.Boxes().empty());
            continue;
        }
        EXPECT_TRUE(opened.empty()) << c.folder;
        ASSERT_EQ(m_prompt.Boxes().size(), 1u) << c.folder;
        // rfind with position 0 checks that the text starts with this prefix; the error number
        // that follows is not compared.
        EXPECT_EQ(m_prompt.Boxes()[0].text.rfind(Text(c.key) + ": " + c.folder + ".\n Erreur n\xC2\xB0:", 0), 0u)
            << m_prompt.Boxes()[0].text;
        EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Warning);
    }
    platform::SetLauncherForTests(previous);
}

// The browse button (1004) fills the response folder field (1005) with the folder chosen; an empty
// answer, as given on Cancel, leaves the field as it was.
TEST_F(SConfigProgramTest, BrowsingForAFolderKeepsTheOldOneOnCancel) {
    Start();
    Type(1003, m_work + "stimuli/");
    std::string answer;
    // The chooser returns whatever the test last put in answer, in place of showing a dialog.
    DirBrowseDlg::Chooser previous = DirBrowseDlg::SetChooserForTests(
        [&](QWidget*, const QString&, const QString&) { return QString::fromStdString(answer); });
    answer = m_work + "responses";
    Click(1004);
    EXPECT_EQ(Control<QLineEdit>(1005)->text().toStdString(), m_work + "responses");
    answer = "";
    Click(1004);
    EXPECT_EQ(Control<QLineEdit>(1005)->text().toStdString(), m_work + "responses");
    DirBrowseDlg::SetChooserForTests(previous);
}

// The question before changes are lost is a box with its own event loop:
// whatever its answer, the window's end ends the program.
TEST_F(SConfigProgramTest, ClosingAModifiedDocumentEndsTheProgramWhateverTheAnswer) {
    const std::string path = Scg("lab.scg", "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n");
    // A fresh application on the same file for each answer; the spy counts the application's ended
    // signal, which must fire once whichever answer is given.
    for (int answer : {platform::IDYES, platform::IDNO}) {
        SCOPED_TRACE(answer);
        Start({path});
        AddSubject("B2", "1", "Ann", "Lee", "");
        ASSERT_TRUE(Doc()->IsModified());
        QSignalSpy ended(m_app.get(), &SConfigApp::ended);
        m_prompt.AnswerLikeABox();
        m_prompt.Answer(answer);
        Trigger(CMainFrame::ID_APP_EXIT);
        EXPECT_TRUE(uitest::WaitFor([&] { return ended.count() == 1; }));
        EXPECT_FALSE(Frame()->isVisible());
        m_prompt.AnswerLikeABox(false);
        // The application is destroyed so that the next pass can start a new one.
        m_app.reset();
    }
}

// The choosers open where the lab's file is, else in the home folder, never
// in the folder the program happened to be started from.
TEST_F(SConfigProgramTest, ChoosersOpenInTheFolderOfTheDocumentElseAtHome) {
    const std::string path = Scg("lab.scg", "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n");
    // The work folder without its trailing slash, as the choosers are expected to receive it.
    const std::string folder = m_work.substr(0, m_work.size() - 1);
    // Started from "/", so a chooser opening in the current folder would show "/" and fail the
    // check.
    std::filesystem::current_path("/");
    QString start;
    // Records the start folder it was given and cancels.
    DirBrowseDlg::Chooser previous = DirBrowseDlg::SetChooserForTests([&](QWidget*, const QString&, const QString& s) {
        start = s;
        return QString();
    });
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {{{path}, folder}, {{}, QDir::homePath().toStdString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Start(c.args);
        // The stimuli (1002) and response (1004) folder browse buttons.
        for (int button : {1002, 1004}) {
            start.clear();
            Click(button);
            EXPECT_EQ(start.toStdString(), c.expected) << button;
        }
        for (int command : {CMainFrame::ID_FILE_SAVE_AS, CMainFrame::ID_FILE_OPEN}) {
            Trigger(command);
            ASSERT_FALSE(m_chooser.Requests().empty());
            // StartFolder takes the folder the chooser was asked to open in from the recorded
            // request.
            EXPECT_EQ(StartFolder(m_chooser.Requests().back()), c.expected) << command;
        }
        Click(1011);  // the script: none named yet
        EXPECT_EQ(StartFolder(m_chooser.Requests().back()), c.expected);
        m_app.reset();
    }
    DirBrowseDlg::SetChooserForTests(previous);
}

// The subjects' list opens with every column in view, each as wide as its
// heading.
TEST_F(SConfigProgramTest, TheWindowOpensWithTheSubjectsColumnsInView) {
    Start();
    // Waits until the window is on screen, so the header's sizes have been laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    auto* list = Control<QTreeWidget>(1015);
    QHeaderView* header = list->header();
    for (int column = 0; column < header->count(); ++column)
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    const int last = header->count() - 1;
    // The last column's right edge lies within the viewport, so every column is in view without
    // scrolling.
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), list->viewport()->width());
}

// A second copy started with another file must end with 0, raise the minimised first copy exactly
// once, and leave it holding its own file and rows.
TEST_F(SConfigProgramTest, SecondCopyRaisesTheFirstAndEndsWithoutOpeningItsFile) {
    const std::string path = Scg("lab.scg", "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n");
    const std::string other = Scg("other.scg", "[SUBJECTS]\r\nSUBJECT1=[Z9][1][][][]\r\n");
    Start({path});
    Frame()->showMinimized();
    int exitCode = -1;
    // The built program runs as a real process and the test waits for it to end.
    ASSERT_TRUE(platform::RunProgramAndWait({BuildFolder() + "SQuilConfig", other}, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(uitest::WaitFor([&] { return m_app->GetRaiseCount() == 1; }));
    EXPECT_EQ(m_app->GetRaiseCount(), 1);
    EXPECT_FALSE(Frame()->isMinimized());
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(View()->GetSubjectRow(0).code, "A1");
}

// A wrong command line ends the second copy with 2 before its one-copy test:
// the running copy is not raised by it, only by the right one after it.
TEST_F(SConfigProgramTest, SecondCopyWithAWrongCommandLineEndsWithTwoAndLeavesTheFirstAlone) {
    const std::string path = Scg("lab.scg", "[SUBJECTS]\r\nSUBJECT1=[A1][1][][][]\r\n");
    Start({path});
    int exitCode = -1;
    // The wrong command line ends the second copy with 2; the plain copy run after it ends with 0.
    ASSERT_TRUE(platform::RunProgramAndWait({BuildFolder() + "SQuilConfig", "--bogus"}, &exitCode));
    EXPECT_EQ(exitCode, 2);
    ASSERT_TRUE(platform::RunProgramAndWait({BuildFolder() + "SQuilConfig"}, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(uitest::WaitFor([&] { return m_app->GetRaiseCount() >= 1; }));
    // Pending events are handled before counting, so a second raise, had the wrong command line
    // also raised the window, would be counted.
    uitest::Flush();
    EXPECT_EQ(m_app->GetRaiseCount(), 1);
    EXPECT_EQ(Doc()->GetPathName(), path);
}

// Selects the second subject and second script of an opened file, starts a run, checks what the
// runner and the settings received, then shows the run's log in the text viewer named by the
// environment.
TEST_F(SConfigProgramTest, EndToEndASubjectAndAScriptOfTheFileStartARunAndTheLogIsShown) {
    const std::string runner = InstallRecorder(m_sandbox->ProgramFolder(), "SZandrelExperiment");
    // The text viewer is a recorder too, so what it is given lands in the same record file.
    const std::string viewer = InstallRecorder(m_sandbox->ProgramFolder(), "viewer");
    ::setenv("ZANDREL_TEXT_VIEWER", viewer.c_str(), 1);
    testsupport::WriteAll(m_work + "scripts/lexical.spt", "[INFORMATION]\r\n");
    testsupport::WriteAll(m_work + "scripts/memory.spt", "[INFORMATION]\r\n");
    const std::string path = Scg("lab.scg",
                                 "[SUBJECTS]\r\n"
                                 "SUBJECT1=[S01][1][Ann][Lee][first]\r\n"
                                 "SUBJECT2=[S02][2][Bob][Ray][second]\r\n"
                                 "[SCRIPTS]\r\n"
                                 "Script1=" +
                                     m_work +
                                     "scripts/lexical.spt\r\n"
                                     "DirStimuli1=" +
                                     m_work +
                                     "stimuli/\r\n"
                                     "DirResponse1=" +
                                     m_work +
                                     "responses/\r\n"
                                     "Script2=" +
                                     m_work +
                                     "scripts/memory.spt\r\n"
                                     "DirStimuli2=" +
                                     m_work +
                                     "stimuli/\r\n"
                                     "DirResponse2=" +
                                     m_work + "responses/\r\n");
    Start({path});
    // After opening, the script field shows the first script of the file.
    EXPECT_EQ(Control<QLineEdit>(1010)->text().toStdString(), m_work + "scripts/lexical.spt");
    ClickRow(1015, 1);
    EXPECT_EQ(Control<QLineEdit>(1009)->text(), QStringLiteral("S02"));
    ClickRow(1018, 1);
    EXPECT_EQ(Control<QLineEdit>(1010)->text().toStdString(), m_work + "scripts/memory.spt");
    Click(1021);
    EXPECT_TRUE(m_prompt.Boxes().empty()) << m_prompt.Texts().front();
    // The runner gets the selected script, not the one shown first.
    EXPECT_EQ(WaitForRecord(m_record), (std::vector<std::string>{runner, m_work + "scripts/memory.spt"}));
    PackageConfig settings;
    EXPECT_EQ(settings.GetSubjectCode(), "S02");
    EXPECT_EQ(settings.GetSubjectGroup(), "2");
    EXPECT_EQ(settings.GetFirstName(), "Bob");
    EXPECT_EQ(settings.GetSubjectInfo(), "second");

    // Removed so that the viewer's record is not confused with the runner's.
    std::filesystem::remove(m_record);
    Frame()->showNormal();
    // 1030 shows the log; only the file's name is checked, since the folder it lies in depends on
    // the temp folder set in SetUp.
    Click(1030);
    const std::vector<std::string> shown = WaitForRecord(m_record);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], viewer);
    EXPECT_EQ(std::filesystem::path(shown[1]).filename(), "ZandrelExperiment.log");
}

// A new row goes before the first selected row; Delete removes only the first selected row; a
// header click sorts ascending, ignoring case, however often it is clicked; and the save writes
// the rows in the order shown.
TEST_F(SConfigProgramTest, RowsAreInsertedBeforeTheSelectionDeletedFromItAndSortedAscending) {
    const std::string path =
        Scg("lab.scg",
            "[SUBJECTS]\r\nSUBJECT1=[b2][1][][][]\r\nSUBJECT2=[A1][2][][][]\r\nSUBJECT3=[c3][3][][][]\r\n"
            "[SCRIPTS]\r\nScript1=/lab/b.spt\r\nScript2=/lab/a.spt\r\n");
    Start({path});
    // A new script goes before the first selected row.
    ClickRow(1018, 1);
    AddScript("/lab/new.spt", "/s/", "/r/");
    ASSERT_EQ(View()->GetScriptRowCount(), 3);
    // Row 1 was selected, so the new script takes index 1 and "/lab/a.spt" moves to index 2.
    EXPECT_EQ(View()->GetScriptRow(1).path, "/lab/new.spt");
    EXPECT_EQ(View()->GetScriptRow(2).path, "/lab/a.spt");
    // Delete removes the first selected row only.
    auto* subjects = Control<QTreeWidget>(1015);
    subjects->topLevelItem(0)->setSelected(true);
    subjects->topLevelItem(2)->setSelected(true);
    // With rows 0 and 2 selected, only row 0 ("b2") is removed, so "A1" comes first.
    Click(1023);
    ASSERT_EQ(View()->GetSubjectRowCount(), 2);
    EXPECT_EQ(View()->GetSubjectRow(0).code, "A1");
    // A header click sorts ascending, without regard to case, every time.
    Trigger(CMainFrame::ID_FILE_SAVE);
    AddSubject("a0", "9", "", "", "");
    for (int click = 0; click < 2; ++click) {
        QHeaderView* header = subjects->header();
        // Clicks near the left edge of the first column's header, which holds the code.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        ASSERT_EQ(View()->GetSubjectRowCount(), 3);
        // Ignoring case, "a0" sorts before "A1"; a case-sensitive sort would put "A1" first, since
        // "A" comes before "a".
        EXPECT_EQ(View()->GetSubjectRow(0).code, "a0");
        EXPECT_EQ(View()->GetSubjectRow(1).code, "A1");
        EXPECT_EQ(View()->GetSubjectRow(2).code, "c3");
    }
    // The save writes the rows in the order shown.
    Trigger(CMainFrame::ID_FILE_SAVE);
    // The three subjects are numbered in the sorted order shown.
    EXPECT_NE(testsupport::ReadAll(path).find(
                  "SUBJECT1=[a0][9][][][]\r\nSUBJECT2=[A1][2][][][]\r\nSUBJECT3=[c3][3][][][]\r\n"),
              std::string::npos);
}

// The form prints as it shows: the preview holds its one page.
TEST_F(SConfigProgramTest, ThePrintPreviewHoldsTheFormOnOnePage) {
    // The preview dialog is answered from inside the print preview command: the preview is laid
    // out, its pages counted, and the dialog rejected so that nothing is printed.
    Start();
    AddSubject("S01", "2", "first", "last", "note");
    int pages = -1;
    uitest::ModalAnswer answer([&](QWidget* dialog) {
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            preview->updatePreview();
            pages = preview->pageCount();
        }
        static_cast<QDialog*>(dialog)->reject();
    });
    uitest::Command(Frame(), ViewPrinting::ID_FILE_PRINT_PREVIEW)->trigger();
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(Frame()->isVisible());
}

// Edit as text is disabled until the document has a file, refuses with a message while there are
// unsaved changes, and after a save passes the file to the viewer; the script edit button (1033)
// passes an existing script and names a missing one in a message without launching anything.
TEST_F(SConfigProgramTest, EditAsTextAndTheScriptEditorOpenOnlyWhatCanBeRead) {
    std::vector<std::vector<std::string>> started;
    // Records each launch instead of starting a program, so the expected viewer calls can be
    // compared.
    platform::Launcher previous = platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int*) {
        started.push_back(argv);
        return true;
    });
    ::setenv("ZANDREL_TEXT_VIEWER", "viewer", 1);
    Start();
    QAction* editAsText = uitest::Command(Frame(), SConfigMainFrm::ID_EDIT_AS_TEXT);
    ASSERT_NE(editAsText, nullptr);
    EXPECT_FALSE(editAsText->isEnabled());  // never saved
    AddSubject("S01", "1", "", "", "");
    const std::string path = m_work + "lab.scg";
    m_chooser.Answer(path);
    Trigger(CMainFrame::ID_FILE_SAVE_AS);
    EXPECT_TRUE(editAsText->isEnabled());
    AddSubject("S02", "1", "", "", "");
    editAsText->trigger();
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], Text("IDS_SHOULD_SAVE_CONFIG_FIRST"));
    EXPECT_TRUE(started.empty());
    Trigger(CMainFrame::ID_FILE_SAVE);
    editAsText->trigger();
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"viewer", path}}));

    // The script's editor: a readable file only.
    started.clear();
    m_prompt.Clear();
    testsupport::WriteAll(m_work + "scripts/lex.spt", "[INFORMATION]\r\n");
    Type(1010, m_work + "scripts/lex.spt");
    Click(1033);
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"viewer", m_work + "scripts/lex.spt"}}));
    Type(1010, m_work + "scripts/gone.spt");
    Click(1033);
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0], Text("IDS_CANNOT_EDIT_SCRIPT_FILE") + " : " + m_work + "scripts/gone.spt");
    // Still one launch: the missing script started nothing.
    EXPECT_EQ(started.size(), 1u);
    platform::SetLauncherForTests(previous);
}

// After an open the fields show the settings' subject, not a row; only a click fills them; an
// empty code is added as typed; Replace with an empty replacement only finds; and New empties the
// document but keeps the overwriting check box.
TEST_F(SConfigProgramTest, NewKeepsTheOverwritingChoiceAndOnlyAClickShowsASubject) {
    const std::string path = Scg("lab.scg",
                                 "[SUBJECTS]\r\nSUBJECT1=[A1][1][Ann][Lee][x]\r\nSUBJECT2=[B2][2][Bob][Ray][y]\r\n"
                                 "[SCRIPTS]\r\nScript1=/lab/a.spt\r\n");
    Start({path});
    // The fields show the settings' subject after an Open, not a row.
    EXPECT_EQ(Control<QLineEdit>(1009)->text(), QStringLiteral("XX"));
    ClickRow(1015, 0);
    EXPECT_EQ(Control<QLineEdit>(1009)->text(), QStringLiteral("A1"));
    // Moving the selection with the keyboard leaves the fields alone.
    auto* subjects = Control<QTreeWidget>(1015);
    subjects->setFocus();
    // The selection moves to row 1, but the fields keep showing row 0's code.
    QTest::keyClick(subjects, Qt::Key_Down);
    EXPECT_TRUE(subjects->topLevelItem(1)->isSelected());
    EXPECT_EQ(Control<QLineEdit>(1009)->text(), QStringLiteral("A1"));
    // An empty code is added as it stands.
    Type(1009, "");
    Click(1022);
    ASSERT_EQ(View()->GetSubjectRowCount(), 3);
    EXPECT_EQ(View()->GetSubjectRow(2).code, "");
    EXPECT_TRUE(Doc()->IsModified());

    // Replace with an empty replacement finds without changing anything.
    Trigger(CMainFrame::ID_FILE_SAVE);
    Trigger(SConfigMainFrm::ID_EDIT_REPLACE);
    FindReplaceDlg* box = View()->GetFindReplaceDialog();
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(uitest::Control<QLineEdit>(box, 1152), QStringLiteral("a.spt"));
    QTest::mouseClick(uitest::Control<QWidget>(box, FindReplaceDlg::REPLACE_ALL), Qt::LeftButton);
    EXPECT_EQ(View()->GetScriptRow(0).path, "/lab/a.spt");
    // The match "/lab/a.spt" is found at row 0 and left unchanged.
    EXPECT_EQ(View()->GetFindIndex(), 0);
    EXPECT_FALSE(Doc()->IsModified());
    box->close();
    // Closing the dialog clears the view's pointer to it.
    EXPECT_EQ(View()->GetFindReplaceDialog(), nullptr);

    // The overwriting permission is the user's choice for the session.
    Control<QCheckBox>(1034)->setChecked(true);
    // New clears both lists and the file name, but the overwriting choice stays as the user set
    // it.
    Trigger(CMainFrame::ID_FILE_NEW);
    EXPECT_TRUE(Control<QCheckBox>(1034)->isChecked());
    EXPECT_EQ(View()->GetSubjectRowCount(), 0);
    EXPECT_EQ(View()->GetScriptRowCount(), 0);
    EXPECT_TRUE(Doc()->GetPathName().empty());
}

}  // namespace
