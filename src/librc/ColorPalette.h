#pragma once
// The twenty colours that every colour button of the process offers, each
// with its recency rank: rank 1 is the colour used last, rank 20 the one left
// unused longest, and a new colour takes the place of rank 20. The palette
// lives as long as the process and is used from the GUI thread only.
#include <array>
#include <cstdint>

// A colour word in memory order 0x00BBGGRR (red in the lowest byte).
using COLORREF = std::uint32_t;

class ColorPalette {
public:
    static constexpr int kSlots = 20;

    // The starting palette.
    ColorPalette();

    // The one palette of the process.
    static ColorPalette& Instance();

    COLORREF GetColor(int slot) const;  // 0 outside 0..19
    int GetRank(int slot) const;        // 0 outside 0..19
    int GetSlotOfRank(int rank) const;  // -1 when no slot has it

    // The slot becomes rank 1; the slots that were more recent move one rank
    // down. Returns its colour.
    COLORREF Select(int slot);
    // A colour from outside the palette: the first slot that already holds it
    // is selected; otherwise the slot of rank 20 takes it and is selected.
    // Returns the slot.
    int SelectOther(COLORREF colour);

    // Back to the starting palette.
    void Reset();

private:
    std::array<COLORREF, kSlots> m_colors{};
    std::array<int, kSlots> m_ranks{};
};

// Red, green and blue of a colour word, and back.
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>(r & 0xFF) | (static_cast<COLORREF>(g & 0xFF) << 8) |
           (static_cast<COLORREF>(b & 0xFF) << 16);
}
