#pragma once
// When the subject acted (a key, a button, a click), from the X server's
// stamp of the act rather than from when a runner got round to reading it: a
// thread busy drawing or presenting would otherwise date a key pressed before
// the page after it.
//
// An X server of this machine stamps its events with the monotonic clock in
// milliseconds, cut to 32 bits (Xorg and Xvfb read CLOCK_MONOTONIC), which is
// the clock of steady_clock and of platform::GetClock's real clock. Nothing
// in the protocol says so: a stamp is taken only where it can be of that
// clock, that is at most MAX_LAG_MS before its delivery (modulo 32 bits),
// never after it. Elsewhere (a server of another machine, an event a test
// made up, a server that counts from elsewhere) the delivery dates the act,
// and the caller is told, so that a run can say in its log which it used.
// Both runners date their subject's acts here.
#include <cstdint>

namespace platform {

struct ActInstant {
    // Nanoseconds of the monotonic clock (steady_clock's time since epoch).
    std::int64_t ns = 0;
    // True when the server's stamp gave it; false when the delivery did.
    bool fromStamp = false;

    // The earliest instant the act can have been made: for a stamped act the
    // start of its stamp's millisecond, since the server says no more of it
    // (an act dated at 1000.5 ms may have been made at 1000.0); for an act
    // dated at its delivery, that instant. An act counts as made at or after
    // an instant only when this is not before it.
    std::int64_t EarliestNs() const;
};

class XServerTime {
public:
    // Longest way from the server to the runner that a stamp is taken for.
    static constexpr std::int64_t MAX_LAG_MS = 5000;

    // serverMs: the event's stamp (X's Time; only its low 32 bits count);
    // deliveredNs: when the runner read it, on the monotonic clock. The act
    // lies somewhere in the stamp's millisecond, which is a whole millisecond
    // of the monotonic clock: it is dated at its middle, and never after the
    // delivery.
    static ActInstant ActTime(std::uint64_t serverMs, std::int64_t deliveredNs);
};

}  // namespace platform
