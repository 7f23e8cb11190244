/*
 * Keeps the X server's stamp of the last key event and gives it to the next transition of the same
 * direction, once; any other transition is dated at its delivery.
 */
#include "ServerKeyStamps.h"

void ServerKeyStamps::ServerKey(std::uint64_t serverMs, bool pressed) {
    m_pending = true;
    m_pressed = pressed;
    m_serverMs = serverMs;
}

platform::ActInstant ServerKeyStamps::Date(bool pressed, std::int64_t deliveredNs) {
    const bool stamped = m_pending && m_pressed == pressed;
    // Cleared whether or not it matched, so one server stamp dates at most one transition.
    m_pending = false;
    if (!stamped) return {deliveredNs, false};
    return platform::XServerTime::ActTime(m_serverMs, deliveredNs);
}
