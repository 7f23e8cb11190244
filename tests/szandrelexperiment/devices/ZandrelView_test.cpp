/*
 * Tests that a ZandrelView opens a window and draws its pages as expected, judged by reading back
 * the presented frame through SdlHost's frame capture. The View fixture turns capture on before
 * each test and sets the test display depth back to 0 after it, so the 8-bit depth one test forces
 * does not reach the views of later tests. InkRows scans the captured frame and returns the rows
 * that hold anything but the background, and the tests compare the first and last of these with
 * the band the text should fill. The fixture's RecordingPrompt is read through Count and Boxes to
 * check which message boxes a test produced.
 */
#include "ZandrelView.h"

#include <gtest/gtest.h>

#include "../libdev/SdlTestEnv.h"
#include "RecordingPrompt.h"
#include "SdlHost.h"
#include "TestSupport.h"

namespace {

constexpr std::uint32_t kYellow = 0xFFFF00;  // as SDL reads it: 0xRRGGBB

class View : public ::testing::Test {
protected:
    void SetUp() override { SdlHost::Instance().SetFrameCapture(true); }
    void TearDown() override { SdlHost::Instance().SetDisplayDepthForTest(0); }
    // Rows of the presented frame that hold anything but the background.
    static std::vector<int> InkRows(ZandrelView& view, std::uint32_t background, bool* sawColour = nullptr,
                                    std::uint32_t colour = 0) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(SdlHost::Instance().GetPresentedFrame(view.GetDisplayWindow(), &pixels, &w, &h));
        std::vector<int> rows;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The top byte is masked off so that only the colour is compared, and the index is
                // widened to size_t before the multiply.
                std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
                if (sawColour && p == colour) *sawColour = true;
                // Since y only grows, a row is appended once, on its first non-background pixel,
                // which keeps the list sorted and free of duplicates.
                if (p != background && (rows.empty() || rows.back() != y)) rows.push_back(y);
            }
        return rows;
    }
    testsupport::RecordingPrompt m_prompt;
};

TEST_F(View, OpensWithAYellowOnBlackStyleAndAClearPage) {
    ZandrelView view(640, 480, 0, 0);
    ASSERT_TRUE(view.Create());
    EXPECT_EQ(m_prompt.Count(), 0u);
    EXPECT_NE(view.GetDisplayWindow(), 0u);
    EXPECT_EQ(view.GetDisplay().GetPageWidth(), 640);
    EXPECT_EQ(view.GetDisplay().GetPageHeight(), 480);
    EXPECT_EQ(view.GetDisplay().GetAlignment(), 0x41u);
    ASSERT_TRUE(view.Flip());
    EXPECT_TRUE(InkRows(view, 0).empty());

    // Two pieces: left, centred vertically, one 20-pixel cell each.
    ASSERT_TRUE(view.DrawTextLines("one\\ntwo", true));
    ASSERT_TRUE(view.Flip());
    bool yellow = false;
    std::vector<int> rows = InkRows(view, 0, &yellow, kYellow);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(yellow);
    // Two 20-pixel cells centred on 480 fill rows 220 to 260, so the first ink row falls in 220 to
    // 239 and the last in 240 to 259.
    EXPECT_GE(rows.front(), 220);
    EXPECT_LT(rows.front(), 240);
    EXPECT_GE(rows.back(), 240);
    EXPECT_LT(rows.back(), 260);
}

TEST_F(View, ScreenSizeWhenNoneIsGiven) {
    int w = 0, h = 0;
    ASSERT_TRUE(SdlHost::Instance().ScreenSize(&w, &h));
    ZandrelView view(0, 0, 0, 0);
    ASSERT_TRUE(view.Create());
    EXPECT_EQ(view.GetDisplay().GetPageWidth(), w);
    EXPECT_EQ(view.GetDisplay().GetPageHeight(), h);
}

TEST_F(View, ATrailingBreakGivesALastEmptyLine) {
    ZandrelView view(640, 480, 0, 0);
    ASSERT_TRUE(view.Create());
    ASSERT_TRUE(view.DrawTextLines("A", true));
    ASSERT_TRUE(view.Flip());
    // The first ink row of the single line is the baseline for the next check.
    int alone = InkRows(view, 0).front();
    ASSERT_TRUE(view.DrawTextLines("A\\n", true));
    ASSERT_TRUE(view.Flip());
    // A block of two cells is centred 10 pixels higher than one.
    EXPECT_EQ(InkRows(view, 0).front(), alone - 10);
}

TEST_F(View, DisplayFormatSetsTheStyle) {
    ZandrelView view(640, 480, 0, 0);
    ASSERT_TRUE(view.Create());
    DISPLAY_FORMAT format;
    format.txtColor = 0x0000FF;  // red
    format.bkColor = 0xFF0000;   // blue
    format.font = "Arial";
    format.size = 30;
    format.position = POS_RIGHT | POS_BOTTOM;
    view.SetDisplayFormat(&format);
    ASSERT_TRUE(view.ClearAndFlip());
    // The format gives its colours in the opposite byte order to the frame's 0xRRGGBB, so the
    // format's 0xFF0000 background reads back as 0x0000FF and its 0x0000FF text reads back as
    // 0xFF0000.
    EXPECT_TRUE(InkRows(view, 0x0000FF).empty());  // all blue
    ASSERT_TRUE(view.DrawTextLines("end", true));
    ASSERT_TRUE(view.Flip());
    bool red = false;
    std::vector<int> rows = InkRows(view, 0x0000FF, &red, 0xFF0000);
    EXPECT_TRUE(red);
    ASSERT_FALSE(rows.empty());
    // Bottom alignment with a 10-pixel margin and a 30-pixel cell places the ink between row 440
    // (480 - 10 - 30) and row 469.
    EXPECT_GE(rows.front(), 480 - 10 - 30);
    EXPECT_LT(rows.back(), 480 - 10);
}

TEST_F(View, TextFiles) {
    testsupport::TempDir dir;
    ZandrelView view(640, 480, 0, 0);
    ASSERT_TRUE(view.Create());

    // A CRLF and a literal backslash-n both count as line breaks, so this file gives three lines,
    // and its trailing CRLF adds no fourth.
    testsupport::WriteAll(dir.file("two.txt"), "first\r\nsecond\\nthird\r\n");
    ASSERT_TRUE(view.ShowTextFile(dir.file("two.txt").c_str()));
    std::vector<int> rows = InkRows(view, 0);
    ASSERT_FALSE(rows.empty());
    // Three cells of 20 centred on 480: 210 to 270.
    EXPECT_GE(rows.front(), 210);
    EXPECT_LT(rows.back(), 270);
    EXPECT_GE(rows.back(), 250);

    testsupport::WriteAll(dir.file("empty.txt"), "");
    ASSERT_TRUE(view.ShowTextFile(dir.file("empty.txt").c_str()));
    EXPECT_TRUE(InkRows(view, 0).empty());

    // A file that cannot be opened: the key prompt instead, and success.
    ASSERT_TRUE(view.ShowTextFile(dir.file("missing.txt").c_str()));
    rows = InkRows(view, 0);
    ASSERT_FALSE(rows.empty());
    // The key prompt is a single 20-pixel line centred on 480, so its ink lies in rows 230 to 249.
    EXPECT_GE(rows.front(), 230);
    EXPECT_LT(rows.back(), 250);
    EXPECT_EQ(m_prompt.Count(), 0u);
}

TEST_F(View, APageThatCannotStartShowsAnErrorBoxAndFailsEveryDrawing) {
    testsupport::TempDir dir;
    SdlHost::Instance().SetDisplayDepthForTest(8);
    ZandrelView view(320, 200, 0, 0);
    ASSERT_TRUE(view.Create());  // the view opens anyway
    const std::vector<testsupport::Box> boxes = m_prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Error);
    DirectDraw reference;
    // The box's text must match DirectDraw's own text for DDERR_INVALIDMODE, the error an 8-bit
    // depth gives.
    EXPECT_EQ(boxes[0].text, reference.GetErrorText(DDERR_INVALIDMODE));

    testsupport::WriteAll(dir.file("a.txt"), "text");
    // With no page started, every drawing call returns false, even for a text file that exists.
    EXPECT_FALSE(view.FillAndFlip(0));
    EXPECT_FALSE(view.ClearAndFlip());
    EXPECT_FALSE(view.Flip());
    EXPECT_FALSE(view.DrawTextLines("a\\nb", true));
    EXPECT_FALSE(view.DrawBitmapFile(dir.file("none.bmp").c_str()));
    EXPECT_FALSE(view.ShowTextFile(dir.file("a.txt").c_str()));
}

}  // namespace
