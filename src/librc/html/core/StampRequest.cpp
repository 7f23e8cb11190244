/*
 * Answers the waiting owner once and tracks which views were painted between two flushes.
 */
#include "StampRequest.h"

#include <utility>

void StampRequest::Answer(std::optional<std::int64_t> ns, bool proven) {
    // The request is cleared before its call, so the answer may wait again; proven needs a stamp.
    if (m_done) std::exchange(m_done, nullptr)(ns, proven && ns.has_value());
}

void StampRequest::Painted(int view) {
    if (view >= 0 && view < VIEWS) m_painted[view] = true;
}

bool StampRequest::Flushed(int view) {
    const bool painted = view >= 0 && view < VIEWS && m_painted[view];
    for (bool& each : m_painted) each = false;
    return painted;
}
