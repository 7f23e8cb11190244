#pragma once
// The end of a runner that cannot end its run in order and must end at once:
//
// - The display went away (the X server ended, its connection broke): seen
//   at once on the display check's own connection by a thread of its own,
//   whatever the GUI thread is busy with. Xlib, besides,
//   calls its I/O-error handler on whichever thread read the error, and
//   Qt's X platform calls exit(1) on the GUI thread once it finds its
//   connection broken. Neither may end the process through exit(): the exit
//   handlers and the destructors of the process's objects would run while
//   the run's threads still use them (a wait on a condition being destroyed
//   blocks for ever; SDL's state freed under its thread crashes it). So a
//   program that links this defines exit() itself: every call, a library's
//   too, is decided here before the C library's exit runs a single handler.
// - A signal (SIGTERM, SIGINT, SIGHUP) whose orderly end, as after Escape, has
//   not come within SIGNAL_GRACE_MS: the GUI thread that ends the run is
//   stuck.
//
// Neither waits for a thread of the run. In this order: the line that says
// why is the log's last (no line of another thread begins or is cut after
// it), the response line being written is finished and no other begins, the
// empty response file this start created is removed, the response files'
// locks and the one-copy lock are let go of with their files, one line goes
// to the standard error, and the process ends with status 1 through _exit.
// Should one of those steps block, the process still ends END_BOUND_MS after
// the end began.
#include <string>

namespace runnerend {

enum class Reason {
    // Xlib's I/O error, or Qt's exit() on a connection that broke.
    DisplayGone,
    // exit() called by a library during the run, the display still there.
    LibraryExit,
    // A signal came, and its orderly end did not within the grace.
    SignalNotHeeded,
};

constexpr int SIGNAL_GRACE_MS = 1500;
constexpr int END_BOUND_MS = 300;
// How long an exit() of a library waits to see whether the display went.
constexpr int EXIT_DISPLAY_WAIT_MS = 250;

// For a runner program (not a test that makes the application in its own
// process): from now on a signal that came is given SIGNAL_GRACE_MS to end
// the run, and Xlib's I/O errors and an exit() that is not the program's own
// end end it at once. Made on the GUI thread once the Qt application exists
// (Qt installs its own I/O-error handler as it connects), before the run.
void Enable(const std::string& programName);
// The program ends in order (its main returns): exit() is its own from here
// on. A signal's grace still bounds that end.
void EndsInOrder();

// The log's line of each reason, in the run's language, once it is read;
// until then a line in English.
void SetReasonLine(Reason reason, const std::string& line);
// The log's line of a reason ("!! ... !!").
std::string ReasonLine(Reason reason);

// From a signal handler (async-signal-safe): a signal came. Nothing before
// Enable.
void SignalCame();

// Ends the process now for reason, as above; any thread. A second call,
// while the first is under way, waits for the process to end.
[[noreturn]] void EndNow(Reason reason);

}  // namespace runnerend
