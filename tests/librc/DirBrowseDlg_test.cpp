/*
 * Tests DirBrowseDlg with its folder chooser replaced through SetChooserForTests, so no real
 * dialog opens: each test installs a lambda that returns a chosen path and records what it was
 * passed. The fixture makes sure a Qt application exists before each test and hands
 * SetChooserForTests an empty function after it. The tests check that BrowseForFolder gives back
 * only existing folders, byte for byte, and passes the main window and the title to the chooser.
 */
#include "DirBrowseDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>

#include <filesystem>
#include <string>

#include "UiHarness.h"
#include "TestSupport.h"

namespace {

class DirBrowseDlgTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::EnsureApplication(); }
    void TearDown() override { DirBrowseDlg::SetChooserForTests({}); }
    testsupport::TempDir m_dir;
};

TEST_F(DirBrowseDlgTest, GivesAnExistingFolderOnlyWithItsBytes) {
    // The name holds a UTF-8 é as raw bytes; the second case checks that these bytes come back
    // unchanged after the trip through QString.
    const std::string accented = m_dir.file("r\xC3\xA9ponses");
    std::filesystem::create_directories(accented);
    testsupport::WriteAll(m_dir.file("file.txt"), "x");
    struct Case {
        QString chosen;
        std::string result;
    };
    // The cases are the temp folder itself, the accented folder, a cancelled choice (a null
    // QString), a regular file and a path that does not exist; only the first two give a non-empty
    // result.
    const Case cases[] = {
        {QString::fromStdString(m_dir.path().string()), m_dir.path().string()},
        {QString::fromUtf8(accented.c_str()), accented},
        {QString(), ""},
        {QString::fromStdString(m_dir.file("file.txt")), ""},
        {QString::fromStdString(m_dir.file("missing")), ""},
    };
    for (const Case& c : cases) {
        // The lambda captures c by reference, so it is installed again on each pass, before that
        // pass's dialog is used.
        DirBrowseDlg::SetChooserForTests([&](QWidget*, const QString&, const QString&) { return c.chosen; });
        DirBrowseDlg dlg;
        EXPECT_EQ(std::string(dlg.BrowseForFolder("")), c.result) << c.chosen.toStdString();
    }
}

TEST_F(DirBrowseDlgTest, OwnedByTheMainWindowWithTheTitleAndEmptiedByTheNextCall) {
    QMainWindow main;
    // The window is shown and activated so that it is the window the test expects the chooser to
    // get as its owner.
    main.show();
    main.activateWindow();
    QWidget* owner = nullptr;
    QString title;
    DirBrowseDlg::SetChooserForTests([&](QWidget* o, const QString& t, const QString&) {
        owner = o;
        title = t;
        return QString::fromStdString(m_dir.path().string());
    });
    DirBrowseDlg dlg;
    const char* first = dlg.BrowseForFolder("Dossier des r\xC3\xA9ponses");
    EXPECT_EQ(std::string(first), m_dir.path().string());
    EXPECT_EQ(owner, &main);
    EXPECT_EQ(title, QString::fromUtf8("Dossier des r\xC3\xA9ponses"));
    // The second call cancels on the same dlg: its empty result shows that a cancelled choice does
    // not give back the folder of the call before, and that a null title is accepted.
    DirBrowseDlg::SetChooserForTests([](QWidget*, const QString&, const QString&) { return QString(); });
    EXPECT_STREQ(dlg.BrowseForFolder(nullptr), "");
}

}  // namespace
