#include "SubjectActs.h"

#include <algorithm>

void SubjectActs::Seen(std::int64_t ns) {
    if (m_acts.size() == MAX_KEPT) m_acts.pop_front();
    m_acts.push_back(ns);
}

std::int64_t SubjectActs::Take(std::int64_t estimateNs) {
    if (m_acts.empty()) return 0;
    const auto distance = [estimateNs](std::int64_t ns) { return ns > estimateNs ? ns - estimateNs : estimateNs - ns; };
    // Kept in the order they came: the first of two as near wins, so that
    // the next act is left for the next command.
    auto nearest = m_acts.begin();
    for (auto it = m_acts.begin(); it != m_acts.end(); ++it)
        if (distance(*it) < distance(*nearest)) nearest = it;
    const std::int64_t taken = *nearest;
    m_acts.erase(m_acts.begin(), nearest + 1);
    return taken;
}

std::int64_t SubjectActs::ActTime(std::uint64_t serverMs, std::int64_t deliveredNs) {
    constexpr std::int64_t MS = 1'000'000;
    if (deliveredNs < 0) return deliveredNs;
    const std::int64_t deliveredMs = deliveredNs / MS;
    // Both cut to 32 bits, as the server's clock wraps.
    const auto lagMs =
        static_cast<std::uint32_t>(static_cast<std::uint32_t>(deliveredMs) - static_cast<std::uint32_t>(serverMs));
    if (lagMs > MAX_SERVER_LAG_MS) return deliveredNs;
    // The act lies somewhere in the server's millisecond: its middle, and
    // never after the delivery.
    return std::min((deliveredMs - lagMs) * MS + MS / 2, deliveredNs);
}
