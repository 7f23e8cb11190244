#pragma once
// The subject's screen on SDL: one borderless window over the screen above
// the runner's strip, drawn only through its DirectDraw page. The engine's thread
// makes, uses and deletes it; what the subject sees changes only at Flip.
#include "DirectDraw.h"
#include "DisplayFormat.h"
#include "StimulusScreen.h"

class LibResourceString;

class ZandrelView : public StimulusScreen {
public:
    // width 0 means the screen width, height 0 the screen height; the window
    // covers (x, y, x + width, y + height).
    ZandrelView(int width, int height, int x, int y);
    ~ZandrelView() override;
    ZandrelView(const ZandrelView&) = delete;
    ZandrelView& operator=(const ZandrelView&) = delete;

    // Opens the window and prepares its page (OnInitDialog). False only when
    // no window can be made; a page that cannot start is reported in an error
    // box and leaves every later drawing call failing.
    bool Create();
    bool OnInitDialog();

    // The text style of a display format; its size is the cell height in pixels.
    void SetDisplayFormat(const DISPLAY_FORMAT* format) override;
    // Clears and shows the page, then draws the lines of a text file (or, when
    // it cannot be opened, the "press a key" prompt of the language file) and
    // shows them. The result is that of the last Flip.
    bool ShowTextFile(const char* path) override;
    // Draws a text whose line breaks are written as the two characters
    // backslash and n; the first piece with newPage, the others after it.
    bool DrawTextLines(const char* text, bool newPage) override;
    // Paints the whole page in the colour without showing it.
    bool Fill(COLORREF colour) override;
    bool FillAndFlip(COLORREF colour) override;
    bool ClearAndFlip() override;
    bool Flip() override;
    bool DrawBitmapFile(const char* path) override;
    // True when DrawBitmapFile could read the file; needs no window (the
    // verification pass checks the pictures with it).
    static bool CanReadBitmapFile(const char* path);
    // Size of the screen the view goes on, in pixels; false when unknown.
    static bool ScreenSize(int* width, int* height);
    // The window of the page, for the sound and input devices.
    DevWindow GetDisplayWindow() const override { return m_display.GetWindow(); }
    DirectDraw& GetDisplay() { return m_display; }
    // The instant the last shown page went to the display.
    std::chrono::steady_clock::time_point GetLastPresent() const override { return m_display.GetLastPresent(); }
    bool PresentsWaitForSync() const override;
    int RefreshRate() const override;

private:
    DirectDraw m_display;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    DevWindow m_window = 0;
    LibResourceString* m_strings = nullptr;
};
