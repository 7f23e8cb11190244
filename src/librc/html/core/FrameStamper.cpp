/*
 * A request goes from Ask to Noticed to Painted, in that order; only then does Flushed hand back
 * the flush instant and end the request.
 */
#include "FrameStamper.h"

void FrameStamper::Ask(std::uint64_t serial) { m_asked = Asked{serial, false, false}; }

void FrameStamper::Noticed(std::uint64_t serial) {
    if (!m_asked || m_asked->serial != serial || m_asked->noticed) return;
    m_asked->noticed = true;
    // What was painted before the word is no proof of anything.
    m_asked->paintedSinceNotice = false;
}

void FrameStamper::Painted() {
    if (m_asked && m_asked->noticed) m_asked->paintedSinceNotice = true;
}

bool FrameStamper::FlushStamps() const { return m_asked && m_asked->noticed && m_asked->paintedSinceNotice; }

// Returns the flush time unchanged.
std::optional<std::int64_t> FrameStamper::Flushed(std::int64_t ns) {
    if (!FlushStamps()) return std::nullopt;
    m_asked.reset();
    return ns;
}
