#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "CMainFrame.h"
#include "FrameTestEnv.h"
#include "FrameToolbars.h"
#include "RecordingFakes.h"
#include "TestSupport.h"
#include "ToolbarCustomizeDialog.h"
#include "UserImages.h"

namespace {

namespace fs = std::filesystem;

// The images are read from the folder the program starts in.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : m_before(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(m_before); }

private:
    fs::path m_before;
};

class UserImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        frametest::Sandbox();
        UserImages::Process().Clear();
    }
    void TearDown() override { UserImages::Process().Clear(); }
    std::string Program() const {
        return std::string("ImagesTest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    testsupport::TempDir m_dir;
};

std::string Fixture(const char* name) {
    return testsupport::ReadAll((testsupport::FixturesDir() / "librc" / name).string());
}

// A valid strip of two cells, padded with trailing bytes to the size asked.
std::string PaddedBitmap(std::size_t size) {
    QImage strip(32, 15, QImage::Format_RGB888);
    strip.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(strip.save(&buffer, "BMP"));
    std::string file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (file.size() < size) file.resize(size, '\0');
    return file;
}

std::string Png() {
    QImage strip(32, 15, QImage::Format_RGB888);
    strip.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(strip.save(&buffer, "PNG"));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool AnyBoxShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
    return false;
}

TEST_F(UserImagesTest, TheFirstFrameCutsTheStripIntoCellsLeftToRight) {
    testsupport::WriteAll(m_dir.file("UserImages.bmp"), Fixture("UserImages.bmp"));
    InFolder here(m_dir.path());
    uitest::RecordingPrompt prompt;
    CMainFrame frame(Program(), "Test");
    const UserImages& images = UserImages::Process();
    ASSERT_EQ(images.Count(), 3);
    // Red, green, blue cells of 16 x 15, each with a black origin pixel.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        const QImage cell = images.Image(i).toImage();
        EXPECT_EQ(cell.size(), QSize(16, 15));
        EXPECT_EQ(cell.pixel(0, 0) & 0xFFFFFF, 0u) << i;
        EXPECT_EQ(cell.pixel(8, 8) & 0xFFFFFF, colours[i] & 0xFFFFFF) << i;
    }
    EXPECT_TRUE(images.Image(3).isNull());
    // Loaded once: a later frame keeps them though the file went away.
    fs::remove(m_dir.file("UserImages.bmp"));
    CMainFrame second(Program(), "Test");
    EXPECT_EQ(UserImages::Process().Count(), 3);
    EXPECT_TRUE(prompt.Boxes().empty());
}

// The customise dialog's images for a toolbar made in it (the dialog's
// target then).
int OfferedForANewUserToolbar(CMainFrame& frame) {
    frame.OnViewCustomize();
    ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
    // The main toolbar gets no user image.
    EXPECT_EQ(dialog->OfferedImageCount(), 0);
    QToolBar* mine = frame.GetToolbars()->CreateUserToolbar("Mes outils");
    auto* target = dialog->findChild<QComboBox*>("target");
    target->setCurrentIndex(target->findData(FrameToolbars::ToolbarId(mine)));
    return dialog->OfferedImageCount();
}

QRgb CentreOf(const QIcon& icon) { return icon.pixmap(16, 15).toImage().pixel(8, 8) & 0xFFFFFF; }

TEST_F(UserImagesTest, TheImagesAreOfferedForUserToolbarsAndTheChoiceComesBack) {
    testsupport::WriteAll(m_dir.file("UserImages.bmp"), Fixture("UserImages.bmp"));
    InFolder here(m_dir.path());
    uitest::RecordingPrompt prompt;
    {
        CMainFrame frame(Program(), "Test");
        frame.show();
        EXPECT_EQ(OfferedForANewUserToolbar(frame), 3);
        // Enregistrer goes on the user toolbar with the third image.
        ToolbarCustomizeDialog* dialog = frame.GetCustomizeDialog();
        auto* commands = dialog->findChild<QListWidget*>("commands");
        commands->setCurrentItem(commands->findItems("Enregistrer", Qt::MatchExactly).value(0));
        auto* offered = dialog->findChild<QListWidget*>("images");
        ASSERT_EQ(offered->count(), 4);  // the command's own image first
        offered->setCurrentRow(3);
        QTest::mouseClick(dialog->findChild<QPushButton*>("add"), Qt::LeftButton);
        QToolBar* mine = frame.GetToolbars()->UserToolbars().at(0);
        EXPECT_EQ(frame.GetToolbars()->Buttons(mine), std::vector<int>{CMainFrame::ID_FILE_SAVE});
        EXPECT_EQ(frame.GetToolbars()->CommandImage(CMainFrame::ID_FILE_SAVE), 2);
        EXPECT_EQ(CentreOf(frame.GetCommand(CMainFrame::ID_FILE_SAVE)->icon()), 0x0000FFu);
        frame.close();
    }
    UserImages::Process().Clear();
    CMainFrame next(Program(), "Test");
    next.show();
    EXPECT_EQ(next.GetToolbars()->CommandImage(CMainFrame::ID_FILE_SAVE), 2);
    EXPECT_EQ(CentreOf(next.GetCommand(CMainFrame::ID_FILE_SAVE)->icon()), 0x0000FFu);
    // Its own image again.
    next.GetToolbars()->SetCommandImage(CMainFrame::ID_FILE_SAVE, -1);
    EXPECT_NE(CentreOf(next.GetCommand(CMainFrame::ID_FILE_SAVE)->icon()), 0x0000FFu);
    EXPECT_TRUE(prompt.Boxes().empty());
}

TEST_F(UserImagesTest, AFileThatCannotBeUsedGivesNoImagesAndNoBox) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int images;
    } cases[] = {
        {"missing", false, "", 0},
        {"broken", true, Fixture("UserImagesBroken.bmp"), 0},
        {"too large", true, PaddedBitmap(UserImages::MAX_FILE_SIZE + 1), 0},
        {"at the limit", true, PaddedBitmap(UserImages::MAX_FILE_SIZE), 2},
        {"not a bitmap", true, Png(), 0},
        {"empty", true, "", 0},
    };
    InFolder here(m_dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserImages::Process().Clear();
        fs::remove(m_dir.file("UserImages.bmp"));
        if (c.present) testsupport::WriteAll(m_dir.file("UserImages.bmp"), c.bytes);
        uitest::RecordingPrompt prompt;
        CMainFrame frame(Program(), "Test");
        frame.show();
        EXPECT_EQ(UserImages::Process().Count(), c.images);
        EXPECT_EQ(OfferedForANewUserToolbar(frame), c.images);
        EXPECT_TRUE(prompt.Boxes().empty());
        EXPECT_FALSE(AnyBoxShown());
    }
}

}  // namespace
