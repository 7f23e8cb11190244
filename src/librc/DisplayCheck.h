#pragma once
// Whether the Qt application about to be made will find a screen. Qt ends the
// process with an abort when its platform cannot start (no X server, a
// DISPLAY naming one that is not there): every windowed program asks here
// first, so that a user reads one line and the program ends with 1.
#include <chrono>
#include <optional>
#include <string>

namespace displaycheck {

// Why no display can be opened ("DISPLAY is not set", "DISPLAY=:77 cannot be
// opened"); nothing when Qt will find one. A platform chosen by hand in
// QT_QPA_PLATFORM other than an X or Wayland one (offscreen, for a run without
// a screen) is taken as it stands.
//
// The connection made to an X server stays open for the life of the process.
// An X server resets when its last client leaves, and refuses connections
// while it does: on a server with no other client (a bare Xvfb), the check's
// own leaving would make Qt's connection, made just after, fail now and then,
// and Qt would abort. A server that refuses while its local socket is there
// is given a few seconds to accept again, for the same reason (the client
// before, such as xdpyinfo, has just left).
std::optional<std::string> Problem();

// True when the X server of the connection Problem() kept has gone (the
// connection is closed): on any thread, with no Xlib call. False without one.
bool HeldConnectionLost();
// Blocks until the server of the kept connection has gone (true), without an
// Xlib call, or until limit has passed (false); false at once when no
// connection was kept.
bool WaitForHeldConnectionLoss(std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The line a program prints when Problem() answers:
// "<program>: no display could be opened (<problem>).<advice>\n".
std::string Message(const std::string& programName, const std::string& problem, const std::string& advice);

}  // namespace displaycheck
