/*
 * Starts a private X desktop for a test and reads its windows back. Desktop makes a temporary
 * folder, starts Xvfb, learns the display number from a pipe, optionally starts openbox, and waits
 * until the manager both announces itself and answers a frame-extents request. Every wait is
 * bounded by a deadline, and the children are reaped on destruction. DesktopProbe keeps its own
 * Xlib connection and turns window properties, the window tree, focus and root pixels into plain
 * values. Its WaitFor loop re-checks a condition whenever root events arrive. It can also act on
 * the desktop with client messages, xdotool and windows of its own.
 */
#include "Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

// Bounds both start-up waits: the display number from Xvfb and the manager's readiness.
constexpr auto kStartTimeout = std::chrono::seconds(30);

// Splits PATH at ':' and checks each non-empty folder for an executable of that name. An unset
// PATH falls back to "/usr/bin:/bin", and for "/a::/b" it tries /a then /b.
bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Installed as the Xlib error handler, it discards errors such as a window that vanished between
// listing and reading, so they do not end the test process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Milliseconds left until the deadline, at least 0.
int LeftMs(std::chrono::steady_clock::time_point deadline) {
    // Clamped at 0 so poll never gets a negative timeout, which would block without limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True when the child has ended (and is reaped).
bool Ended(pid_t pid) {
    int status = 0;
    // WNOHANG returns 0 while the child runs and the pid once it is reaped. A pid of 0 or less is
    // never treated as ended.
    return pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid;
}

// Returns a property as 32-bit items, or an empty vector when the read fails, the property is
// missing or its format is not 32. Xlib hands format-32 data over as an array of C longs, so the
// unsigned long stride is right on 64-bit too. The read asks for up to 1<<16 items.
std::vector<unsigned long> WindowProperty(Display* display, Window window, Atom property, Atom type) {
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

// The window manager has taken the screen: WM_S0 is owned, and the root's
// _NET_SUPPORTING_WM_CHECK names a window that names itself.
bool WindowManagerAnnounced(Display* display) {
    // No owner of WM_S0 means no manager has claimed screen 0 yet.
    if (XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) == None) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const std::vector<unsigned long> root = WindowProperty(display, DefaultRootWindow(display), check, XA_WINDOW);
    // The self-reference check rules out a stale property that names some other window.
    if (root.empty() || root[0] == None) return false;
    const std::vector<unsigned long> own = WindowProperty(display, root[0], check, XA_WINDOW);
    return !own.empty() && own[0] == root[0];
}

// Asks the manager for the frame a window would get: it answers only from its
// event loop, which it enters after it has taken over the windows already
// there (a window mapped before then can be missed by openbox).
void RequestFrameExtents(Display* display, Window window) {
    // Sent to the root with the substructure masks, because that is where a manager selects
    // redirect and receives it. The flush makes the request leave before the caller's poll.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool FrameExtentsAnswered(Display* display, Window window) {
    // Answered once _NET_FRAME_EXTENTS exists on the window, whatever its values.
    return !WindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL).empty();
}

}  // namespace

// mkdtemp fills in the XXXXXX. The folder holds the logs and openbox's config and cache, and the
// manager starts only if the server came up.
Desktop::Desktop(const std::string& screen, bool windowManager) {
    char folder[] = "/tmp/zandrel-desktop-XXXXXX";
    if (!::mkdtemp(folder)) {
        m_problem = "no folder for the desktop's files";
        return;
    }
    m_folder = folder;
    StartServer(screen);
    if (Ready() && windowManager) StartWindowManager();
}

// The manager is stopped before its server. remove_all takes an error_code so a failure to delete
// cannot throw from the destructor.
Desktop::~Desktop() {
    Stop(m_wm);
    Stop(m_server);
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

// Only checks that the programs can be found and executed; it does not start them.
bool Desktop::Available(bool windowManager) { return OnPath("Xvfb") && (!windowManager || OnPath("openbox")); }

// The pipe is close-on-exec, but dup2 onto fd 3 gives Xvfb a copy without that flag, so only fd 3
// survives the exec. Once the parent closes the write end, Xvfb's exit shows up as end-of-file.
void Desktop::StartServer(const std::string& screen) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    const std::string log = m_folder + "/server.log";
    // A failed fork leaves m_server at -1, which skips the read loop and reports the log's
    // contents.
    m_server = ::fork();
    if (m_server == 0) {
        // Its own process group: a test that kills it reaches nothing else.
        ::setpgid(0, 0);
        ::dup2(pipe[1], 3);
        // Xvfb's stderr goes to the log, which becomes the reason text when start-up fails.
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, 2);
        // The server picks a free display itself and says which: servers of
        // tests started at the same moment never race for one number. It
        // never resets, which would refuse connections made as its last
        // client leaves.
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    // Reads one character at a time until a newline. Xvfb writing "5\n" yields ":5", while a
    // timeout, end-of-file or read error ends the loop with what was gathered so far.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (m_server > 0) {
        pollfd fd{pipe[0], POLLIN, 0};
        if (::poll(&fd, 1, LeftMs(deadline)) <= 0) break;
        char c = 0;
        if (::read(pipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(pipe[0]);
    // After a timeout the server may still be running; m_server stays set, so the destructor still
    // stops and reaps it.
    if (m_server < 0 || number.empty()) {
        std::string why;
        FILE* file = std::fopen(log.c_str(), "r");
        if (file) {
            char buffer[2048];
            // Keeps at most the first 2048 bytes of the log.
            why.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        m_problem = "Xvfb did not start: " + why;
        return;
    }
    m_display = ":" + number;
}

// The connection and the root selection are set up, and synced, before the fork, so no property
// openbox sets early can go unnoticed.
void Desktop::StartWindowManager() {
    ::Display* display = XOpenDisplay(m_display.c_str());
    if (!display) {
        m_problem = "cannot open " + m_display;
        return;
    }
    // Every change of the root's properties wakes the wait below.
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);
    m_wm = ::fork();
    if (m_wm == 0) {
        ::setpgid(0, 0);
        ::setenv("DISPLAY", m_display.c_str(), 1);
        // Its settings and cache in the desktop's folder, not the user's.
        ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_folder + "/cache").c_str(), 1);
        // openbox's stdout and stderr both go to this log, which the failure message points to.
        const int err = ::open((m_folder + "/openbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) {
            ::dup2(err, 1);
            ::dup2(err, 2);
        }
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Ready once it has announced itself and then answered from its event
    // loop: woken by the properties it sets, the question asked again at most
    // a quarter second apart (a manager still starting may drop it), and its
    // end noticed.
    const Window asker = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, asker, PropertyChangeMask);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    bool ready = false;
    // Each pass checks readiness first, re-sends the request while it is unanswered, then notices
    // the manager's end, and only then sleeps.
    while (m_wm > 0) {
        if (WindowManagerAnnounced(display)) {
            if (FrameExtentsAnswered(display, asker)) {
                ready = true;
                break;
            }
            RequestFrameExtents(display, asker);
        }
        if (Ended(m_wm)) {
            // Marked -1 because waitpid has already reaped it, so Stop will not signal a pid that
            // may be reused.
            m_wm = -1;
            break;
        }
        // Checked before polling so the loop ends rather than spinning on zero timeouts.
        if (LeftMs(deadline) == 0) break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, std::min(250, LeftMs(deadline)));
        // The events are only wake-ups and are discarded. XPending also pulls pending data off the
        // socket.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    // Runs on every outcome; the failure message is set only afterwards.
    XDestroyWindow(display, asker);
    XCloseDisplay(display);
    if (!ready) m_problem = "openbox did not take the screen " + m_display + " (see its log)";
}

// Setting pid to -1 makes a second call a no-op, as when the destructor runs after KillServer.
void Desktop::Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Bounded: one that does not end on SIGTERM is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Checks every 10 ms for up to 5 s, then SIGKILL and a blocking waitpid.
    while (!Ended(pid)) {
        if (LeftMs(deadline) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

// m_server becomes -1, so the destructor skips the server; m_wm is left for the destructor's Stop
// to reap.
void Desktop::KillServer() {
    if (m_server <= 0) return;
    ::kill(m_server, SIGKILL);
    ::waitpid(m_server, nullptr, 0);
    m_server = -1;
}

DesktopProbe::DesktopProbe(const std::string& display) {
    // On failure m_display stays null, and Valid() reports it.
    m_display = XOpenDisplay(display.c_str());
    if (!m_display) return;
    // XSetErrorHandler is process-wide in Xlib, so this affects every connection in the test.
    XSetErrorHandler(&IgnoreErrors);
    // Property changes cover stacking and activation; substructure events cover top-level windows
    // being mapped, moved or destroyed. Both wake WaitFor.
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask | SubstructureNotifyMask);
}

DesktopProbe::~DesktopProbe() {
    if (m_display) XCloseDisplay(m_display);
}

// only_if_exists is False, so an unknown name creates an atom rather than failing.
unsigned long DesktopProbe::Intern(const char* name) { return XInternAtom(m_display, name, False); }

std::vector<unsigned long> DesktopProbe::Windows(unsigned long window, const char* property, unsigned long type) {
    return WindowProperty(m_display, window, Intern(property), type);
}

std::vector<unsigned long> DesktopProbe::Stacking() {
    std::vector<unsigned long> stacking = Windows(DefaultRootWindow(m_display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (!stacking.empty()) return stacking;
    // No window manager keeps the list: the root's children, in the
    // server's own order (bottom first).
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children bottom to top, including windows no manager keeps, and nothing
    // on failure.
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        stacking.assign(children, children + count);
        if (children) XFree(children);
    }
    return stacking;
}

// Windows without _NET_WM_PID give -1 and so match no real process.
std::vector<unsigned long> DesktopProbe::WindowsOf(pid_t pid) {
    std::vector<unsigned long> mine;
    for (unsigned long window : Stacking())
        if (PidOf(window) == pid) mine.push_back(window);
    return mine;
}

unsigned long DesktopProbe::Active() {
    const auto active = Windows(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : active[0];
}

unsigned long DesktopProbe::Focus() {
    Window focus = None;
    int revert = 0;
    // The revert mode is read but not returned.
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

pid_t DesktopProbe::PidOf(unsigned long window) {
    const auto pid = Windows(window, "_NET_WM_PID", XA_CARDINAL);
    // -1 when the property is missing or unreadable.
    return pid.empty() ? -1 : static_cast<pid_t>(pid[0]);
}

std::string DesktopProbe::NameOf(unsigned long window) {
    char* name = nullptr;
    std::string text;
    // An empty string when there is no WM_NAME or it cannot be read.
    if (XFetchName(m_display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

unsigned long DesktopProbe::TransientFor(unsigned long window) {
    Window parent = None;
    // 0 when the window has no WM_TRANSIENT_FOR hint.
    return XGetTransientForHint(m_display, window, &parent) ? parent : 0;
}

bool DesktopProbe::HasState(unsigned long window, const char* state) {
    // Because Intern creates unknown atoms, an unknown state name just matches nothing.
    const unsigned long wanted = Intern(state);
    for (unsigned long s : Windows(window, "_NET_WM_STATE", XA_ATOM))
        if (s == wanted) return true;
    return false;
}

bool DesktopProbe::Mapped(unsigned long window) {
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped. A window that cannot be read counts as
    // not mapped.
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

// Translates the window's own origin to root coordinates, so a client inside a manager's frame
// still gets its screen position. The border is not included, and a failed read gives an all-zero
// rect.
ScreenRect DesktopProbe::Geometry(unsigned long window) {
    XWindowAttributes attributes{};
    ScreenRect rect;
    if (!XGetWindowAttributes(m_display, window, &attributes)) return rect;
    Window child = None;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &rect.x, &rect.y, &child);
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

ScreenRect DesktopProbe::Screen() {
    return {0, 0, DisplayWidth(m_display, DefaultScreen(m_display)),
            DisplayHeight(m_display, DefaultScreen(m_display))};
}

// The pixel for (x, y) sits at index y*width + x. A failed XGetImage, for example a rect past the
// screen edge, returns an empty vector.
std::vector<std::uint32_t> DesktopProbe::Pixels(const ScreenRect& rect) {
    std::vector<std::uint32_t> pixels;
    XImage* image =
        XGetImage(m_display, DefaultRootWindow(m_display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(rect.width) * rect.height);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// A line looks like `0x400001 pid 1234 "name" 200x100+10+20 transient for 0x400003 above`.
// Switching back to decimal after each hex value keeps pids and sizes decimal.
std::string DesktopProbe::Describe() {
    std::ostringstream text;
    text << "stacking, bottom first:";
    for (unsigned long window : Stacking()) {
        const ScreenRect r = Geometry(window);
        text << "\n  0x" << std::hex << window << std::dec << " pid " << PidOf(window) << " \"" << NameOf(window)
             << "\" " << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
        if (unsigned long parent = TransientFor(window)) text << " transient for 0x" << std::hex << parent << std::dec;
        if (HasState(window, "_NET_WM_STATE_ABOVE")) text << " above";
    }
    text << "\nactive 0x" << std::hex << Active() << ", focus 0x" << Focus() << std::dec;
    return text.str();
}

bool DesktopProbe::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Checked before any wait, so a condition that already holds returns at once even with a
        // zero timeout.
        if (condition()) return true;
        if (LeftMs(deadline) == 0) return false;
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&fd, 1, std::min(20, LeftMs(deadline)));
        // Discarding the queued events keeps Xlib's queue from growing; they serve only to wake
        // the poll.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }
}

unsigned long DesktopProbe::MakeWindow(const ScreenRect& rect, const std::string& name, std::uint32_t colour) {
    // The colour is used as the background pixel value.
    const Window window =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), 0, 0, colour);
    XStoreName(m_display, window, name.c_str());
    // Where it asked to be, as the stimulus window does.
    XSizeHints hints{};
    // User-specified position and size ask the manager to keep the window where the rect puts it.
    hints.flags = USPosition | USSize;
    hints.x = rect.x;
    hints.y = rect.y;
    hints.width = rect.width;
    hints.height = rect.height;
    XSetWMNormalHints(m_display, window, &hints);
    XMapWindow(m_display, window);
    XFlush(m_display);
    return window;
}

bool DesktopProbe::Key(const std::string& key) {
    // Runs xdotool through the shell on this probe's display, with its output thrown away. It
    // returns true only when the command exits 0.
    const std::string command =
        "DISPLAY=" + std::string(DisplayString(m_display)) + " xdotool key " + key + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void DesktopProbe::Activate(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a pager
    // The second field carries the request's timestamp.
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(m_display);
}

void DesktopProbe::FocusOn(unsigned long window) {
    // When the focus window becomes unviewable, the focus moves to its parent.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XFlush(m_display);
}

void DesktopProbe::Close(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    // The first field is the timestamp and the second is the source, the reverse of
    // _NET_ACTIVE_WINDOW's layout.
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // a pager
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(m_display);
}

}  // namespace testsupport
