#pragma once
// SDL ends its event wait under X by sending an X event to one of our
// stimulus windows, on a second connection to the X server. The server keeps
// no order between two connections: a wake-up sent while a window was still
// there may reach it after the window's destruction, which came later on the
// other connection, most often at the end of a run. That wake-up then fails
// with BadWindow, and Xlib's default handler ends the program although the
// run is complete (its response file too).
//
// The device host installs an X error handler in front of the one in place
// before SDL opens its connections, so that SDL's own handler passes errors
// on to it, and tells it each window it destroys. A BadWindow on X_SendEvent
// to one of those windows is reported (to the runner's log; to stderr in a
// program that gives no report) and goes no further; every other X error
// goes to the handler that was in place, with its usual effect.
struct SDL_Window;

namespace x11wakeup {

// Once per process; before SDL starts its X11 video driver.
void InstallErrorHandler();
// Where the line of a survived error goes; nullptr: stderr. It is called
// inside Xlib, on whichever thread read the error, and makes no Xlib call.
// A subject's terminal has no use for the line; the lab's log keeps it.
using Report = void (*)(const char* line);
void SetReport(Report report);
// The X window of an SDL window of the X11 driver, 0 for any other driver.
unsigned long WindowId(SDL_Window* window);
// Called before the window's X window is destroyed.
void WindowGone(unsigned long xid);

}  // namespace x11wakeup
