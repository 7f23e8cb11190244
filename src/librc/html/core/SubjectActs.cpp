/*
 * Keeps up to MAX_KEPT acts in arrival order and gives each command the kept act nearest its
 * estimate, dropping it and the unclaimed acts before it.
 */
#include "SubjectActs.h"

#include <algorithm>
#include <cstring>

#include "XServerTime.h"

void SubjectActs::Seen(std::int64_t ns, Kind kind) {
    if (m_acts.size() == MAX_KEPT) m_acts.pop_front();
    m_acts.push_back({ns, kind});
}

std::int64_t SubjectActs::Take(std::int64_t estimateNs, Kind kind) {
    // With no kept act of the asked kind, or with Either, acts of every kind count.
    const bool anyOfKind = kind != Kind::Either &&
                           std::any_of(m_acts.begin(), m_acts.end(), [kind](const Act& a) { return a.kind == kind; });
    const auto counts = [&](const Act& a) { return !anyOfKind || a.kind == kind; };
    const auto distance = [estimateNs](std::int64_t ns) { return ns > estimateNs ? ns - estimateNs : estimateNs - ns; };
    // Kept in the order they came: the first of two as near wins, so that
    // the next act is left for the next command.
    auto nearest = m_acts.end();
    for (auto it = m_acts.begin(); it != m_acts.end(); ++it)
        if (counts(*it) && (nearest == m_acts.end() || distance(it->ns) < distance(nearest->ns))) nearest = it;
    if (nearest == m_acts.end()) return 0;
    const std::int64_t taken = nearest->ns;
    const auto end = nearest + 1;
    // Removes the taken act and every counted act before it; later acts, and earlier acts of the
    // other kind when filtered, stay. With click@10, key@12 and click@20 kept, Take(19, Pointer)
    // returns 20 and leaves key@12.
    m_acts.erase(std::remove_if(m_acts.begin(), end, counts), end);
    return taken;
}

SubjectActs::Kind SubjectActs::KindNamed(const char* name) {
    if (name && std::strcmp(name, "pointer") == 0) return Kind::Pointer;
    if (name && std::strcmp(name, "key") == 0) return Kind::Key;
    return Kind::Either;
}

std::int64_t SubjectActs::ActTime(std::uint64_t serverMs, std::int64_t deliveredNs) {
    return platform::XServerTime::ActTime(serverMs, deliveredNs).ns;
}
