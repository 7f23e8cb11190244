#pragma once
// Dates the key transitions the device host delivers by the X server's stamp
// of the key event each comes from (see platform::XServerTime), so that a key
// pressed while the host was drawing or presenting keeps the instant it was
// pressed.
//
// SDL hands every window-system event to the host just before the key
// transition it makes of it, so the stamp of the event just seen belongs to
// the next transition, once, when both are a press or both a release. A
// transition of no key event (SDL makes some up, for instance for keys found
// held when its window gets the focus; a test pushes its own) finds none and
// is dated at its delivery.
//
// Not thread-safe: the host calls it under its key lock.
#include <cstdint>

#include "XServerTime.h"

class ServerKeyStamps {
public:
    // A key event of the X server is being delivered.
    void ServerKey(std::uint64_t serverMs, bool pressed);
    // Any other event of the window system is being delivered.
    void OtherServerEvent() { m_pending = false; }
    // A key transition delivered at deliveredNs (monotonic clock): when the
    // key was pressed or released.
    platform::ActInstant Date(bool pressed, std::int64_t deliveredNs);

private:
    bool m_pending = false;
    bool m_pressed = false;
    std::uint64_t m_serverMs = 0;
};
