// The web-page runner's page path, measured from outside on an X server: the
// real program (MorvathExpe) runs a generated experiment whose trial pages
// each fill the window with one colour and are one large NEXT_TRIAL link. The
// probe clicks the link through the server's XTest extension at an instant it
// stamps itself, then watches a screen pixel for the next page's colour (the
// command NEXT_TRIAL, which ends the trial and shows the next page with
// SHOW_TEMPLATE, to the new page's first paint) and the response file for
// the ended trial's line (click to line written).
//
//   web_page_bench [--runner PATH] [--pages N] [--label TEXT] [--screen-file FILE]
//
// Needs an X display (DISPLAY) and the X11 and XTest libraries, loaded at run
// time. --screen-file names the file in which Xvfb keeps its screen (Xvfb
// -fbdir FOLDER writes FOLDER/Xvfb_screen0); the pixel is then read from
// memory instead of asked of the server. Exits with 1 when a judged row
// misses its target. ZANDREL_BENCH_VERBOSE=1 leaves the runner's own output on
// the terminal.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define PROBE_HAVE_X 1
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double LoadNow() {
    double l[1] = {-1};
    return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

double Rank(std::vector<double> v, double fraction) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t r = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(v.size())));
    return v[std::min(std::max<std::size_t>(r, 1), v.size()) - 1];
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct Options {
    std::string runner;
    int pages = 200;
    std::string label = "idle";
    std::string screenFile;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--runner" && value) {
            o->runner = argv[++i];
        } else if (a == "--pages" && value) {
            const char* t = argv[++i];
            auto [p, ec] = std::from_chars(t, t + std::strlen(t), o->pages);
            if (ec != std::errc() || *p || o->pages < 2) return false;
        } else if (a == "--label" && value) {
            o->label = argv[++i];
        } else if (a == "--screen-file" && value) {
            o->screenFile = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--runner PATH] [--pages N] [--label TEXT] [--screen-file FILE]\n",
                         argv[0]);
            return false;
        }
    }
    if (o->runner.empty()) {
        std::error_code ec;
        o->runner = (fs::read_symlink("/proc/self/exe", ec).parent_path() / "MorvathExpe").string();
    }
    return true;
}

// Colours of the pages, at the probe's pixel.
constexpr std::uint32_t INTRO_COLOUR = 0x336699;
constexpr std::uint32_t PAGE_COLOURS[2] = {0xFF0000, 0x0000FF};

// A page of one colour that is a single link over the whole window: a click
// anywhere in it is the command. Trial pages carry NEXT_TRIAL as the name the
// runner turns into the link once the trial's commands have run.
std::string Page(std::uint32_t colour, const std::string& link) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%06X", colour);
    return std::string(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
               "<body style=\"margin:0;background:#") +
           rgb + "\"><a " + link +
           " style=\"display:block;width:100vw;height:100vh;text-decoration:none\">&nbsp;</a></body></html>";
}

std::string Script(int trials) {
    std::string s = "[INFORMATION]\r\nTITLE=Pages\r\nPURPOSE=Page path timing\r\n[TRIAL_DATA]\r\nFIELDS=<PAGE>\r\n";
    for (int i = 1; i <= trials; ++i) s += "TRIAL" + std::to_string(i) + "=<" + (i % 2 ? "a" : "b") + ".htm>\r\n";
    s += "[SETTINGS_GROUP1]\r\nTITLE=Pages\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-" +
         std::to_string(trials) +
         ">\r\nRESPONSE_FORMAT=<$SUBJECT><$TRIAL><$RESPONSE1>\r\n"
         "RESPONSE_ITEM1=<ITEM answer><VALUES yes no>\r\n";
    s += "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<#PAGE>\r\nX20=SHOW_NEXT_TRIAL_MARK\r\n";
    return s;
}

// Xvfb's screen file (the X dump format), mapped; see runner_e2e_bench.
class ScreenFile {
public:
    ~ScreenFile() {
        if (m_map != MAP_FAILED) ::munmap(m_map, m_size);
    }
    bool Open(const std::string& path, int width, int height) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 100) {
            m_size = static_cast<std::size_t>(st.st_size);
            m_map = ::mmap(nullptr, m_size, PROT_READ, MAP_SHARED, fd, 0);
        }
        ::close(fd);
        if (m_map == MAP_FAILED) return false;
        const auto* bytes = static_cast<const unsigned char*>(m_map);
        auto field = [bytes](int i) {
            const unsigned char* q = bytes + 4 * i;
            return std::uint32_t{q[0]} << 24 | std::uint32_t{q[1]} << 16 | std::uint32_t{q[2]} << 8 | q[3];
        };
        const std::uint32_t header = field(0), w = field(4), h = field(5), byteOrder = field(7), bits = field(11),
                            line = field(12), colours = field(19);
        const std::uint64_t start = std::uint64_t{header} + std::uint64_t{colours} * 12;
        if (header < 100 || w != static_cast<std::uint32_t>(width) || h != static_cast<std::uint32_t>(height) ||
            byteOrder != 0 || bits != 32 || line < w * 4 || start + std::uint64_t{line} * h > m_size)
            return false;
        m_pixels = bytes + start;
        m_line = line;
        return true;
    }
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
    ~XProbe() {
        if (m_display) m_close(m_display);
    }
    bool Ready() const { return m_display != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool UseScreenFile(const std::string& path) {
        auto file = std::make_unique<ScreenFile>();
        if (!file->Open(path, m_width, m_height)) return false;
        for (const auto& p : {std::pair{0, 0}, std::pair{m_width / 2, m_height / 2}})
            if (file->Pixel(p.first, p.second) != RequestPixel(p.first, p.second)) return false;
        m_screen = std::move(file);
        return true;
    }
    bool ReadsScreenFile() const { return m_screen != nullptr; }
    std::uint32_t Pixel(int x, int y) { return m_screen ? m_screen->Pixel(x, y) : RequestPixel(x, y); }
    std::uint32_t RequestPixel(int x, int y) {
        XImage* image = m_getImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }
    void MoveTo(int x, int y) {
        m_motion(m_display, -1, x, y, 0);
        m_flush(m_display);
    }
    // A press of the first button where the pointer is; the instant the
    // request was handed to the server.
    Clock::time_point Button(bool press) {
        m_button(m_display, 1, press ? 1 : 0, 0);
        m_flush(m_display);
        return Clock::now();
    }
    void Tap(unsigned long keysym) {
        const unsigned code = m_keycode(m_display, keysym);
        m_key(m_display, code, 1, 0);
        m_flush(m_display);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_key(m_display, code, 0, 0);
        m_flush(m_display);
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
constexpr unsigned long KEY_TAB = 0xFF09;     // XK_Tab
constexpr unsigned long KEY_RETURN = 0xFF0D;  // XK_Return

// The probe is the instrument: above ordinary threads where it may, so that a
// click or a look is not stamped late because the machine is busy.
bool RaiseProbePriority() {
    sched_param param{};
    param.sched_priority = std::min(45, sched_get_priority_max(SCHED_FIFO));
    return param.sched_priority > 0 && ::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

std::uintmax_t ResponseBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code sizeError;
        const auto size = entry.file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return 2;
    std::printf("\n== web-page runner, page path, %s, real program under X, clicks through XTest ==\n",
                o.label.c_str());
#if !defined(PROBE_HAVE_X)
    std::printf("not built: no X11 headers\n");
    return 0;
#else
    XProbe x;
    if (!std::getenv("DISPLAY") || !x.Ready()) {
        std::printf("needs an X display and the XTest library\n");
        return 0;
    }
    if (::access(o.runner.c_str(), X_OK) != 0) {
        std::printf("no runner at %s\n", o.runner.c_str());
        return 1;
    }
    const bool screenFile = !o.screenFile.empty() && x.UseScreenFile(o.screenFile);
    const bool raised = RaiseProbePriority();

    std::string templ = (fs::temp_directory_path() / "zandrel-web-XXXXXX").string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) return 1;
    const fs::path root = buffer.data();
    for (const char* sub : {"config/ORVIKdev", "tmp", "run", "responses", "stimuli", "scripts"})
        fs::create_directories(root / sub);
    for (const char* sub : {"config/ORVIKdev", "tmp", "run"})
        fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(root / "config/ORVIKdev/registry.ini", "[Software\\ORVIKdev\\ZandrelPackage]\r\nDirStimuli=sz:\"" +
                                                         (root / "stimuli").string() + "\"\r\nDirResponse=sz:\"" +
                                                         (root / "responses").string() +
                                                         "\"\r\nSubjectCode=sz:\"PROBE1\"\r\nSubjectGroup=sz:\"1\"\r\n"
                                                         "AuthoriseResponseOverwriting=dword:0x00000001\r\n");
    WriteFile(root / "scripts" / "intro.htm", Page(INTRO_COLOUR, "href=\"COMMAND::INSTRUCTIONS_READ\""));
    WriteFile(root / "stimuli" / "a.htm", Page(PAGE_COLOURS[0], "name=\"COMMAND::NEXT_TRIAL\""));
    WriteFile(root / "stimuli" / "b.htm", Page(PAGE_COLOURS[1], "name=\"COMMAND::NEXT_TRIAL\""));
    const fs::path script = root / "scripts" / "pages.ksc";
    // One trial more than pages measured: the last click ends the run.
    WriteFile(script, Script(o.pages + 1));
    fs::last_write_time(script, fs::file_time_type::clock::now() - std::chrono::minutes(10));

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::unsetenv("QT_QPA_PLATFORM");
        int null = std::getenv("ZANDREL_BENCH_VERBOSE") ? -1 : ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl(o.runner.c_str(), o.runner.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int cx = x.Width() / 2, cy = x.Height() / 2;
    x.MoveTo(cx, cy);
    std::string failure;
    auto waitFor = [&](auto done, std::chrono::milliseconds limit, auto between) {
        const auto deadline = Clock::now() + limit;
        auto last = Clock::now() - std::chrono::hours(1);
        while (Clock::now() < deadline) {
            if (done()) return true;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
            if (Clock::now() - last > std::chrono::milliseconds(700)) {
                between();
                last = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // Instructions: click the page; the phase page's link is reached with
    // the keyboard (it is not where the probe clicks).
    bool ready = waitFor([&] { return x.Pixel(cx, cy) == INTRO_COLOUR; }, std::chrono::seconds(120), [] {});
    if (!ready) failure = "no instructions seen; ";
    if (ready) {
        x.Button(true);
        x.Button(false);
        ready = waitFor([&] { return x.Pixel(cx, cy) == PAGE_COLOURS[0]; }, std::chrono::seconds(30),
                        [&] {
                            x.Tap(KEY_TAB);
                            x.Tap(KEY_RETURN);
                        });
    }
    std::vector<double> paint, line;
    if (!ready) {
        char seen[96];
        std::snprintf(seen, sizeof seen, "no first trial page seen (the screen's centre shows 0x%06X)",
                      x.Pixel(cx, cy));
        failure += seen;
    }
    std::uint32_t seed = 4242u;
    for (int page = 0; ready && page < o.pages; ++page) {
        const std::uint32_t now = PAGE_COLOURS[page % 2], next = PAGE_COLOURS[(page + 1) % 2];
        // The next-trial link is made once the page has loaded: the subject
        // reads for a while first.
        seed = seed * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::milliseconds(250 + (seed >> 8) % 150));
        const std::uintmax_t before = ResponseBytes(root / "responses");
        // A link follows on the release: the click's instant is the
        // release's, as a subject's click is done when the button comes up.
        x.Button(true);
        const Clock::time_point clicked = x.Button(false);
        Clock::time_point painted{}, written{};
        const auto deadline = clicked + std::chrono::seconds(10);
        while (Clock::now() < deadline && (painted == Clock::time_point{} || written == Clock::time_point{})) {
            if (painted == Clock::time_point{} && x.Pixel(cx, cy) == next) painted = Clock::now();
            if (written == Clock::time_point{} && ResponseBytes(root / "responses") > before) written = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (painted == Clock::time_point{} || written == Clock::time_point{}) {
            failure = std::string("page ") + std::to_string(page + 1) +
                      (painted == Clock::time_point{} ? ": no next page seen" : ": no response line written");
            break;
        }
        paint.push_back(MsBetween(clicked, painted));
        line.push_back(MsBetween(clicked, written));
        (void)now;
    }
    const double load = LoadNow();
    ::kill(pid, SIGTERM);
    if (!waitFor([] { return false; }, std::chrono::seconds(5), [] {})) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    bool missed = !failure.empty();
    std::printf("%-44s %6s %10s %10s %10s  %-14s %-4s %s\n", "figure (ms)", "n", "median", "p99", "max", "target",
                "met", "load");
    auto row = [&](const char* name, const std::vector<double>& v, const char* note) {
        if (v.empty()) {
            std::printf("%-44s %6s %10s %10s %10s  %-14s %-4s %.2f\n", name, "-", "-", "-", "-", "median <= 17", "NO",
                        load);
            return;
        }
        const bool met = Rank(v, 0.5) <= 17.0 && v.size() >= static_cast<std::size_t>(o.pages);
        missed = missed || !met;
        std::printf("%-44s %6zu %10.3f %10.3f %10.3f  %-14s %-4s %.2f\n", name, v.size(), Rank(v, 0.5), Rank(v, 0.99),
                    Rank(v, 1.0), "median <= 17", met ? "yes" : "NO", load);
        std::printf("    %s\n", note);
    };
    row("NEXT_TRIAL click to the next page's paint", paint,
        "from the XTest click on the page's link to the next page's colour at the screen's centre; the click's way "
        "through the X server and the web view to the command is included");
    row("click to the response line written", line,
        "from the same click to the ended trial's line in the response file");
    if (!failure.empty()) std::printf("failed: %s\n", failure.c_str());
    std::printf("probe priority raised: %s; looks at the pixel: %s\n", raised ? "yes" : "no",
                screenFile ? "the X server's screen file" : "X requests");
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return missed ? 1 : 0;
#endif
}
