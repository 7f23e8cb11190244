#pragma once
// The stimulus page of the runner. The experiment thread draws on an
// off-screen page (the back surface) in its own memory: fills, lines of text
// placed by the position bits of a display format, pictures from bitmap files.
// Flip hands the page to the device host, which shows it whole in the window
// and returns when it is presented, so a stimulus appears at once and whole.
//
// Text bytes are shown as UTF-8 when they are valid UTF-8, else as
// Windows-1252. Fonts are found by name through fontconfig; the font height is
// the cell height (line height) in pixels.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "DevTypes.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

// Position bits of a text block.
constexpr unsigned DD_ALIGN_LEFT = 1;
constexpr unsigned DD_ALIGN_RIGHT = 2;
constexpr unsigned DD_ALIGN_HCENTER = 4;
constexpr unsigned DD_ALIGN_TOP = 16;
constexpr unsigned DD_ALIGN_BOTTOM = 32;
constexpr unsigned DD_ALIGN_VCENTER = 64;

// Results besides the general ones.
constexpr HRESULT DDERR_INVALIDMODE = DevResult(0x88760078);
constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = DevResult(0x887600DE);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = DevResult(0x8876017C);
constexpr HRESULT DDERR_NOHWND = DevResult(0x88760239);
constexpr HRESULT DDERR_STILLREFERENCED = DevResult(0x8200000C);

class DirectDraw {
public:
    DirectDraw();
    virtual ~DirectDraw();
    DirectDraw(const DirectDraw&) = delete;
    DirectDraw& operator=(const DirectDraw&) = delete;

    // Makes the page for a window of the host: its client area gives the page
    // size (windowed; fullDisplay is not supported and is ignored). Fails with
    // DDERR_INVALIDMODE on a display of 8 bits per pixel or fewer.
    HRESULT Create(DevWindow window, bool fullDisplay, int width, int height);
    // Alignment bits (DD_ALIGN_...), colours 0x00BBGGRR, face name and cell
    // height in pixels.
    void SetTextStyle(unsigned alignment, COLORREF background, COLORREF text, const char* face, int height);
    // Paints the whole page and empties the text lines.
    HRESULT FillBackground(COLORREF colour);
    // FillBackground with the style's background colour.
    HRESULT Clear();
    // Appends a line to the text page (newPage empties it first) and redraws
    // the whole text page over everything on the page.
    bool DrawText(const char* text, bool newPage);
    // Paints a bitmap file centred at the top, at its own size when width and
    // height are 0 (else scaled to them); the rest of the page is left as it was.
    bool DrawBitmapFile(const char* path, int width, int height);
    // True when DrawBitmapFile could read the file (nothing is drawn; needs
    // no page).
    static bool CanReadBitmapFile(const char* path);
    // Shows the page; CO_E_NOTINITIALIZED before a successful Create.
    HRESULT Flip();
    // The instant the last successful Flip handed its page to the display,
    // and how many Flips succeeded.
    std::chrono::steady_clock::time_point GetLastPresent() const { return m_lastPresent; }
    HRESULT ReleaseAll();
    const char* GetErrorText(HRESULT code);
    DevWindow GetWindow() const { return m_window; }

    int GetPageWidth() const { return m_width; }
    int GetPageHeight() const { return m_height; }
    unsigned GetAlignment() const { return m_alignment; }
    // Width and cell height of a line in the current font; false without font.
    bool MeasureText(const char* text, int* width, int* height);

    // Where line i of a block of `lines` lines goes on a page. Offsets are
    // signed: a line wider, or a block taller, than the page starts before its
    // edge and is cut on both sides when centred.
    static void LinePosition(unsigned alignment, int pageWidth, int pageHeight, int lineWidth, int lineHeight,
                             int lines, int i, int* x, int* y);

private:
    bool CreateTextFont(const char* face, int height, int weight, bool italic, bool underline);
    bool DrawTextLine(const std::string& line, int x, int y, bool erase);

    DevWindow m_window = 0;
    bool m_fullDisplay = false;
    int m_width = 0;
    int m_height = 0;
    bool m_created = false;
    SDL_Surface* m_back = nullptr;
    SDL_Surface* m_memory = nullptr;
    TTF_Font* m_font = nullptr;
    unsigned m_alignment = DD_ALIGN_HCENTER | DD_ALIGN_VCENTER;
    std::string m_face = "Arial";
    int m_fontHeight = 20;
    COLORREF m_textColour = 0xFFFF;
    COLORREF m_background = 0;
    std::vector<std::string> m_lines;
    std::string m_errorText;
    std::chrono::steady_clock::time_point m_lastPresent{};
};
