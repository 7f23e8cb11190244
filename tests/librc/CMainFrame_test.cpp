/*
 * Tests for the main frame. They cover the application look kept in the settings and checked in
 * the menu, and window size when bars are hidden or shown. They also cover the recent-file list
 * and how it survives a restart and bad entries, F6 moving between panes, the close prompt for a
 * modified document, the caption and Ctrl+S, and the help menu. Each test uses a settings key
 * named after itself, so values one test stores are not read by another. NullDocument succeeds at
 * every open, new and save and only counts saves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "CMainFrame.h"
#include "DocumentBase.h"
#include "FrameTestEnv.h"
#include "RecordingFakes.h"
#include "SettingsStore.h"
#include "TestSupport.h"

namespace {

// A document whose new, open and save always succeed. Saves are counted so a test can see how many
// a command caused.
class NullDocument : public DocumentBase {
public:
    int saves = 0;

protected:
    bool OnNewDocument() override { return true; }
    bool OnOpenDocument(const std::string&) override { return true; }
    bool SaveDocument(const std::string&) override {
        ++saves;
        return true;
    }
};

class CMainFrameTest : public ::testing::Test {
protected:
    void SetUp() override { frametest::Sandbox(); }
    // Each test its own program key.
    std::string Program() const {
        // For example, FrameTest_TheLookIsKeptForTheNextStart, taken from the running test's name.
        return std::string("FrameTest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
};

// Collects which of these command ids have a checked action. Ids with no action are skipped, so an
// empty result means nothing is checked.
std::vector<int> CheckedLooks(const CMainFrame& frame) {
    std::vector<int> checked;
    for (int id : {205, 206, 207, 208, 209, 210, 215, 216, 217, 218}) {
        QAction* a = uitest::Command(&frame, id);
        if (a && a->isChecked()) checked.push_back(id);
    }
    return checked;
}

TEST_F(CMainFrameTest, TheLookIsKeptForTheNextStart) {
    struct Case {
        unsigned look;
        std::vector<int> checked;
    } cases[] = {
        {208, {208}},
        {216, {216}},
        {205, {205}},
        // No item for these: the Office 2007 look in its current style.
        {212, {}},
        {219, {}},
        {4000, {}},
    };
    // Each look is chosen in a frame destroyed at the end of the block, then read back from the
    // store and by a new frame. A value with no menu item, such as 4000, is kept but checks
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        {
            CMainFrame frame(Program(), "Test");
            frame.OnApplicationLook(c.look);
        }
        EXPECT_EQ(CMainFrame::ReadStoredLook(Program()), c.look);
        CMainFrame next(Program(), "Test");
        EXPECT_EQ(next.GetApplicationLook(), c.look);
        EXPECT_EQ(CheckedLooks(next), c.checked);
    }
}

// With nothing stored, the look is 210. A value written under the Workspace key is used at the
// next start. Triggering 209 both checks it and stores it.
TEST_F(CMainFrameTest, AStoredLookFromTheSettingsIsUsedAndTheDefaultIs210) {
    CMainFrame fresh(Program(), "Test");
    EXPECT_EQ(fresh.GetApplicationLook(), 210u);
    EXPECT_EQ(CheckedLooks(fresh), std::vector<int>{210});
    platform::SettingsStore::SetDword(platform::Hive::User, "Software\\ORVIKdev\\" + Program() + "\\Workspace",
                                      "ApplicationLook", 212);
    CMainFrame stored(Program(), "Test");
    EXPECT_EQ(stored.GetApplicationLook(), 212u);
    EXPECT_TRUE(CheckedLooks(stored).empty());
    // Choosing a look from the menu checks it.
    uitest::Command(&stored, 209)->trigger();
    EXPECT_EQ(CheckedLooks(stored), std::vector<int>{209});
    EXPECT_EQ(CMainFrame::ReadStoredLook(Program()), 209u);
}

// Hiding the status bar shrinks the window by the bar's height without moving it, so the view
// keeps its size. Showing the bar restores the size. The toolbar, hidden directly rather than by
// command, behaves the same way.
TEST_F(CMainFrameTest, HidingABarKeepsTheClientAreaAndTheWindowInPlace) {
    CMainFrame frame(Program(), "Test");
    frame.SetView(new QWidget);
    frame.move(40, 30);
    frame.resize(500, 400);
    frame.show();
    uitest::Flush();
    const QSize before = frame.size();
    const QPoint at = frame.pos();
    const int statusHeight = frame.statusBar()->sizeHint().height();
    ASSERT_GT(statusHeight, 0);

    uitest::Command(&frame, CMainFrame::ID_VIEW_STATUS_BAR)->trigger();
    uitest::Flush();
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_EQ(frame.size(), QSize(before.width(), before.height() - statusHeight));
    EXPECT_EQ(frame.pos(), at);

    uitest::Command(&frame, CMainFrame::ID_VIEW_STATUS_BAR)->trigger();
    uitest::Flush();
    EXPECT_EQ(frame.size(), before);

    const int toolHeight = frame.GetToolBar()->sizeHint().height();
    frame.GetToolBar()->hide();
    uitest::Flush();
    EXPECT_EQ(frame.size(), QSize(before.width(), before.height() - toolHeight));
    frame.GetToolBar()->show();
    uitest::Flush();
    EXPECT_EQ(frame.size(), before);
}

// A maximised window keeps its size when a bar is hidden.
TEST_F(CMainFrameTest, AMaximisedWindowKeepsItsSizeWhenABarChanges) {
    CMainFrame frame(Program(), "Test");
    frame.SetView(new QWidget);
    frame.showMaximized();
    uitest::Flush();
    const QSize before = frame.size();
    uitest::Command(&frame, CMainFrame::ID_VIEW_STATUS_BAR)->trigger();
    uitest::Flush();
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_EQ(frame.size(), before);
}

// Six files are opened and then file3 again, leaving four entries, newest first. File3 moved to
// the front rather than appearing twice, and files 0 and 1 dropped off. MRU_FILE1 + n is entry n +
// 1: the second entry opens file5 and moves it up. Choosing the deleted file4 leaves the document
// on file5, removes the entry and hides the fourth item.
TEST_F(CMainFrameTest, RecentFilesAreKeptNewestFirstAndReachTheNextStart) {
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(dir.file("file" + std::to_string(i) + ".txt"));
        testsupport::WriteAll(paths.back(), "x");
    }
    {
        CMainFrame frame(Program(), "Test");
        NullDocument doc;
        frame.SetDocument(&doc);
        for (const std::string& p : paths) ASSERT_TRUE(doc.OpenDocumentFile(p));
        ASSERT_TRUE(doc.OpenDocumentFile(paths[3]));  // moves up, no duplicate
        EXPECT_EQ(frame.GetRecentFiles().GetPaths(),
                  (std::vector<std::string>{paths[3], paths[5], paths[4], paths[2]}));
        QAction* first = uitest::Command(&frame, CMainFrame::ID_FILE_MRU_FILE1);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->text().endsWith("file3.txt"));
    }
    CMainFrame next(Program(), "Test");
    NullDocument doc;
    next.SetDocument(&doc);
    EXPECT_EQ(next.GetRecentFiles().GetPaths().size(), 4u);
    // Choosing an entry opens it; an entry whose file went away leaves the list.
    ASSERT_EQ(next.GetRecentFiles().GetPaths(), (std::vector<std::string>{paths[3], paths[5], paths[4], paths[2]}));
    uitest::Command(&next, CMainFrame::ID_FILE_MRU_FILE1 + 1)->trigger();
    ASSERT_EQ(next.GetRecentFiles().GetPaths(), (std::vector<std::string>{paths[5], paths[3], paths[4], paths[2]}));
    EXPECT_EQ(doc.GetPathName(), paths[5]);
    std::filesystem::remove(paths[4]);
    uitest::RecordingPrompt prompt;
    uitest::Command(&next, CMainFrame::ID_FILE_MRU_FILE1 + 2)->trigger();
    EXPECT_EQ(doc.GetPathName(), paths[5]);
    EXPECT_EQ(next.GetRecentFiles().GetPaths(), (std::vector<std::string>{paths[5], paths[3], paths[2]}));
    EXPECT_FALSE(uitest::Command(&next, CMainFrame::ID_FILE_MRU_FILE1 + 3)->isVisible());
}

// Opened by a relative name in one folder, chosen from the list in another:
// the entry still names the first file, and a file stands once whatever name
// it was opened by.
TEST_F(CMainFrameTest, RecentFilesNameTheSameFileFromAnyFolder) {
    // In x, five different names for lab.scg all produce one entry, its normalised absolute path.
    // Back restores the working folder when the test ends, even after a failed assertion.
    testsupport::TempDir dir;
    for (const char* folder : {"x", "y", "x/sub"}) std::filesystem::create_directories(dir.file(folder));
    testsupport::WriteAll(dir.file("x/lab.scg"), "x");
    testsupport::WriteAll(dir.file("y/lab.scg"), "y");
    const std::string lab = (std::filesystem::path(dir.file("x")) / "lab.scg").lexically_normal().string();
    struct Back {
        std::filesystem::path folder = std::filesystem::current_path();
        ~Back() { std::filesystem::current_path(folder); }
    } back;
    {
        std::filesystem::current_path(dir.file("x"));
        CMainFrame frame(Program(), "Test");
        NullDocument doc;
        frame.SetDocument(&doc);
        for (const char* name : {"lab.scg", "./lab.scg", "sub/../lab.scg", "sub//..//lab.scg"})
            ASSERT_TRUE(doc.OpenDocumentFile(name)) << name;
        ASSERT_TRUE(doc.OpenDocumentFile(lab));
        EXPECT_EQ(frame.GetRecentFiles().GetPaths(), std::vector<std::string>{lab});
    }
    // An entry an older start left relative names no file for sure: it goes.
    platform::SettingsStore::SetString(platform::Hive::User, "Software\\ORVIKdev\\" + Program() + "\\Recent File List",
                                       "File2", "lab.scg");
    // In y, a relative lab.scg would name the other file. The stored relative File2 is dropped,
    // and the first entry still opens x's file.
    std::filesystem::current_path(dir.file("y"));
    {
        CMainFrame next(Program(), "Test");
        NullDocument doc;
        next.SetDocument(&doc);
        EXPECT_EQ(next.GetRecentFiles().GetPaths(), std::vector<std::string>{lab});
        uitest::Command(&next, CMainFrame::ID_FILE_MRU_FILE1)->trigger();
        EXPECT_EQ(doc.GetPathName(), lab);
    }
}

// A stored entry holding a NUL would open the file its text names up to the
// NUL, not the one it shows: it is dropped, the others stay.
TEST_F(CMainFrameTest, ARecentEntryHoldingANulIsDropped) {
    testsupport::TempDir dir;
    const std::string lab = dir.file("lab.scg");
    testsupport::WriteAll(lab, "x");
    const std::string key = "Software\\ORVIKdev\\" + Program() + "\\Recent File List";
    // The five-byte constructor keeps the NUL inside the stored value. That entry is dropped when
    // the list loads, and File2 stays.
    ASSERT_TRUE(platform::SettingsStore::SetString(platform::Hive::User, key, "File1", lab + std::string("\0.bak", 5)));
    ASSERT_TRUE(platform::SettingsStore::SetString(platform::Hive::User, key, "File2", lab));
    CMainFrame frame(Program(), "Test");
    NullDocument doc;
    frame.SetDocument(&doc);
    EXPECT_EQ(frame.GetRecentFiles().GetPaths(), std::vector<std::string>{lab});
    // Nor does a new entry take one.
    frame.GetRecentFiles().Add(lab + std::string("\0x", 2));
    EXPECT_EQ(frame.GetRecentFiles().GetPaths(), std::vector<std::string>{lab});
}

// F6 and Shift+F6 take the focus from pane to pane (the view, then each
// docking window), back to where it was in each.
TEST_F(CMainFrameTest, F6AndShiftF6MoveTheFocusFromPaneToPane) {
    // The view holds two edits and a dock holds a third. After F6 goes to the dock, the next F6
    // returns to the second edit, not the first, because each pane keeps its own focus.
    CMainFrame frame(Program(), "Test");
    auto* view = new QWidget;
    auto* first = new QLineEdit(view);
    auto* second = new QLineEdit(view);
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(first);
    layout->addWidget(second);
    frame.SetView(view);
    auto* dock = new QDockWidget("Dock", &frame);
    auto* docked = new QLineEdit(dock);
    dock->setWidget(docked);
    frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    second->setFocus();
    ASSERT_TRUE(second->hasFocus());
    const struct {
        Qt::KeyboardModifiers modifiers;
        QWidget* focus;
    } steps[] = {
        {Qt::NoModifier, docked},     // next pane
        {Qt::NoModifier, second},     // round to the view, where the focus was
        {Qt::ShiftModifier, docked},  // previous pane
        {Qt::ShiftModifier, second},
    };
    // Each key goes to whatever widget has the focus after the last step.
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, step.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), step.focus);
    }
    // A pane shown no more is passed over.
    dock->hide();
    // With the dock hidden, the view is the only pane, so F6 stays on the second edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

// Exit with a modified document asks once, in a box captioned with the program title and naming
// the file. Cancel keeps the window and saves nothing. No closes without saving, and Yes saves
// once, then closes.
TEST_F(CMainFrameTest, ClosingAModifiedDocumentAsksAndCancelKeepsTheWindow) {
    struct Case {
        int answer;
        bool closes;
        int saves;
    } cases[] = {{platform::IDCANCEL, false, 0}, {platform::IDNO, true, 0}, {platform::IDYES, true, 1}};
    testsupport::TempDir dir;
    const std::string path = dir.file("doc.txt");
    testsupport::WriteAll(path, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CMainFrame frame(Program(), "Test");
        NullDocument doc;
        frame.SetDocument(&doc);
        ASSERT_TRUE(doc.OpenDocumentFile(path));
        frame.show();
        doc.SetModifiedFlag();
        uitest::RecordingPrompt prompt({c.answer});
        uitest::Command(&frame, CMainFrame::ID_APP_EXIT)->trigger();
        uitest::Flush();
        EXPECT_EQ(frame.isVisible(), !c.closes);
        EXPECT_EQ(doc.saves, c.saves);
        ASSERT_EQ(prompt.Boxes().size(), 1u);
        EXPECT_EQ(prompt.Boxes()[0].caption, "Test");
        EXPECT_NE(prompt.Boxes()[0].text.find("doc.txt"), std::string::npos);
    }
}

// The caption is the file name, a dash and the program title. Ctrl+S on the active frame saves
// once and clears the modified flag.
TEST_F(CMainFrameTest, TheCaptionNamesTheDocumentAndCtrlSSaves) {
    testsupport::TempDir dir;
    const std::string path = dir.file("named.txt");
    testsupport::WriteAll(path, "x");
    CMainFrame frame(Program(), "Prog");
    NullDocument doc;
    frame.SetDocument(&doc);
    frame.SetView(new QWidget);
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_EQ(frame.windowTitle(), "named.txt - Prog");
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    doc.SetModifiedFlag();
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(doc.saves, 1);
    EXPECT_FALSE(doc.IsModified());
}

// AddManualCommand returns the action it registers under the id and puts it first in the help
// menu, ahead of About. F1 pressed in the focused view edit runs the callback once.
TEST_F(CMainFrameTest, TheManualStandsBeforeAboutAndF1OpensItWhereverTheFocusIs) {
    CMainFrame frame(Program(), "Prog");
    auto* view = new QLineEdit;
    frame.SetView(view);
    int opened = 0;
    QAction* manual = frame.AddManualCommand(32772, [&opened] { ++opened; });
    EXPECT_EQ(uitest::Command(&frame, 32772), manual);
    const QList<QAction*> help = frame.GetHelpMenu()->actions();
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(help[0], manual);
    EXPECT_EQ(help[1], frame.GetCommand(CMainFrame::ID_APP_ABOUT));
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F1);
    EXPECT_EQ(opened, 1);
}

}  // namespace
