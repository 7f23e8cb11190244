#include "FrameProof.h"

#include <cstdlib>

void FrameProof::Begin(Where where, std::uint64_t marker) {
    m_where = where;
    m_marker = marker;
    m_stamp.reset();
    m_proven = true;
    m_phase = where == Where::Covered ? Phase::MarkerComing : Phase::FrontMarker;
}

void FrameProof::BeginRaised() {
    m_where = Where::Covered;
    m_marker = 0;
    m_stamp.reset();
    m_proven = true;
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

FrameProof::Step FrameProof::Unprovable(std::uint64_t marker) {
    if (marker != m_marker ||
        (m_phase != Phase::MarkerComing && m_phase != Phase::MarkerGoing && m_phase != Phase::FrontMarker))
        return Step::None;
    m_proven = false;
    // A covered view may still hold no frame of the page (a busy machine):
    // raised now, its first flush would be the empty background.
    m_phase = m_phase == Phase::FrontMarker ? Phase::Raised : Phase::PaintComing;
    return Step::None;
}

FrameProof::Step FrameProof::PaintGrabbed(bool ownPaint) {
    if (m_phase != Phase::PaintComing || !ownPaint) return Step::None;
    m_phase = Phase::Raised;
    return Step::Raise;
}

namespace {

bool Near(std::uint32_t x, std::uint32_t y) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF)) > 3) return false;
    return true;
}

}  // namespace

bool FrameProof::ShowsOwnPaint(const std::uint32_t* pixels, std::size_t count, std::uint32_t background) {
    for (std::size_t i = 0; i < count; ++i)
        if (!Near(pixels[i], background)) return true;
    return false;
}

std::pair<std::uint32_t, std::uint32_t> FrameProof::MarkerColours(std::uint64_t serial) {
    // Seven bits a channel, each kept away from the ends so that a rounding
    // never wraps: 2^21 colours, one for each serial in turn (the step is
    // odd). The step moves the blue channel by 7 (mod 128), the green one by
    // about 53 and the red one by about 37, so that serials up to 16 apart
    // are told apart by their blue channel alone, beyond any rounding.
    constexpr std::uint64_t STEP = 121 + (53u << 7) + (37u << 14);
    const std::uint32_t index = static_cast<std::uint32_t>((serial * STEP) & 0x1FFFFFu);
    const std::uint32_t first =
        (((index >> 14) & 0x7Fu) << 16 | ((index >> 7) & 0x7Fu) << 8 | (index & 0x7Fu)) + 0x202020u;
    // The second pixel is the first's complement: a page that happens to show
    // one of them at that place does not show both.
    return {first, 0xFFFFFFu ^ first};
}

bool FrameProof::ShowsMarker(std::uint32_t first, std::uint32_t second, std::uint64_t serial) {
    const auto [a, b] = MarkerColours(serial);
    return Near(first, a) && Near(second, b);
}
