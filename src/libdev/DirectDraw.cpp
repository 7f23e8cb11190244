/*
 * Draws a software display page with SDL. Create sizes two ARGB surfaces to the window's client
 * area: a back page, which Flip hands to the SDL host, and a memory page that holds the text. Text
 * is drawn with one SDL_ttf font whose file fontconfig picks and whose size is tuned so that its
 * cell matches the asked height. Each DrawText call redraws every stacked line on the memory page
 * and copies that page over the back page, while bitmaps are drawn straight onto the back page. A
 * process-wide mutex guards all font state shared between pages, and failures are returned as
 * DevTypes result words, with their texts looked up in one table.
 */
#include "DirectDraw.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "SdlHost.h"
#include "SdlThreadState.h"
#include "TextCodec.h"

namespace {

// Pairs one result word with the text GetErrorText returns for it.
struct ErrorText {
    HRESULT code;
    const char* text;
};

// Puts the code in the low bits of a fixed failure word, e.g. Dd(5) is 0x88760005; the top bit is
// set, so the value is negative and DevFailed holds.
constexpr HRESULT Dd(int code) { return DevResult(0x88760000u + static_cast<std::uint32_t>(code)); }

// Entries for the shared codes such as S_OK and E_FAIL sit among the display-specific ones, and
// GetErrorText scans the whole table.
const ErrorText kDrawErrors[] = {
    {S_OK, "The request completed successfully."},
    {Dd(5), "This object is already initialized."},
    {Dd(10), "This surface cannot be attached to the requested surface."},
    {Dd(20), "This surface cannot be detached from the requested surface."},
    {Dd(40), "Support is currently not available."},
    {Dd(55), "An exception was encountered while performing the requested operation."},
    {E_FAIL, "Generic failure."},
    {Dd(90), "Height of rectangle provided is not a multiple of the required alignment."},
    {Dd(95), "Unable to match primary surface creation request with existing primary surface."},
    {Dd(100), "One or more of the capability bits passed to the callback are incorrect."},
    {Dd(110), "The clip list provided is not valid."},
    {DDERR_INVALIDMODE, "The display mode is not supported (a display of more than 256 colours is required)."},
    {Dd(130), "The object provided is not valid."},
    {E_INVALIDARG, "One or more of the parameters passed to the function are incorrect."},
    {Dd(145), "The pixel format was invalid as specified."},
    {Dd(150), "The rectangle provided was invalid."},
    {Dd(160), "The operation could not be carried out because one or more surfaces are locked."},
    {Dd(170), "There is no 3D hardware present."},
    {Dd(180), "There is no alpha acceleration hardware present or available."},
    {Dd(205), "No clip list is available."},
    {Dd(210), "There is no hardware present or available for colour conversion."},
    {Dd(212), "The function requires the cooperative level to be set first."},
    {Dd(215), "The surface does not currently have a colour key."},
    {Dd(220), "There is no hardware support for the destination colour key."},
    {DDERR_NODIRECTDRAWSUPPORT, "The display driver does not support the display layer."},
    {Dd(225), "The operation requires the application to have exclusive mode."},
    {Dd(230), "Flipping visible surfaces is not supported."},
    {Dd(240), "There is no graphics device interface present."},
    {Dd(250), "There is no mirroring hardware present or available."},
    {Dd(255), "The requested item was not found."},
    {Dd(260), "There is no overlay hardware present or available."},
    {Dd(280), "There is no appropriate raster operation hardware present or available."},
    {Dd(290), "There is no rotation hardware present or available."},
    {Dd(310), "There is no hardware support for stretching."},
    {Dd(316), "The surface is not a 4-bit colour palette surface."},
    {Dd(317), "The surface is not a 4-bit colour index palette surface."},
    {Dd(320), "The operation cannot be carried out on a surface that is not an 8-bit colour palette surface."},
    {Dd(330), "There is no texture mapping hardware present or available."},
    {Dd(335), "There is no hardware support for vertical blank synchronized operations."},
    {Dd(340), "There is no hardware support for the depth buffer."},
    {Dd(350), "The overlay surfaces cannot be z-layered based on their order."},
    {Dd(360), "The hardware needed for the requested operation has already been allocated."},
    {E_OUTOFMEMORY, "Not enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "Not enough display memory to perform the operation."},
    {Dd(382), "The hardware does not support clipped overlays."},
    {Dd(384), "Only one colour key can be active on an overlay."},
    {Dd(387), "Access to this palette is refused because it is locked by another thread."},
    {Dd(400), "No source colour key was specified for this operation."},
    {Dd(410), "This surface is already attached to the surface it is being attached to."},
    {Dd(420), "This surface is already a dependency of the surface it is being made dependent on."},
    {Dd(430), "Access to this surface is refused because it is locked by another thread."},
    {Dd(435), "Access to this surface is refused because no driver exists to supply a pointer to it."},
    {Dd(440), "Access to the surface is refused because the surface is obscured."},
    {Dd(450), "Access to the surface is refused because its memory is gone; it must be restored."},
    {Dd(460), "The requested surface is not attached."},
    {Dd(470), "The height requested is too large."},
    {Dd(480), "The size requested is too large."},
    {Dd(490), "The width requested is too large."},
    {E_NOTIMPL, "The operation is not supported."},
    {Dd(510), "The pixel format requested is not supported."},
    {Dd(520), "The bitmask in the pixel format requested is not supported."},
    {Dd(537), "A vertical blank is in progress."},
    {Dd(540), "The previous blit operation that is transferring information to or from this surface is incomplete."},
    {Dd(560), "The rectangle provided was not horizontally aligned on a required boundary."},
    {Dd(561), "The identifier passed to the create function is not a valid display driver identifier."},
    {Dd(562), "A display object representing this driver has already been created for this process."},
    {Dd(563), "A hardware-only display object creation was attempted but the driver did not support any hardware."},
    {Dd(564), "This process has already created a primary surface."},
    {Dd(565), "Software emulation is not available."},
    {Dd(566), "The region passed to the clipper is too small."},
    {Dd(567), "An attempt was made to set a clip list for a clipper attached to a window."},
    {Dd(568), "No clipper object is attached to the surface."},
    {DDERR_NOHWND, "The cooperative level needs a window, and none was given."},
    {Dd(570), "The window was subclassed by another display object and cannot be set again."},
    {Dd(571), "The cooperative level window has already been set."},
    {Dd(572), "No palette object is attached to this surface."},
    {Dd(573), "There is no hardware support for 16 or 256 colour palettes."},
    {Dd(574), "A clipper is attached to the source surface of a fast blit."},
    {Dd(575), "There is no blitter hardware present."},
    {Dd(576), "There is no raster operation hardware present."},
    {Dd(577), "The overlay is not visible."},
    {Dd(578), "The overlay destination has not been set."},
    {Dd(579), "The position of the overlay on the destination is no longer legal."},
    {Dd(580), "The surface is not an overlay surface."},
    {Dd(581), "Exclusive mode has already been set by another process."},
    {Dd(582), "The surface is not part of a flipping chain."},
    {Dd(583), "Primary and 3D surfaces, or surfaces that are implicitly created, cannot be duplicated."},
    {Dd(584), "An attempt was made to unlock a surface that was not locked."},
    {Dd(585), "A device context could not be created for this surface."},
    {Dd(586), "No device context was ever created for this surface."},
    {Dd(587), "This surface cannot be restored because it was created in a different mode."},
    {Dd(588), "This surface cannot be restored because it is an implicitly created surface."},
    {Dd(589), "The surface is not palettized."},
    {Dd(590), "The display is in an unsupported mode."},
    {Dd(591), "There is no mipmap hardware present."},
    {Dd(592), "The surface was of an invalid type."},
    {Dd(620), "A device context has already been returned for this surface."},
    {Dd(640), "The surface could not be page-locked."},
    {Dd(660), "The surface could not be page-unlocked."},
    {Dd(680), "An attempt was made to page-unlock a surface that had no outstanding page locks."},
    {E_NOINTERFACE, "The requested interface is not supported."},
    {CO_E_NOTINITIALIZED, "The display object has not been initialized."},
    {CLASS_E_NOAGGREGATION, "The object does not support aggregation."},
    {DDERR_STILLREFERENCED, "DDraw object is still referenced!"},
};

// SDL_ttf and fontconfig are shared by every page of the process.
std::mutex& FontLock() {
    // A function-local static, so the lock exists on first use from any page.
    static std::mutex lock;
    return lock;
}

bool FontsReady() {
    // Runs once per process; if either initialisation fails, the result stays false and every
    // later font request fails.
    static bool ready = TTF_Init() == 0 && FcInit();
    return ready;
}

// The file of the face that fontconfig picks for a name ("Arial" gives a
// metric-compatible face); "" when there is none.
std::string FontFileFor(const std::string& face, int weight, bool italic) {
    // The cache is not locked here; the only caller in this file, CreateTextFont, holds FontLock
    // while it runs.
    static std::map<std::string, std::string> cache;
    // Keys look like "Arial/700i" for weight 700 in italic.
    std::string key = face + "/" + std::to_string(weight) + (italic ? "i" : "");
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // Only two weights are asked for: 600 and above gives bold, anything below gives regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only scalable faces are asked for, so the file can be opened at any point size.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration and default substitutions are applied before matching, so alias names
    // resolve to real families.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // Empty results are cached too, so a face that has no match is not searched for again.
    cache[key] = file;
    return file;
}

// Takes the bytes from the low end: 0x000080FF gives red 0xFF, green 0x80 and blue 0.
SDL_Color ColourOf(COLORREF c) {
    return SDL_Color{static_cast<Uint8>(c & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                     static_cast<Uint8>((c >> 16) & 0xFF), 255};
}

Uint32 PixelOf(SDL_Surface* surface, COLORREF c) {
    SDL_Color colour = ColourOf(c);
    // The alpha is always opaque.
    return SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, 255);
}

SDL_Surface* NewPage(int width, int height) {
    // Both pages use 32-bit ARGB; the call returns null when the surface cannot be made.
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

DirectDraw::DirectDraw() = default;

// Frees the back page, closes the font under the lock, then frees the memory page, which
// ReleaseAll leaves alone.
DirectDraw::~DirectDraw() {
    sdlthread::FreeStateAtThreadEnd();
    ReleaseAll();
    std::lock_guard<std::mutex> guard(FontLock());
    if (m_font) TTF_CloseFont(m_font);
    m_font = nullptr;
    if (m_memory) SDL_FreeSurface(m_memory);
    m_memory = nullptr;
}

HRESULT DirectDraw::Create(DevWindow window, bool fullDisplay, int width, int height) {
    sdlthread::FreeStateAtThreadEnd();
    ReleaseAll();
    m_window = window;
    m_fullDisplay = fullDisplay;
    (void)width;
    (void)height;
    SdlHost& host = SdlHost::Instance();
    if (!host.VideoReady()) return DDERR_NODIRECTDRAWSUPPORT;
    int bits = host.DisplayBitsPerPixel();
    // A depth of 0, read as unknown, passes; only depths from 1 to 8 are refused.
    if (bits > 0 && bits <= 8) return DDERR_INVALIDMODE;
    if (window == 0) return DDERR_NOHWND;
    int x = 0, y = 0, w = 0, h = 0;
    // A missing or empty client rectangle ends Create before any page is made.
    if (!host.GetClientRect(window, &x, &y, &w, &h) || w <= 0 || h <= 0) return E_INVALIDARG;
    m_back = NewPage(w, h);
    if (!m_back) return DDERR_OUTOFVIDEOMEMORY;
    // With blending off, blits copy the pixels instead of mixing them by alpha.
    SDL_SetSurfaceBlendMode(m_back, SDL_BLENDMODE_NONE);
    // The memory page survives ReleaseAll, so a page left from an earlier Create is freed here.
    if (m_memory) SDL_FreeSurface(m_memory);
    m_memory = NewPage(w, h);
    // The back page is freed as well, so m_created stays false and no half-made pair of pages
    // remains.
    if (!m_memory) {
        SDL_FreeSurface(m_back);
        m_back = nullptr;
        return E_FAIL;
    }
    SDL_SetSurfaceBlendMode(m_memory, SDL_BLENDMODE_NONE);
    m_width = w;
    m_height = h;
    m_created = true;
    return S_OK;
}

void DirectDraw::SetTextStyle(unsigned alignment, COLORREF background, COLORREF text, const char* face, int height) {
    m_alignment = alignment;
    m_background = background;
    m_textColour = text;
    m_face = face ? face : "";
    m_fontHeight = height;
    // The style font is always regular weight, with no italic and no underline.
    CreateTextFont(m_face.c_str(), height, 400, false, false);
}

bool DirectDraw::CreateTextFont(const char* face, int height, int weight, bool italic, bool underline) {
    sdlthread::FreeStateAtThreadEnd();
    std::lock_guard<std::mutex> guard(FontLock());
    if (m_font) TTF_CloseFont(m_font);
    m_font = nullptr;
    if (!FontsReady()) return false;
    // A height of 0 asks for the usual size.
    int cell = height > 0 ? height : 20;
    // A null or empty face falls back to "Arial".
    std::string file = FontFileFor(face && *face ? face : "Arial", weight, italic);
    if (file.empty()) return false;
    m_font = TTF_OpenFont(file.c_str(), cell);
    if (!m_font) return false;
    // Size the face so that its cell (ascent + descent) is the asked height.
    int got = TTF_FontHeight(m_font);
    if (got > 0 && got != cell) {
        // A first guess in proportion. For an asked cell of 20 where the face opened at size 20
        // reports a height of 23, round(20*20/23) gives size 17; the loops below then correct it
        // one point at a time.
        int size = std::max(1, static_cast<int>(std::lround(static_cast<double>(cell) * cell / got)));
        TTF_SetFontSize(m_font, size);
        while (size > 1 && TTF_FontHeight(m_font) > cell) TTF_SetFontSize(m_font, --size);
        // Grows the size while the cell is too short, stopping at the last size that does not go
        // past the asked height.
        while (TTF_FontHeight(m_font) < cell) {
            TTF_SetFontSize(m_font, size + 1);
            if (TTF_FontHeight(m_font) > cell) {
                TTF_SetFontSize(m_font, size);
                break;
            }
            ++size;
        }
    }
    // Underline is set as a style, while italic comes from the chosen file.
    TTF_SetFontStyle(m_font, underline ? TTF_STYLE_UNDERLINE : TTF_STYLE_NORMAL);
    return true;
}

bool DirectDraw::MeasureText(const char* text, int* width, int* height) {
    sdlthread::FreeStateAtThreadEnd();
    std::lock_guard<std::mutex> guard(FontLock());
    if (!m_font) return false;
    std::string utf8 = platform::DecodeForDisplay(text ? text : "");
    int w = 0, h = 0;
    // Empty text measures 0 wide and succeeds without calling SDL_ttf.
    if (!utf8.empty() && TTF_SizeUTF8(m_font, utf8.c_str(), &w, &h) != 0) return false;
    *width = w;
    *height = m_fontHeight > 0 ? m_fontHeight : 20;
    return true;
}

HRESULT DirectDraw::FillBackground(COLORREF colour) {
    sdlthread::FreeStateAtThreadEnd();
    // Clearing the lines makes the next DrawText start a new stack.
    m_lines.clear();
    // Before Create there is no page to fill.
    if (!m_back) return CO_E_NOTINITIALIZED;
    SDL_FillRect(m_back, nullptr, PixelOf(m_back, colour));
    return S_OK;
}

HRESULT DirectDraw::Clear() { return FillBackground(m_background); }

void DirectDraw::LinePosition(unsigned alignment, int pageWidth, int pageHeight, int lineWidth, int lineHeight,
                              int lines, int i, int* x, int* y) {
    if (alignment & DD_ALIGN_LEFT)
        *x = 10;
    else if (alignment & DD_ALIGN_RIGHT)
        *x = pageWidth - 20 - lineWidth;
    else if (alignment & DD_ALIGN_HCENTER)
        *x = (pageWidth - lineWidth) / 2;
    else
        *x = 0;
    int block = lines * lineHeight;
    int top = 0;
    if (alignment & DD_ALIGN_TOP)
        top = 10;
    else if (alignment & DD_ALIGN_BOTTOM)
        top = pageHeight - 10 - block;
    else if (alignment & DD_ALIGN_VCENTER)
        top = (pageHeight - block) / 2;
    *y = top + i * lineHeight;
}

bool DirectDraw::DrawText(const char* text, bool newPage) {
    sdlthread::FreeStateAtThreadEnd();
    // Unless a new page is asked for, the line is added to the stack, and all stacked lines are
    // laid out and redrawn on each call.
    if (newPage) m_lines.clear();
    // The line is kept even when the pages are missing.
    m_lines.push_back(text ? text : "");
    if (!m_back || !m_memory) return false;
    bool all = true;
    int count = static_cast<int>(m_lines.size());
    for (int i = 0; i < count; ++i) {
        int w = 0, h = 0;
        // A line that cannot be measured is skipped, the rest are still drawn, and the call then
        // returns false.
        if (!MeasureText(m_lines[i].c_str(), &w, &h)) {
            all = false;
            continue;
        }
        int x = 0, y = 0;
        LinePosition(m_alignment, m_width, m_height, w, h, count, i, &x, &y);
        // The first line erases the memory page to the background colour before drawing.
        if (!DrawTextLine(m_lines[i], x, y, i == 0)) all = false;
    }
    // With no font every line fails, so the memory page is filled with the background colour.
    if (!m_font) SDL_FillRect(m_memory, nullptr, PixelOf(m_memory, m_background));
    // The whole text page covers the page, pictures included.
    SDL_BlitSurface(m_memory, nullptr, m_back, nullptr);
    return all;
}

bool DirectDraw::DrawTextLine(const std::string& line, int x, int y, bool erase) {
    sdlthread::FreeStateAtThreadEnd();
    if (erase) SDL_FillRect(m_memory, nullptr, PixelOf(m_memory, m_background));
    std::string utf8 = platform::DecodeForDisplay(line);
    // An empty line draws nothing but still counts as drawn and keeps its place in the layout.
    if (utf8.empty()) return true;
    SDL_Surface* rendered = nullptr;
    {
        std::lock_guard<std::mutex> guard(FontLock());
        if (!m_font) return false;
        // Shaded rendering paints the background colour behind the glyphs as a solid box.
        rendered = TTF_RenderUTF8_Shaded(m_font, utf8.c_str(), ColourOf(m_textColour), ColourOf(m_background));
    }
    if (!rendered) return false;
    // The text cell: the line's width, one line height.
    SDL_Rect source{0, 0, rendered->w, std::min(rendered->h, m_fontHeight > 0 ? m_fontHeight : 20)};
    SDL_Rect target{x, y, source.w, source.h};
    int result = SDL_BlitSurface(rendered, &source, m_memory, &target);
    SDL_FreeSurface(rendered);
    return result == 0;
}

bool DirectDraw::CanReadBitmapFile(const char* path) {
    sdlthread::FreeStateAtThreadEnd();
    if (!path) return false;
    // Loads the file in full just to check that it can be read, then frees it.
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (!loaded) return false;
    SDL_FreeSurface(loaded);
    return true;
}

bool DirectDraw::DrawBitmapFile(const char* path, int width, int height) {
    sdlthread::FreeStateAtThreadEnd();
    if (!path) return false;
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (!loaded) return false;
    // With no back page the loaded surface is freed before returning.
    if (!m_back) {
        SDL_FreeSurface(loaded);
        return false;
    }
    // Converted to the page's own format, so the copy below changes no pixel layout.
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!picture) return false;
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    // Its own size unless both sides are given.
    int w = width > 0 && height > 0 ? width : picture->w;
    int h = width > 0 && height > 0 ? height : picture->h;
    // Centred across the page and set at its top: a 200-wide picture on a 640-wide page starts at
    // x 220, and a picture wider than the page gets a negative x that the blit clips.
    SDL_Rect target{(m_width - w) / 2, 0, w, h};
    // A picture kept at its own size is copied as it is; any other size is scaled.
    if (w == picture->w && h == picture->h)
        SDL_BlitSurface(picture, nullptr, m_back, &target);
    else
        SDL_BlitScaled(picture, nullptr, m_back, &target);
    SDL_FreeSurface(picture);
    return true;
}

HRESULT DirectDraw::Flip() {
    if (!m_created || !m_back) return CO_E_NOTINITIALIZED;
    std::chrono::steady_clock::time_point handedOver;
    HRESULT result = SdlHost::Instance().Present(m_window, m_back, &handedOver);
    if (result == S_OK) {
        // The time the page was handed over is kept only when Present succeeds.
        m_lastPresent = handedOver;
    }
    return result;
}

HRESULT DirectDraw::ReleaseAll() {
    sdlthread::FreeStateAtThreadEnd();
    // Only the back page is freed; the memory page and the font stay until the next Create or
    // destruction.
    if (m_back) SDL_FreeSurface(m_back);
    m_back = nullptr;
    m_created = false;
    return S_OK;
}

const char* DirectDraw::GetErrorText(HRESULT code) {
    // Every matching entry overwrites the text, so the last match wins; a code with no entry gives
    // the shared unknown-error text. The pointer returned stays valid until the next call.
    m_errorText = DEV_UNKNOWN_ERROR_TEXT;
    for (const ErrorText& entry : kDrawErrors)
        if (entry.code == code) m_errorText = entry.text;
    return m_errorText.c_str();
}
