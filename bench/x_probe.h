#pragma once
// What the benchmarks that watch a real program of the suite from outside have
// in common: the clock and the ranks of their figures, the runner's private
// folders, the screen of a virtual X server read from its file, and the probe
// that looks at a pixel and presses keys and buttons through the server's
// XTest extension. The X11 and XTest libraries are loaded at run time, so a
// machine without them still runs the benchmark (it says what it lacks);
// without the X11 headers the probe is left out and PROBE_HAVE_X stays
// undefined.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XServerTime.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define PROBE_HAVE_X 1
#if __has_include(<X11/extensions/XInput2.h>)
#include <X11/extensions/XInput2.h>
#define PROBE_HAVE_XI2 1
#endif
#endif

namespace xprobe {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The one-minute load average now, the figure printed beside every row.
inline double LoadNow() {
    double l[1] = {-1};
    return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

// The value below which the given fraction of the figures lie (0.5 the
// median, 1 the largest).
inline double Rank(std::vector<double> v, double fraction) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t r = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(v.size())));
    return v[std::min(std::max<std::size_t>(r, 1), v.size()) - 1];
}

inline bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A new folder of its own under base, named prefix and six random
// characters; empty when it cannot be made.
inline fs::path MakeWorkFolder(const fs::path& base, const std::string& prefix) {
    std::string templ = (base / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) return {};
    return buffer.data();
}

// The folders a runner started by the probe keeps to itself: settings, temp
// folder with the log and runtime folder (a killed runner leaves its lock
// there), private as the runner wants them, and the responses and the other
// folders named.
inline void MakeRunnerFolders(const fs::path& root, std::initializer_list<const char*> others) {
    for (const char* sub : {"config/ORVIKdev", "tmp", "run", "responses"}) fs::create_directories(root / sub);
    for (const char* sub : others) fs::create_directories(root / sub);
    for (const char* sub : {"config/ORVIKdev", "tmp", "run"})
        fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace);
}

// In the runner's child process before it starts: its folders, the machine's
// sound device left alone unless the caller chose a driver.
inline void EnterRunnerFolders(const fs::path& root) {
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The child's output to nowhere: the benchmark's own lines stay readable.
inline void SilenceOutput() {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
}

// The screen of a virtual X server kept in a file (Xvfb -fbdir), mapped:
// the X dump format, a header of big-endian 32-bit fields, the colour map,
// then the pixels as the server draws them. A pixel read here costs no
// request, so a look never waits while the server copies the runner's page
// and looks can follow each other closely.
class ScreenFile {
public:
    ScreenFile() = default;
    ScreenFile(const ScreenFile&) = delete;
    ScreenFile& operator=(const ScreenFile&) = delete;
    ~ScreenFile() {
        if (m_map != MAP_FAILED) ::munmap(m_map, m_size);
    }
    // True when the file holds a 32-bit true-colour screen of the given size.
    bool Open(const std::string& path, int width, int height, std::string* why) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *why = "cannot open " + path;
            return false;
        }
        struct statfs where {};
        m_inMemory = ::fstatfs(fd, &where) == 0 && (where.f_type == TMPFS_FS_MAGIC || where.f_type == RAMFS_FS_MAGIC);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 100) {
            m_size = static_cast<std::size_t>(st.st_size);
            m_map = ::mmap(nullptr, m_size, PROT_READ, MAP_SHARED, fd, 0);
        }
        ::close(fd);
        if (m_map == MAP_FAILED) {
            *why = "cannot map " + path;
            return false;
        }
        const auto* bytes = static_cast<const unsigned char*>(m_map);
        auto field = [bytes](int i) {
            const unsigned char* q = bytes + 4 * i;
            return std::uint32_t{q[0]} << 24 | std::uint32_t{q[1]} << 16 | std::uint32_t{q[2]} << 8 | q[3];
        };
        const std::uint32_t header = field(0), w = field(4), h = field(5), byteOrder = field(7), bits = field(11),
                            line = field(12), red = field(14), green = field(15), blue = field(16), colours = field(19);
        const std::uint64_t start = std::uint64_t{header} + std::uint64_t{colours} * 12;
        if (header < 100 || w != static_cast<std::uint32_t>(width) || h != static_cast<std::uint32_t>(height) ||
            byteOrder != 0 || bits != 32 || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF || line < w * 4 ||
            start + std::uint64_t{line} * h > m_size) {
            *why = path + " is not a 32-bit screen of " + std::to_string(width) + " x " + std::to_string(height);
            return false;
        }
        m_pixels = bytes + start;
        m_line = line;
        return true;
    }
    // A screen file on a disk made reaction times look short, by up to tens
    // of milliseconds: most likely because a page of it that the disk has
    // written back stays read-only to the server until the file system has
    // journalled the next write, so the server's copy of a runner's page
    // waits on faults after the probe's pixel has changed and before the
    // runner's present returns.
    bool InMemory() const { return m_inMemory; }
    std::uint32_t Pixel(int x, int y) const {
        const auto* at = reinterpret_cast<const volatile std::uint32_t*>(
            m_pixels + static_cast<std::size_t>(y) * m_line + static_cast<std::size_t>(x) * 4);
        return *at & 0xFFFFFF;
    }

private:
    void* m_map = MAP_FAILED;
    std::size_t m_size = 0;
    const unsigned char* m_pixels = nullptr;
    std::size_t m_line = 0;
    bool m_inMemory = false;

    static constexpr long TMPFS_FS_MAGIC = 0x01021994;
    static constexpr long RAMFS_FS_MAGIC = 0x858458f6;
};

#if defined(PROBE_HAVE_X)
class XProbe {
public:
    XProbe() {
        m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        m_xtst = m_x11 ? ::dlopen("libXtst.so.6", RTLD_NOW) : nullptr;
        if (!m_xtst) return;
        auto open = reinterpret_cast<Display* (*)(const char*)>(::dlsym(m_x11, "XOpenDisplay"));
        m_getImage =
            reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
                ::dlsym(m_x11, "XGetImage"));
        m_keycode = reinterpret_cast<KeyCode (*)(Display*, KeySym)>(::dlsym(m_x11, "XKeysymToKeycode"));
        m_flush = reinterpret_cast<int (*)(Display*)>(::dlsym(m_x11, "XFlush"));
        m_close = reinterpret_cast<int (*)(Display*)>(::dlsym(m_x11, "XCloseDisplay"));
        m_key = reinterpret_cast<int (*)(Display*, unsigned, int, unsigned long)>(::dlsym(m_xtst, "XTestFakeKeyEvent"));
        m_button =
            reinterpret_cast<int (*)(Display*, unsigned, int, unsigned long)>(::dlsym(m_xtst, "XTestFakeButtonEvent"));
        m_motion =
            reinterpret_cast<int (*)(Display*, int, int, int, unsigned long)>(::dlsym(m_xtst, "XTestFakeMotionEvent"));
        if (!open || !m_getImage || !m_keycode || !m_flush || !m_close || !m_key || !m_button || !m_motion) return;
        m_display = open(nullptr);
        if (m_display) {
            m_width = DisplayWidth(m_display, DefaultScreen(m_display));
            m_height = DisplayHeight(m_display, DefaultScreen(m_display));
        }
    }
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    ~XProbe() {
        if (m_display) m_close(m_display);
    }
    bool Ready() const { return m_display != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Looks at the server's screen file from now on, if it is this
    // display's screen: same size, and the same colours as the server gives
    // at a few points, the probe's own pixel among them.
    bool UseScreenFile(const std::string& path, int probeX, int probeY, std::string* why) {
        auto file = std::make_unique<ScreenFile>();
        if (!file->Open(path, m_width, m_height, why)) return false;
        const int points[][2] = {{0, 0}, {probeX, probeY}, {m_width / 2, m_height / 2}, {m_width - 1, m_height - 1}};
        for (const auto& p : points) {
            Clock::time_point sent, answered;
            if (file->Pixel(p[0], p[1]) != RequestPixel(p[0], p[1], &sent, &answered)) {
                *why = path + " does not show what the X server shows";
                return false;
            }
        }
        m_screen = std::move(file);
        return true;
    }
    bool ReadsScreenFile() const { return m_screen != nullptr; }
    // What the looks read, for the pass's last line.
    std::string LooksAt() const {
        if (!m_screen) return "X requests";
        if (m_screen->InMemory()) return "the X server's screen file, in memory";
        return "the X server's screen file, on a disk (its copies wait on the disk's faults: give Xvfb -fbdir a "
               "folder in /dev/shm)";
    }

    // The colour (0xRRGGBB) at the point of the screen; the instant the
    // look began and the instant it had the answer.
    std::uint32_t Pixel(int x, int y, Clock::time_point* sent, Clock::time_point* answered) {
        if (m_screen) {
            *sent = Clock::now();
            std::uint32_t value = m_screen->Pixel(x, y);
            *answered = Clock::now();
            return value;
        }
        return RequestPixel(x, y, sent, answered);
    }
    // The colour alone, for a look that is not itself a figure.
    std::uint32_t Pixel(int x, int y) {
        if (m_screen) return m_screen->Pixel(x, y);
        Clock::time_point sent, answered;
        return RequestPixel(x, y, &sent, &answered);
    }

    // Whether any pixel of the rectangle (every step-th of each row and
    // column) is dark, each of its channels below 0x60: text on a light
    // page.
    bool AnyDark(int x0, int y0, int width, int height, int step) {
        auto dark = [](std::uint32_t v) {
            return (v >> 16 & 0xFF) < 0x60 && (v >> 8 & 0xFF) < 0x60 && (v & 0xFF) < 0x60;
        };
        x0 = std::max(0, x0);
        y0 = std::max(0, y0);
        width = std::min(width, m_width - x0);
        height = std::min(height, m_height - y0);
        if (width <= 0 || height <= 0) return false;
        if (m_screen) {
            for (int y = y0; y < y0 + height; y += step)
                for (int x = x0; x < x0 + width; x += step)
                    if (dark(m_screen->Pixel(x, y))) return true;
            return false;
        }
        XImage* image = m_getImage(m_display, DefaultRootWindow(m_display), x0, y0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return false;
        bool found = false;
        for (int y = 0; y < height && !found; y += step)
            for (int x = 0; x < width && !found; x += step)
                found = dark(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return found;
    }

    // The colour as the server answers a request for it: the request waits
    // behind whatever the server is doing.
    std::uint32_t RequestPixel(int x, int y, Clock::time_point* sent, Clock::time_point* answered) {
        *sent = Clock::now();
        XImage* image = m_getImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        *answered = Clock::now();
        if (!image) return 0xFFFFFFFF;
        std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // The key code the server gives the key symbol.
    unsigned KeyCodeOf(unsigned long keysym) { return m_keycode(m_display, keysym); }
    // Press (or release) of a key given by its key symbol; returns the
    // instant the request was handed to the server.
    Clock::time_point Key(unsigned long keysym, bool press) {
        unsigned code = m_keycode(m_display, keysym);
        m_key(m_display, code, press ? 1 : 0, 0);
        m_flush(m_display);
        return Clock::now();
    }
    void Tap(unsigned long keysym) {
        Key(keysym, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Key(keysym, false);
    }
    void MoveTo(int x, int y) {
        m_motion(m_display, -1, x, y, 0);
        m_flush(m_display);
    }
    // A press (or release) of the first button where the pointer is; the
    // instant the request was handed to the server.
    Clock::time_point Button(bool press) {
        m_button(m_display, 1, press ? 1 : 0, 0);
        m_flush(m_display);
        return Clock::now();
    }

private:
    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    Display* m_display = nullptr;
    int m_width = 0, m_height = 0;
    XImage* (*m_getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    KeyCode (*m_keycode)(Display*, KeySym) = nullptr;
    int (*m_flush)(Display*) = nullptr;
    int (*m_close)(Display*) = nullptr;
    int (*m_key)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*m_button)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*m_motion)(Display*, int, int, int, unsigned long) = nullptr;
    std::unique_ptr<ScreenFile> m_screen;
};

#if defined(PROBE_HAVE_XI2)
// The X server's own stamps of the probe's acts: every client that asks for
// the input devices' raw events (XInput 2) gets each one with the stamp the
// server gives the event it sends the runner. A runner dates an act by that
// stamp, so an act read here is the runner's own instant for it, and what
// is left of a reaction time's error is its origin's; the probe's own
// instant of an act is not, when the server takes the request late.
class ServerActStamps {
public:
    ServerActStamps() {
        m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        m_xi = m_x11 ? ::dlopen("libXi.so.6", RTLD_NOW) : nullptr;
        if (!m_xi) return;
        auto open = reinterpret_cast<Display* (*)(const char*)>(::dlsym(m_x11, "XOpenDisplay"));
        auto queryExtension =
            reinterpret_cast<Bool (*)(Display*, const char*, int*, int*, int*)>(::dlsym(m_x11, "XQueryExtension"));
        auto queryVersion = reinterpret_cast<Status (*)(Display*, int*, int*)>(::dlsym(m_xi, "XIQueryVersion"));
        auto select = reinterpret_cast<int (*)(Display*, Window, XIEventMask*, int)>(::dlsym(m_xi, "XISelectEvents"));
        m_pending = reinterpret_cast<int (*)(Display*)>(::dlsym(m_x11, "XPending"));
        m_next = reinterpret_cast<int (*)(Display*, XEvent*)>(::dlsym(m_x11, "XNextEvent"));
        m_getData = reinterpret_cast<Bool (*)(Display*, XGenericEventCookie*)>(::dlsym(m_x11, "XGetEventData"));
        m_freeData = reinterpret_cast<void (*)(Display*, XGenericEventCookie*)>(::dlsym(m_x11, "XFreeEventData"));
        m_flush = reinterpret_cast<int (*)(Display*)>(::dlsym(m_x11, "XFlush"));
        m_close = reinterpret_cast<int (*)(Display*)>(::dlsym(m_x11, "XCloseDisplay"));
        if (!open || !queryExtension || !queryVersion || !select || !m_pending || !m_next || !m_getData ||
            !m_freeData || !m_flush || !m_close)
            return;
        m_display = open(nullptr);
        int event = 0, error = 0, major = 2, minor = 2;
        if (!m_display || !queryExtension(m_display, "XInputExtension", &m_opcode, &event, &error) ||
            queryVersion(m_display, &major, &minor) != Success) {
            Close();
            return;
        }
        // From 2.1 on, raw events come during another client's grab too: a
        // button's release ends the runner's implicit grab.
        if (major < 2 || (major == 2 && minor < 1)) {
            Close();
            return;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
        select(m_display, DefaultRootWindow(m_display), &mask, 1);
        m_flush(m_display);
    }
    ServerActStamps(const ServerActStamps&) = delete;
    ServerActStamps& operator=(const ServerActStamps&) = delete;
    ~ServerActStamps() { Close(); }
    bool Ready() const { return m_display != nullptr; }

    // The acts seen so far are forgotten: the next Take answers with a later
    // one only.
    void Forget() {
        Drain();
        m_found = false;
    }
    // The runner's instant (ns on the steady clock) of the first key press
    // (keycode) or button release (button) read since Forget, once the
    // server has sent it: the middle of its stamp's millisecond, as the
    // runner maps a stamp (never later than the runner's own). Nothing yet:
    // false.
    bool Take(bool key, unsigned detail, std::int64_t* actNs) {
        Drain(key ? XI_RawKeyPress : XI_RawButtonRelease, detail);
        if (!m_found) return false;
        *actNs = m_actNs;
        return true;
    }

private:
    void Drain(int evtype = 0, unsigned detail = 0) {
        while (m_display && m_pending(m_display) > 0) {
            XEvent ev;
            m_next(m_display, &ev);
            XGenericEventCookie* cookie = &ev.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !m_getData(m_display, cookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (!m_found && evtype != 0 && cookie->evtype == evtype && static_cast<unsigned>(raw->detail) == detail) {
                const std::int64_t received =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
                // The runner's own reading of a stamp; the middle of its
                // millisecond, not the probe's earlier receipt, since the
                // runner reads the event later than the probe does.
                const platform::ActInstant act = platform::XServerTime::ActTime(raw->time, received);
                if (act.fromStamp) {
                    m_actNs = act.EarliestNs() + 500'000;
                    m_found = true;
                }
            }
            m_freeData(m_display, cookie);
        }
    }
    void Close() {
        if (m_display) m_close(m_display);
        m_display = nullptr;
    }

    void* m_x11 = nullptr;
    void* m_xi = nullptr;
    Display* m_display = nullptr;
    int m_opcode = -1;
    bool m_found = false;
    std::int64_t m_actNs = 0;
    int (*m_pending)(Display*) = nullptr;
    int (*m_next)(Display*, XEvent*) = nullptr;
    Bool (*m_getData)(Display*, XGenericEventCookie*) = nullptr;
    void (*m_freeData)(Display*, XGenericEventCookie*) = nullptr;
    int (*m_flush)(Display*) = nullptr;
    int (*m_close)(Display*) = nullptr;
};
#endif

// Key symbols (X11/keysymdef.h) the probes press.
constexpr unsigned long KEY_F = 0x66;         // XK_f
constexpr unsigned long KEY_SPACE = 0x20;     // XK_space
constexpr unsigned long KEY_TAB = 0xFF09;     // XK_Tab
constexpr unsigned long KEY_RETURN = 0xFF0D;  // XK_Return
constexpr unsigned long KEY_ESCAPE = 0xFF1B;  // XK_Escape

// The probe is the measuring instrument: where it may, it runs above every
// ordinary thread, so that a look, a key or a click is not stamped late
// because the machine was busy. The runner it starts gets the ordinary policy
// back and raises its own threads as it does in a lab.
inline bool RaiseProbePriority() {
    sched_param param{};
    param.sched_priority = std::min(45, sched_get_priority_max(SCHED_FIFO));
    return param.sched_priority > 0 && ::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}
#endif

}  // namespace xprobe
