/*
 * Draws the subject's screen: the constructor fixes the window rectangle, Create makes the window
 * through SdlHost and then prepares its DirectDraw page, and every later drawing call goes to that
 * page until Flip shows it.
 */
#include "ZandrelView.h"

#include <fstream>
#include <string>

#include "LibResourceString.h"
#include "Prompt.h"
#include "SdlHost.h"

ZandrelView::ZandrelView(int width, int height, int x, int y) : m_strings(LibResourceString::GetInstance()) {
    int screenWidth = 0, screenHeight = 0;
    // The screen is asked only when a side is zero; with a 1920 by 1080 screen, width 0, height
    // 600 at (10, 0) give right 1930 and bottom 600.
    if (width == 0 || height == 0) SdlHost::Instance().ScreenSize(&screenWidth, &screenHeight);
    if (width == 0) width = screenWidth;
    if (height == 0) height = screenHeight;
    m_left = x;
    m_top = y;
    m_right = x + width;
    m_bottom = y + height;
}

bool ZandrelView::CanReadBitmapFile(const char* path) { return DirectDraw::CanReadBitmapFile(path); }

bool ZandrelView::ScreenSize(int* width, int* height) { return SdlHost::Instance().ScreenSize(width, height); }

bool ZandrelView::PresentsWaitForSync() const { return SdlHost::Instance().DriverSync(GetDisplayWindow()); }

int ZandrelView::RefreshRate() const { return SdlHost::Instance().RefreshRate(GetDisplayWindow()); }

ZandrelView::~ZandrelView() {
    // The page's resources are released before the window they were created on goes.
    m_display.ReleaseAll();
    if (m_window) SdlHost::Instance().DestroyWindow(m_window);
}

bool ZandrelView::Create() {
    m_window = SdlHost::Instance().CreateWindow(m_left, m_top, m_right - m_left, m_bottom - m_top);
    if (!m_window) return false;
    // OnInitDialog returns true even when the page failed, so Create reports only the window.
    return OnInitDialog();
}

bool ZandrelView::OnInitDialog() {
    HRESULT result = m_display.Create(m_window, false, m_right - m_left, m_bottom - m_top);
    if (result != S_OK) {
        // The failure is shown in a box and the page stays unprepared.
        platform::GetPrompt().Show("", m_display.GetErrorText(result), platform::PromptButtons::Ok,
                                   platform::PromptIcon::Error);
    } else {
        m_display.SetTextStyle(DD_ALIGN_LEFT | DD_ALIGN_VCENTER, 0x000000, 0x00FFFF, "Arial", 20);
        m_display.Clear();
    }
    return true;
}

void ZandrelView::SetDisplayFormat(const DISPLAY_FORMAT* format) {
    if (!format) return;
    m_display.SetTextStyle(static_cast<unsigned>(format->position), format->bkColor, format->txtColor,
                           format->font.c_str(), format->size);
}

bool ZandrelView::ShowTextFile(const char* path) {
    // Stops before reading the file when the page cannot be cleared or shown.
    if (!ClearAndFlip()) return false;
    std::ifstream file;
    if (path) file.open(path, std::ios::binary);
    if (file.is_open()) {
        std::string line;
        while (std::getline(file, line)) {
            // Drops the carriage return left by files with CRLF line ends.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            DrawTextLines(line.c_str(), false);
        }
    } else {
        // Without language strings the prompt is empty.
        std::string prompt = m_strings ? m_strings->GetString("IDS_PRESS_A_KEY_TO_START") : "";
        DrawTextLines(prompt.c_str(), false);
    }
    return Flip();
}

bool ZandrelView::DrawTextLines(const char* text, bool newPage) {
    std::string rest = text ? text : "";
    bool first = true;
    for (;;) {
        // Looks for the two characters backslash and n: "a\\nb" draws "a" with newPage, then "b"
        // without, and erase skips both characters.
        std::size_t cut = rest.find("\\n");
        std::string piece = rest.substr(0, cut);
        if (!m_display.DrawText(piece.c_str(), first ? newPage : false)) return false;
        first = false;
        if (cut == std::string::npos) return true;
        rest.erase(0, cut + 2);
    }
}

bool ZandrelView::Fill(COLORREF colour) { return m_display.FillBackground(colour) == S_OK; }

bool ZandrelView::FillAndFlip(COLORREF colour) {
    if (m_display.FillBackground(colour) != S_OK) return false;
    return Flip();
}

bool ZandrelView::ClearAndFlip() {
    // Flips even when the clear failed; true only when both succeeded.
    bool cleared = m_display.Clear() == S_OK;
    bool flipped = Flip();
    return cleared && flipped;
}

bool ZandrelView::Flip() { return m_display.Flip() == S_OK; }

bool ZandrelView::DrawBitmapFile(const char* path) { return m_display.DrawBitmapFile(path, 0, 0); }
