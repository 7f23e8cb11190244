/*
 * Keeps a list of X windows the host has destroyed, plus an X error handler placed in front of the
 * previous one. The handler swallows a BadWindow error from X_SendEvent aimed at a listed window
 * and hands every other error back. WindowId turns an SDL window into its X id and WindowGone
 * records that id. OnError checks the list under the same lock, on whichever thread Xlib reports
 * from. InstallErrorHandler must run before SDL opens its connections.
 */
#include "X11WakeUpErrors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace x11wakeup {

namespace {

std::mutex g_lock;
std::vector<unsigned long> g_gone;  // X ids are not reused by a connection
XErrorHandler g_previous = nullptr;
// Atomic because OnError reads it on Xlib's reporting thread while SetReport may run on another.
std::atomic<Report> g_report{nullptr};

bool IsGone(unsigned long xid) {
    std::lock_guard<std::mutex> guard(g_lock);
    return std::find(g_gone.begin(), g_gone.end(), xid) != g_gone.end();
}

// Runs inside Xlib on whichever thread read the error: no Xlib call here.
int OnError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent && IsGone(error->resourceid)) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "X error ignored: SDL's wake-up reached stimulus window 0x%lx after it was closed "
                      "(BadWindow, X_SendEvent)",
                      error->resourceid);
        if (Report report = g_report.load())
            report(line);
        else
            std::fprintf(stderr, "%s\n", line);
        return 0;
    }
    // With no earlier handler the error is dropped, so it does not end the program.
    return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void InstallErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { g_previous = XSetErrorHandler(&OnError); });
}

void SetReport(Report report) { g_report.store(report); }

unsigned long WindowId(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

void WindowGone(unsigned long xid) {
    if (!xid) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_gone.push_back(xid);
}

}  // namespace x11wakeup
