#pragma once
// The resolved display format of a text or a picture, shared by the script
// model (which folds the format keys into it) and the runner's presentation.
#include <cstdint>
#include <string>

// Display kinds (one power of two each).
constexpr int DISPLAY_INSTRUCTION = 1;
constexpr int DISPLAY_FINAL_MESSAGE = 2;
constexpr int DISPLAY_TEXT = 4;
constexpr int DISPLAY_IMAGE = 8;

// Position flags: a horizontal and a vertical part.
constexpr int POS_LEFT = 1;
constexpr int POS_RIGHT = 2;
constexpr int POS_HCENTER = 4;
constexpr int POS_TOP = 16;
constexpr int POS_BOTTOM = 32;
constexpr int POS_VCENTER = 64;

// Where a format was read from.
constexpr int SOURCE_NONE = 0;
constexpr int SOURCE_COMMON = 1;
constexpr int SOURCE_GROUP = 2;

// A colour word in memory order 0x00BBGGRR (red in the lowest byte); script
// files hold 0xRRGGBB.
using COLORREF = std::uint32_t;

struct DISPLAY_FORMAT {
    COLORREF txtColor = 0xFFFFFF;  // white
    COLORREF bkColor = 0;          // black
    std::string font;              // at most 63 characters
    int size = 0;                  // points; 0 or less means none
    int position = POS_HCENTER | POS_VCENTER;
    std::string file;  // at most 255 characters
    int source = SOURCE_NONE;
};
