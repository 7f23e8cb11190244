#include "FrameProof.h"

#include <cstdlib>

void FrameProof::Begin(Where where, std::uint64_t marker, std::int64_t nowNs) {
    m_where = where;
    m_marker = marker;
    m_startNs = nowNs;
    m_stamp.reset();
    m_phase = where == Where::Covered ? Phase::MarkerComing : Phase::FrontMarker;
}

void FrameProof::BeginRaised(std::int64_t nowNs) {
    m_where = Where::Covered;
    m_marker = 0;
    m_startNs = nowNs;
    m_stamp.reset();
    m_phase = Phase::Raised;
}

FrameProof::Step FrameProof::Grabbed(bool marked) {
    if (m_phase == Phase::MarkerComing && marked) {
        m_phase = Phase::MarkerGoing;
        return Step::TakeMarkerAway;
    }
    // Gone: the view's image is the page as the commands left it, without
    // the marker; the next paint of the view draws it (or a later frame).
    if (m_phase == Phase::MarkerGoing && !marked) {
        m_phase = Phase::Raised;
        return Step::Raise;
    }
    return Step::None;
}

FrameProof::Step FrameProof::Flushed(std::int64_t ns, bool painted, bool marked) {
    if (!painted) return Step::None;
    if (m_phase == Phase::Raised || (m_phase == Phase::FrontMarker && marked)) {
        m_phase = Phase::Done;
        m_stamp = ns;
        return Step::Stamp;
    }
    return Step::None;
}

FrameProof::Step FrameProof::Tick(std::int64_t nowNs) {
    if (!Active() || nowNs - m_startNs <= BOUND_NS) return Step::None;
    m_phase = Phase::Done;
    m_stamp.reset();
    return Step::Unproven;
}

std::pair<std::uint32_t, std::uint32_t> FrameProof::MarkerColours(std::uint64_t serial) {
    // Neighbouring serials get far-apart colours, and the second pixel is
    // the first's complement: a page that happens to show one of them at
    // that place does not show both.
    std::uint64_t h = (serial + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    std::uint32_t first = static_cast<std::uint32_t>(h) & 0xFFFFFFu;
    // Every channel away from the ends, so that a rounding never wraps.
    first = (first & 0x7F7F7Fu) + 0x202020u;
    return {first, 0xFFFFFFu ^ first};
}

bool FrameProof::ShowsMarker(std::uint32_t first, std::uint32_t second, std::uint64_t serial) {
    const auto [a, b] = MarkerColours(serial);
    const auto near = [](std::uint32_t x, std::uint32_t y) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    return near(first, a) && near(second, b);
}
