#include "SubjectActs.h"

#include <algorithm>

#include "XServerTime.h"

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
    return platform::XServerTime::ActTime(serverMs, deliveredNs).ns;
}
