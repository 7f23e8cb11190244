#pragma once
// When a frame the page window flushed reached the display server, on the
// clock that dates the subject's acts, so that a reaction time is the
// difference of two readings of one clock.
//
// The window asks the X server for its own time in a request queued right
// after the frame's flush: the server reads its clock as it comes to that
// request, once the frame is in the screen, and whenever the answer reaches
// the window (a busy machine may wake it hundreds of milliseconds later),
// that reading stays where it was. It is the clock of the acts' stamps (the
// monotonic clock in milliseconds, cut to 32 bits: platform::XServerTime),
// and is mapped as they are. Where the server tells no time, or a time that
// cannot be of this machine's clock, the instant the answer was read here is
// the frame's: late when the window woke late, never early.
#include <cstdint>
#include <optional>

#include "XServerTime.h"

class FrameTime {
public:
    // serverMs: the server's reading, none when it gave none; answeredNs:
    // when its answer was read (monotonic clock). The frame's instant, and
    // whether the server's reading gave it.
    static platform::ActInstant Of(std::optional<std::uint64_t> serverMs, std::int64_t answeredNs);
};
