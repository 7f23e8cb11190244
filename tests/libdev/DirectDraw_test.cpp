#include "DirectDraw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

// GCC says that the address sanitizer is on with a macro, clang with a
// feature test.
#if defined(__SANITIZE_ADDRESS__)
#define DIRECTDRAW_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIRECTDRAW_TEST_LEAK_CHECK 1
#endif
#endif
#if defined(DIRECTDRAW_TEST_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

#include "SdlHost.h"
#include "SdlTestEnv.h"
#include "TestSupport.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGreen = 0x00FF00;

struct Frame {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

// Bounding box of the pixels that differ from the background.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool any() const { return maxX >= 0; }
};

Ink InkOf(const Frame& frame, std::uint32_t background, int top = 0, int bottom = -1) {
    Ink ink;
    if (bottom < 0) bottom = frame.height;
    for (int y = std::max(0, top); y < std::min(bottom, frame.height); ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y) != background) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

// SDL's 0xRRGGBB of a colour word 0x00BBGGRR.
std::uint32_t Rgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

class Page : public ::testing::Test {
protected:
    void SetUp() override {
        SdlHost& host = SdlHost::Instance();
        ASSERT_TRUE(host.VideoReady());
        host.SetFrameCapture(true);
        m_window = host.CreateWindow(0, 0, kWidth, kHeight);
        ASSERT_NE(m_window, 0u);
        ASSERT_EQ(m_draw.Create(m_window, false, kWidth, kHeight), S_OK);
        ASSERT_EQ(m_draw.GetPageWidth(), kWidth);
        ASSERT_EQ(m_draw.GetPageHeight(), kHeight);
    }
    void TearDown() override {
        m_draw.ReleaseAll();
        SdlHost::Instance().DestroyWindow(m_window);
    }
    Frame Presented() {
        Frame frame;
        EXPECT_EQ(m_draw.Flip(), S_OK);
        EXPECT_TRUE(SdlHost::Instance().GetPresentedFrame(m_window, &frame.pixels, &frame.width, &frame.height));
        EXPECT_EQ(frame.width, kWidth);
        EXPECT_EQ(frame.height, kHeight);
        return frame;
    }
    DevWindow m_window = 0;
    DirectDraw m_draw;
};

TEST(DirectDrawLayout, PositionTable) {
    struct Case {
        unsigned alignment;
        int lineWidth, lines, i;
        int x, y;
    } cases[] = {
        // left and top: x 10, first line at y 10, the next one line lower
        {1 | 16, 100, 2, 0, 10, 10},
        {1 | 16, 100, 2, 1, 10, 50},
        // right and bottom: lines end 20 from the right; the block ends 10 above the bottom
        {2 | 32, 100, 2, 0, 520, 390},
        {2 | 32, 100, 2, 1, 520, 430},
        // horizontal centre without a vertical bit: the block starts at the top edge
        {4, 100, 3, 0, 270, 0},
        {4, 101, 3, 2, 269, 80},
        // centred both ways (the default style)
        {4 | 64, 100, 2, 0, 270, 200},
        {4 | 64, 100, 2, 1, 270, 240},
        // left and vertical centre (the view's first style)
        {1 | 64, 100, 1, 0, 10, 220},
        // no bit at all
        {0, 100, 1, 0, 0, 0},
        // left wins over right, top over bottom
        {1 | 2 | 16 | 32, 100, 1, 0, 10, 10},
        // wider than the page, centred: cut on both sides
        {4 | 64, 1000, 1, 0, -180, 220},
        // taller than the page: 20 lines of 40 = 800 pixels
        {4 | 64, 100, 20, 0, 270, -160},
        {2 | 32, 700, 20, 0, -80, -330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.alignment) + " line " + std::to_string(c.i));
        int x = -999, y = -999;
        DirectDraw::LinePosition(c.alignment, kWidth, kHeight, c.lineWidth, 40, c.lines, c.i, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(Page, FontHeightIsTheCellHeight) {
    for (int height : {12, 20, 33, 40, 72}) {
        m_draw.SetTextStyle(1 | 16, kBlack, kWhite, "Arial", height);
        int w = 0, h = 0;
        ASSERT_TRUE(m_draw.MeasureText("Hg", &w, &h)) << height;
        EXPECT_EQ(h, height);
        EXPECT_GT(w, 0);
    }
}

TEST_F(Page, LinesLandWhereTheLayoutPutsThem) {
    const unsigned alignments[] = {1 | 16, 2 | 32, 4, 4 | 64, 1 | 64, 2 | 16};
    for (unsigned alignment : alignments) {
        SCOPED_TRACE(alignment);
        m_draw.SetTextStyle(alignment, kBlack, kWhite, "Arial", 40);
        ASSERT_TRUE(m_draw.DrawText("HHH", true));
        ASSERT_TRUE(m_draw.DrawText("HHH", false));
        Frame frame = Presented();
        int w = 0, h = 0;
        ASSERT_TRUE(m_draw.MeasureText("HHH", &w, &h));
        for (int i = 0; i < 2; ++i) {
            int x = 0, y = 0;
            DirectDraw::LinePosition(alignment, kWidth, kHeight, w, h, 2, i, &x, &y);
            // The ink of each line lies inside its cell, close to its left edge.
            Ink ink = InkOf(frame, 0, y, y + h);
            ASSERT_TRUE(ink.any());
            EXPECT_GE(ink.minX, x);
            EXPECT_LE(ink.minX, x + 6);
            EXPECT_LT(ink.maxX, x + w);
            EXPECT_GT(ink.maxX, x + w - 8);
            EXPECT_GE(ink.minY, y);
            EXPECT_LT(ink.maxY, y + h);
        }
        // Two identical lines: their ink is exactly one cell apart.
        int x0, y0, x1, y1;
        DirectDraw::LinePosition(alignment, kWidth, kHeight, w, h, 2, 0, &x0, &y0);
        DirectDraw::LinePosition(alignment, kWidth, kHeight, w, h, 2, 1, &x1, &y1);
        EXPECT_EQ(InkOf(frame, 0, y1, y1 + h).minY - InkOf(frame, 0, y0, y0 + h).minY, 40);
        // Nothing outside the block.
        EXPECT_FALSE(InkOf(frame, 0, 0, y0).any());
        EXPECT_FALSE(InkOf(frame, 0, y1 + h).any());
    }
}

TEST_F(Page, OversizeTextIsCutOnBothSides) {
    m_draw.SetTextStyle(4 | 64, kBlack, kWhite, "Arial", 40);
    ASSERT_TRUE(m_draw.DrawText(std::string(60, 'H').c_str(), true));
    Frame frame = Presented();
    Ink ink = InkOf(frame, 0);
    EXPECT_LE(ink.minX, 2);
    EXPECT_GE(ink.maxX, kWidth - 3);

    // Where the ink of "H" lies inside its cell, from one line at the top (y 10).
    m_draw.SetTextStyle(4 | 16, kBlack, kWhite, "Arial", 40);
    ASSERT_TRUE(m_draw.DrawText("H", true));
    Ink cell = InkOf(Presented(), 0);
    ASSERT_TRUE(cell.any());
    int inkTop = cell.minY - 10, inkBottom = cell.maxY - 10;

    // A block of 20 lines of 40 pixels on a page of 480 starts at -160: lines
    // 4 to 15 show, from y 0 to 480, and the rest is cut above and below.
    m_draw.SetTextStyle(4 | 64, kBlack, kWhite, "Arial", 40);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(m_draw.DrawText("H", i == 0));
    frame = Presented();
    ink = InkOf(frame, 0);
    EXPECT_EQ(ink.minY, inkTop);
    EXPECT_EQ(ink.maxY, 440 + inkBottom);
    for (int line = 4; line < 16; ++line) EXPECT_TRUE(InkOf(frame, 0, line * 40 - 160, line * 40 - 120).any()) << line;
}

// A picture whose pixels tell their own column: red = x % 256, green = x / 256.
std::string WriteColumnBitmap(const testsupport::TempDir& dir, const char* name, int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 3;
            p[0] = static_cast<Uint8>(x % 256);
            p[1] = static_cast<Uint8>(x / 256);
            p[2] = 77;
        }
    std::string path = dir.file(name);
    EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
}

std::uint32_t ColumnPixel(int x) { return static_cast<std::uint32_t>(x % 256) << 16 | (x / 256) << 8 | 77; }

TEST_F(Page, PicturesAreCentredAtTheTop) {
    testsupport::TempDir dir;
    struct Case {
        int width, height;
    } cases[] = {{800, 100}, {200, 50}, {640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::string path = WriteColumnBitmap(dir, "picture.bmp", c.width, c.height);
        ASSERT_EQ(m_draw.FillBackground(kGreen), S_OK);
        ASSERT_TRUE(m_draw.DrawBitmapFile(path.c_str(), 0, 0));
        Frame frame = Presented();
        int left = (kWidth - c.width) / 2;
        for (int x = 0; x < kWidth; x += 7) {
            int column = x - left;
            bool inside = column >= 0 && column < c.width;
            EXPECT_EQ(frame.at(x, 0), inside ? ColumnPixel(column) : Rgb(kGreen)) << x;
            EXPECT_EQ(frame.at(x, c.height - 1), inside ? ColumnPixel(column) : Rgb(kGreen)) << x;
            if (c.height < kHeight) {
                EXPECT_EQ(frame.at(x, c.height), Rgb(kGreen)) << x;
            }
        }
    }
    // Scaled when a size is given: 100 columns drawn into 200, centred.
    std::string small = WriteColumnBitmap(dir, "small.bmp", 100, 10);
    ASSERT_EQ(m_draw.FillBackground(kGreen), S_OK);
    ASSERT_TRUE(m_draw.DrawBitmapFile(small.c_str(), 200, 20));
    Frame scaled = Presented();
    EXPECT_EQ(scaled.at(219, 0), Rgb(kGreen));
    EXPECT_EQ(scaled.at(220, 0), ColumnPixel(0));
    EXPECT_EQ(scaled.at(419, 19), ColumnPixel(99));
    EXPECT_EQ(scaled.at(420, 0), Rgb(kGreen));
    EXPECT_EQ(scaled.at(300, 20), Rgb(kGreen));

    EXPECT_FALSE(m_draw.DrawBitmapFile(dir.file("missing.bmp").c_str(), 0, 0));
    testsupport::WriteAll(dir.file("text.bmp"), "not a picture");
    EXPECT_FALSE(m_draw.DrawBitmapFile(dir.file("text.bmp").c_str(), 0, 0));
}

TEST_F(Page, TextPageCoversAPicture) {
    testsupport::TempDir dir;
    std::string path = WriteColumnBitmap(dir, "picture.bmp", 300, 300);
    ASSERT_EQ(m_draw.FillBackground(kGreen), S_OK);
    ASSERT_TRUE(m_draw.DrawBitmapFile(path.c_str(), 0, 0));
    const COLORREF blue = 0xFF0000;
    m_draw.SetTextStyle(1 | 32, blue, kWhite, "Arial", 20);
    ASSERT_TRUE(m_draw.DrawText("covering", false));
    Frame frame = Presented();
    // Every pixel is the text background or text: nothing of the picture or the fill.
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) {
            std::uint32_t p = frame.at(x, y);
            bool text = (p & 0xFF) == 0xFF && ((p >> 8) & 0xFF) == ((p >> 16) & 0xFF);  // blue to white
            ASSERT_TRUE(p == Rgb(blue) || text) << x << "," << y << " " << std::hex << p;
        }
    // The fill empties the lines: the next line starts a page of its own.
    ASSERT_EQ(m_draw.Clear(), S_OK);
    ASSERT_TRUE(m_draw.DrawText("one", false));
    int w, h, x, y;
    ASSERT_TRUE(m_draw.MeasureText("one", &w, &h));
    DirectDraw::LinePosition(1 | 32, kWidth, kHeight, w, h, 1, 0, &x, &y);
    frame = Presented();
    EXPECT_TRUE(InkOf(frame, Rgb(blue), y, y + h).any());
    EXPECT_FALSE(InkOf(frame, Rgb(blue), 0, y).any());
}

TEST_F(Page, TextBytesAreDecodedForDisplay) {
    m_draw.SetTextStyle(4 | 64, kBlack, kWhite, "Arial", 30);
    ASSERT_TRUE(m_draw.DrawText("caf\xC3\xA9 \xE2\x82\xAC", true));  // UTF-8
    Frame utf8 = Presented();
    ASSERT_TRUE(m_draw.DrawText("caf\xE9 \x80", true));  // Windows-1252
    Frame cp1252 = Presented();
    EXPECT_EQ(utf8.pixels, cp1252.pixels);
    ASSERT_TRUE(m_draw.DrawText("cafe E", true));
    Frame plain = Presented();
    EXPECT_NE(plain.pixels, utf8.pixels);
}

TEST_F(Page, AThreadThatDrawsLeavesNothingOfSdlBehindWhenItEnds) {
    // The engine draws on threads of its own; SDL keeps an error text per
    // thread (a picture load sets it even when it succeeds), which it frees
    // only on threads it started. The leak checker is the judge here.
    testsupport::TempDir dir;
    const std::string path = WriteColumnBitmap(dir, "picture.bmp", 20, 10);
    std::thread worker([&] {
        EXPECT_TRUE(DirectDraw::CanReadBitmapFile(path.c_str()));
        EXPECT_TRUE(m_draw.DrawBitmapFile(path.c_str(), 0, 0));
        EXPECT_FALSE(m_draw.DrawBitmapFile(dir.file("missing.bmp").c_str(), 0, 0));
        m_draw.SetTextStyle(4 | 64, kBlack, kWhite, "Arial", 20);
        EXPECT_TRUE(m_draw.DrawText("text", true));
    });
    worker.join();
#if defined(DIRECTDRAW_TEST_LEAK_CHECK)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(DirectDraw, EveryDrawingCallFailsCleanlyWithoutSurfaces) {
    testsupport::TempDir dir;
    std::string bitmap = WriteColumnBitmap(dir, "picture.bmp", 10, 10);
    auto check = [&](DirectDraw& draw) {
        draw.SetTextStyle(4 | 64, kBlack, kWhite, "Arial", 20);
        EXPECT_LT(draw.FillBackground(kGreen), 0);
        EXPECT_LT(draw.Clear(), 0);
        EXPECT_FALSE(draw.DrawText("text", true));
        EXPECT_FALSE(draw.DrawBitmapFile(bitmap.c_str(), 0, 0));
        EXPECT_EQ(draw.Flip(), CO_E_NOTINITIALIZED);
    };
    DirectDraw never;
    check(never);

    DirectDraw noWindow;
    EXPECT_EQ(noWindow.Create(0, false, 100, 100), DDERR_NOHWND);
    check(noWindow);

    SdlHost& host = SdlHost::Instance();
    DevWindow window = host.CreateWindow(0, 0, 100, 100);
    ASSERT_NE(window, 0u);
    host.SetDisplayDepthForTest(8);
    DirectDraw palette;
    EXPECT_EQ(palette.Create(window, false, 100, 100), DDERR_INVALIDMODE);
    host.SetDisplayDepthForTest(0);
    check(palette);

    // Released after a good start: failing again.
    DirectDraw released;
    ASSERT_EQ(released.Create(window, false, 100, 100), S_OK);
    released.ReleaseAll();
    check(released);
    host.DestroyWindow(window);
}

TEST(DirectDraw, ErrorTexts) {
    DirectDraw draw;
    EXPECT_STREQ(draw.GetErrorText(DDERR_STILLREFERENCED), "DDraw object is still referenced!");
    std::string mode = draw.GetErrorText(DDERR_INVALIDMODE);
    EXPECT_NE(mode, DEV_UNKNOWN_ERROR_TEXT);
    EXPECT_STRNE(draw.GetErrorText(CO_E_NOTINITIALIZED), DEV_UNKNOWN_ERROR_TEXT);
    // An unknown code never repeats the previous text.
    EXPECT_STREQ(draw.GetErrorText(DevResult(0x88761234)), "An undetermined error occurred.");
}

}  // namespace
