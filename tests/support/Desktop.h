#pragma once
// A desktop of a test's own: an X server (Xvfb) with a window manager
// (openbox) on it, as a lab's PC has one. Nothing a test does there reaches
// the windows of tests running beside it, and the server can be killed under
// a program (a display that goes away).
//
// The window manager is taken as ready when it says so the freedesktop way
// (it owns the screen's WM_S0 selection, and the root window's
// _NET_SUPPORTING_WM_CHECK names a window whose own property names itself)
// and then answers a question from its event loop (_NET_REQUEST_FRAME_EXTENTS):
// openbox announces itself before it has taken over the windows already
// there, and a window mapped in between stays unmanaged.
// Every wait here is on X events or a child's end, bounded so that a test
// fails within seconds instead of hanging.
//
// DesktopProbe reads what the window manager says of the windows, through a
// connection of its own: the stacking order, the active window, the keyboard
// focus, a window's process, transient parent and state, and pixels.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

class Desktop {
public:
    // Starts Xvfb with a screen of that geometry ("<w>x<h>x<depth>") and, when
    // windowManager, openbox on it, and waits until both are ready.
    explicit Desktop(const std::string& screen = "1280x1024x24", bool windowManager = true);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // True when Xvfb (and openbox when asked for) can be started here at all:
    // a test skips without them.
    static bool Available(bool windowManager = true);

    // False with the reason in Problem() when a part did not start.
    bool Ready() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }
    // ":<number>", for DISPLAY.
    const std::string& Display() const { return m_display; }
    pid_t ServerPid() const { return m_server; }
    pid_t WindowManagerPid() const { return m_wm; }

    // Kills the X server (SIGKILL, as a crash or a pulled cable would end it)
    // and waits for it; the window manager goes with it.
    void KillServer();

private:
    void StartServer(const std::string& screen);
    void StartWindowManager();
    void Stop(pid_t& pid);

    std::string m_display;
    std::string m_problem;
    std::string m_folder;
    pid_t m_server = -1;
    pid_t m_wm = -1;
};

// A rectangle on the screen, in root coordinates.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(const ScreenRect& other) const {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
};

class DesktopProbe {
public:
    // Opens a connection to that display (ignored errors: a window may go
    // while it is read). Valid() is false when it cannot.
    explicit DesktopProbe(const std::string& display);
    ~DesktopProbe();
    DesktopProbe(const DesktopProbe&) = delete;
    DesktopProbe& operator=(const DesktopProbe&) = delete;
    bool Valid() const { return m_display != nullptr; }

    // The managed windows, bottom first (_NET_CLIENT_LIST_STACKING); with no
    // window manager, the root's children.
    std::vector<unsigned long> Stacking();
    // The managed windows of a process (_NET_WM_PID), bottom first.
    std::vector<unsigned long> WindowsOf(pid_t pid);
    // _NET_ACTIVE_WINDOW (0 when none).
    unsigned long Active();
    // The window that has the keyboard focus, as the server sees it (0 when
    // none, 1 for PointerRoot).
    unsigned long Focus();
    pid_t PidOf(unsigned long window);
    std::string NameOf(unsigned long window);
    unsigned long TransientFor(unsigned long window);
    bool HasState(unsigned long window, const char* state);  // "_NET_WM_STATE_ABOVE"
    bool Mapped(unsigned long window);
    // Where the window's own area is on the screen.
    ScreenRect Geometry(unsigned long window);
    // The screen's pixels in a rectangle (0x00RRGGBB), row by row.
    std::vector<std::uint32_t> Pixels(const ScreenRect& rect);
    ScreenRect Screen();
    // The stacking order as text, bottom first, for a test's message.
    std::string Describe();

    // Waits until the condition holds, looking again at every event of the
    // root window (stacking, activation), at most every 20 ms otherwise;
    // false when it still does not hold after the timeout.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // A plain window of this connection, mapped where asked and painted in
    // one colour (0xRRGGBB): another toolkit's window, as SDL's stimulus
    // window is to Qt. It lives as long as the probe.
    unsigned long MakeWindow(const ScreenRect& rect, const std::string& name, std::uint32_t colour);
    // Presses a key (an xdotool key name) on this display.
    bool Key(const std::string& key);

    // Sends _NET_ACTIVE_WINDOW for a window as a pager does (what clicking
    // it does under a window manager).
    void Activate(unsigned long window);
    // Gives a window the keyboard directly, as a program that activates its
    // own window does on a server without a window manager.
    void FocusOn(unsigned long window);
    // Sends _NET_CLOSE_WINDOW for a window as a pager does: the window
    // manager asks the window to close, as its close box does.
    void Close(unsigned long window);

private:
    unsigned long Intern(const char* name);
    std::vector<unsigned long> Windows(unsigned long window, const char* property, unsigned long type);

    ::_XDisplay* m_display = nullptr;
};

}  // namespace testsupport
