/*
 * Clamps the chosen level to 0..4 and maps it to a zoom factor, 1.0 at NORMAL.
 */
#include "ZoomLevel.h"

#include <algorithm>

void ZoomLevel::Set(int level) {
    m_level = std::clamp(level, 0, COUNT - 1);
    m_chosen = true;
}

double ZoomLevel::Factor() const {
    static constexpr double FACTORS[COUNT] = {0.75, 0.9, 1.0, 1.25, 1.5};
    return FACTORS[m_level];
}
