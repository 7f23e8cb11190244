/*
 * Checks the process-wide set of user toolbar images: a bitmap strip read from the working folder
 * when a main frame is built, cut into cells, offered by the customise dialog for user toolbars
 * and kept as a command's chosen image. The fixture clears the shared set before and after each
 * test, and InFolder points the relative file name at the test's temporary folder. Hand-built
 * bitmap headers check that broken, cut, oversized or non-bitmap files give no images and show no
 * box.
 */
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
    // The previous folder is read before the change, so the destructor returns to it even when a
    // failed assertion leaves the scope early.
    explicit InFolder(const fs::path& folder) : m_before(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(m_before); }

private:
    fs::path m_before;
};

class UserImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        frametest::Sandbox();
        // The set is shared by the whole process and loaded once, so images left by an earlier
        // test would otherwise be counted here.
        UserImages::Process().Clear();
    }
    void TearDown() override { UserImages::Process().Clear(); }
    std::string Program() const {
        // Each test gets its own program name. Two frames of one test share it, which is how the
        // chosen image comes back to the second frame in the toolbar test.
        return std::string("ImagesTest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    testsupport::TempDir m_dir;
};

std::string Fixture(const char* name) {
    return testsupport::ReadAll((testsupport::FixturesDir() / "librc" / name).string());
}

// A valid strip of two cells, padded with trailing bytes to the size asked.
std::string PaddedBitmap(std::size_t size) {
    // 32 pixels wide and 15 high makes two cells of 16 x 15.
    QImage strip(32, 15, QImage::Format_RGB888);
    strip.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(strip.save(&buffer, "BMP"));
    std::string file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Padding only ever grows the file. A size below the encoded bitmap's own size returns it
    // unpadded.
    if (file.size() < size) file.resize(size, '\0');
    return file;
}

// The same yellow strip as PaddedBitmap, so only the file format keeps it from loading.
std::string Png() {
    QImage strip(32, 15, QImage::Format_RGB888);
    strip.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(strip.save(&buffer, "PNG"));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Looks for a visible message box among the top-level widgets, in case a box reached the screen
// without going through the recording prompt.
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
        // pixel() returns ARGB with an opaque alpha byte, so the mask compares the colour alone.
        EXPECT_EQ(cell.pixel(0, 0) & 0xFFFFFF, 0u) << i;
        EXPECT_EQ(cell.pixel(8, 8) & 0xFFFFFF, colours[i] & 0xFFFFFF) << i;
    }
    // An index past the last cell gives a null pixmap rather than failing.
    EXPECT_TRUE(images.Image(3).isNull());
    // Loaded once: a later frame keeps them though the file went away.
    fs::remove(m_dir.file("UserImages.bmp"));
    // The file is gone, yet the count stays 3: nothing is read again until Clear.
    CMainFrame second(Program(), "Test");
    EXPECT_EQ(UserImages::Process().Count(), 3);
    EXPECT_TRUE(prompt.Boxes().empty());
}

// The customise dialog's images for a toolbar made in it (the dialog's
// target then).
int OfferedForANewUserToolbar(CMainFrame& frame) {
    // The dialog opens on the main toolbar, which is offered no images, so a user toolbar is made
    // and picked in the target combo by its id before counting.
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
        // Row 0 is the command's own image, so row 3 is the third strip cell, index 2, whose
        // centre is blue.
        ASSERT_EQ(offered->count(), 4);  // the command's own image first
        offered->setCurrentRow(3);
        QTest::mouseClick(dialog->findChild<QPushButton*>("add"), Qt::LeftButton);
        QToolBar* mine = frame.GetToolbars()->UserToolbars().at(0);
        EXPECT_EQ(frame.GetToolbars()->Buttons(mine), std::vector<int>{CMainFrame::ID_FILE_SAVE});
        EXPECT_EQ(frame.GetToolbars()->CommandImage(CMainFrame::ID_FILE_SAVE), 2);
        EXPECT_EQ(CentreOf(frame.GetCommand(CMainFrame::ID_FILE_SAVE)->icon()), 0x0000FFu);
        // Closing, then leaving the block, ends this frame before the set is cleared and a new
        // frame is built.
        frame.close();
    }
    // Clearing makes the next frame read the strip again, so the blue icon there depends on both
    // the reloaded file and the choice that came back.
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
        // The file is removed before each case, so the missing case really has no file and no case
        // sees bytes from the one before.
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

// A bitmap written byte by byte: the 14-byte file header and the 40-byte
// information header, then what follows them as given.
struct Dib {
    int32_t width = 32;
    int32_t height = 15;
    uint16_t bits = 24;
    uint32_t compression = 0;  // 0 none, 1 RLE8
    uint32_t imageSize = 0;
    uint32_t colours = 0;
    std::string palette;
    std::string pixels;
    // The file header's total size; -1: the true one.
    int64_t declaredSize = -1;
};

// Little-endian: 0x0136 is written as 0x36, then 0x01.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string Bytes(const Dib& dib) {
    // 14 bytes of file header plus 40 of information header, then the palette. The two-colour
    // palette of 8 bytes puts the pixels at 62.
    const uint32_t offset = 54 + static_cast<uint32_t>(dib.palette.size());
    const uint32_t total = offset + static_cast<uint32_t>(dib.pixels.size());
    std::string out = "BM";
    // The file-size field, either the true total or a chosen value such as 0 or 5000, to test
    // files whose header disagrees with their length.
    Put32(out, dib.declaredSize < 0 ? total : static_cast<uint32_t>(dib.declaredSize));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(dib.width));
    Put32(out, static_cast<uint32_t>(dib.height));
    Put16(out, 1);
    Put16(out, dib.bits);
    Put32(out, dib.compression);
    Put32(out, dib.imageSize);
    // Resolution fields, the same in every case.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, dib.colours);
    Put32(out, 0);
    return out + dib.palette + dib.pixels;
}

// Rows of 24-bit pixels, each padded to whole 32-bit words.
std::string Rows24(int width, int height, char fill) {
    // Rows are rounded up to 4 bytes: width 5 gives 15 bytes, padded to 16. Width 32 gives 96, so
    // 15 rows take 1440 bytes.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    return std::string(row * static_cast<std::size_t>(height), fill);
}

// An RLE8 strip of one colour: a run per row, an end of line, the end.
std::string Rle8Rows(int width, int height) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        // Each run is a count byte then colour index 1, so the width must be at most 255. Each row
        // ends with 00 00, and 00 01 ends the bitmap.
        out += static_cast<char>(width);
        out += '\x01';
        out += std::string("\x00\x00", 2);
    }
    out += std::string("\x00\x01", 2);
    return out;
}

std::string TwoColours() {
    // Two 4-byte entries, stored blue, green, red, then a reserved byte.
    std::string palette(8, '\0');
    palette[4] = '\xFF';  // colour 1: blue
    return palette;
}

// A strip of width x height at bits per pixel over the pixels given, the
// file header giving its true size (or declaredSize when not -1).
std::string Strip(int32_t width, int32_t height, uint16_t bits, const std::string& pixels, int64_t declaredSize = -1) {
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bits = bits;
    dib.pixels = pixels;
    dib.declaredSize = declaredSize;
    return Bytes(dib);
}

std::string Rle8(int32_t width, int32_t height, const std::string& palette, const std::string& pixels) {
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bits = 8;
    dib.compression = 1;
    // The compressed length and the palette's entry count, here 8 / 4 = 2.
    dib.imageSize = static_cast<uint32_t>(pixels.size());
    dib.colours = static_cast<uint32_t>(palette.size() / 4);
    dib.palette = palette;
    dib.pixels = pixels;
    return Bytes(dib);
}

TEST_F(UserImagesTest, TheHeaderIsReadFirstAndAStripTheFileCannotHoldIsRefused) {
    // A 48-pixel row takes 144 bytes with no padding, so the file is 54 + 2160 bytes and three
    // cells wide.
    const std::string whole = Strip(48, 15, 24, Rows24(48, 15, '\x40'));
    std::string startsPastTheEnd = Strip(32, 15, 24, Rows24(32, 15, '\x40'));
    // Bytes 10 and 11 are the low half of the pixel offset. Setting them to 0xFF puts the offset
    // at 65535 or more, far past the 1494-byte file.
    startsPastTheEnd[10] = '\xFF';
    startsPastTheEnd[11] = '\xFF';
    struct Case {
        const char* what;
        std::string bytes;
        int images;
    } cases[] = {
        {"a whole strip of three cells", whole, 3},
        {"a whole RLE8 strip of two cells", Rle8(32, 15, TwoColours(), Rle8Rows(32, 15)), 2},
        {"the same strip cut after 200 bytes", whole.substr(0, 200), 0},
        {"cut, its header giving no size", Strip(48, 15, 24, Rows24(48, 15, '\x40'), 0).substr(0, 200), 0},
        {"67 bytes that claim 8192 x 4096 at 32 bits", Strip(8192, 4096, 32, std::string(13, '\x7F')), 0},
        {"64 bytes of RLE8 that claim 8192 x 4096",
         Rle8(8192, 4096, "", std::string("\x00\x01", 2) + std::string(8, '\0')), 0},
        {"a file shorter than its header says", Strip(32, 15, 24, Rows24(32, 15, '\x40'), 5000), 0},
        {"pixels said to start past the end", startsPastTheEnd, 0},
    };
    // 67 bytes is 54 of headers plus 13 of pixels. 64 bytes is 54 plus the ten RLE8 bytes. These
    // checks show the huge sizes are only claimed.
    ASSERT_EQ(cases[4].bytes.size(), 67u);
    ASSERT_EQ(cases[5].bytes.size(), 64u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteAll(m_dir.file("UserImages.bmp"), c.bytes);
        // A set of its own, loaded directly: Load reports true exactly when cells were found, and
        // no frame is involved.
        UserImages images;
        EXPECT_EQ(images.Load(QString::fromStdString(m_dir.file("UserImages.bmp"))), c.images != 0);
        EXPECT_EQ(images.Count(), c.images);
    }
}

}  // namespace
