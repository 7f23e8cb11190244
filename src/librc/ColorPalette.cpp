/*
 * Keeps the process's twenty palette colours with one recency rank per slot: Reset loads the
 * starting table, Select moves a slot to rank 1, and SelectOther finds or overwrites a slot before
 * selecting it. The ranks stay a permutation of 1 to 20, because the starting table holds each
 * once and Select only shifts the ranks below the chosen one.
 */
#include "ColorPalette.h"

namespace {

struct Start {
    COLORREF colour;
    int rank;
};

// Dark colours first, with ranks that alternate towards the light end, so a
// new colour replaces the least useful pale one first.
constexpr Start kStart[ColorPalette::kSlots] = {
    {RGB(0, 0, 0), 1},        {RGB(128, 0, 0), 3},      {RGB(0, 128, 0), 5},      {RGB(128, 128, 0), 7},
    {RGB(0, 0, 128), 9},      {RGB(128, 0, 128), 11},   {RGB(0, 128, 128), 13},   {RGB(192, 192, 192), 15},
    {RGB(192, 220, 192), 17}, {RGB(166, 202, 240), 19}, {RGB(255, 251, 240), 20}, {RGB(160, 160, 164), 18},
    {RGB(128, 128, 128), 16}, {RGB(255, 0, 0), 14},     {RGB(0, 255, 0), 12},     {RGB(255, 255, 0), 10},
    {RGB(0, 0, 255), 8},      {RGB(255, 0, 255), 6},    {RGB(0, 255, 255), 4},    {RGB(255, 255, 255), 2},
};

bool IsSlot(int slot) { return slot >= 0 && slot < ColorPalette::kSlots; }

}  // namespace

ColorPalette::ColorPalette() { Reset(); }

ColorPalette& ColorPalette::Instance() {
    static ColorPalette palette;
    return palette;
}

void ColorPalette::Reset() {
    for (int i = 0; i < kSlots; ++i) {
        m_colors[static_cast<std::size_t>(i)] = kStart[i].colour;
        m_ranks[static_cast<std::size_t>(i)] = kStart[i].rank;
    }
}

COLORREF ColorPalette::GetColor(int slot) const { return IsSlot(slot) ? m_colors[static_cast<std::size_t>(slot)] : 0; }

int ColorPalette::GetRank(int slot) const { return IsSlot(slot) ? m_ranks[static_cast<std::size_t>(slot)] : 0; }

int ColorPalette::GetSlotOfRank(int rank) const {
    for (int i = 0; i < kSlots; ++i)
        if (m_ranks[static_cast<std::size_t>(i)] == rank) return i;
    return -1;
}

COLORREF ColorPalette::Select(int slot) {
    if (!IsSlot(slot)) return 0;
    // Selecting slot 2 (rank 5) turns ranks 1 to 4 into 2 to 5 and then gives slot 2 rank 1; ranks
    // 6 to 20 stay.
    int rank = m_ranks[static_cast<std::size_t>(slot)];
    for (int& r : m_ranks)
        if (r < rank) ++r;
    m_ranks[static_cast<std::size_t>(slot)] = 1;
    return m_colors[static_cast<std::size_t>(slot)];
}

int ColorPalette::SelectOther(COLORREF colour) {
    int slot = -1;
    // The loop stops at the first match, so a colour held twice selects the lower slot.
    for (int i = 0; i < kSlots && slot < 0; ++i)
        if (m_colors[static_cast<std::size_t>(i)] == colour) slot = i;
    if (slot < 0) {
        // Rank 20 is always held by exactly one slot, so this finds a slot; in the starting
        // palette it is slot 10.
        slot = GetSlotOfRank(kSlots);
        m_colors[static_cast<std::size_t>(slot)] = colour;
    }
    Select(slot);
    return slot;
}
