#pragma once
// Returns once the display server has carried out every request this program
// sent it so far. Under X that is one round trip on Qt's own connection, the
// one that also carries the windows' frames (their images, or the OpenGL
// driver's copy of them), so a frame flushed before the call has been copied
// into the screen when it returns. Without X it returns at once.
#include <cstdint>
#include <optional>

void SyncWithDisplayServer();

// SyncWithDisplayServer, and the X server's own clock as it carried out the
// request that ends the round trip, in milliseconds: the clock that stamps
// the subject's keys and clicks (platform::XServerTime maps it). Read by the
// server when it came to the request, after every frame flushed before the
// call, so no wait of this program's for the answer (a busy machine that
// wakes it late) moves it. None where the server has no such clock to tell
// (no X, or no SYNC extension with its SERVERTIME counter): the caller then
// takes its own clock at the answer.
std::optional<std::uint64_t> ServerTimeAfterFlush();
