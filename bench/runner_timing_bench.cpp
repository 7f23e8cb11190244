// Timing and throughput figures of the main runner, measured the way a lab
// measures an experiment runner before trusting it: each figure is taken over
// many samples and printed as median, 99th percentile and maximum next to its
// target. The benchmark drives the runner's own units (device host, input
// thread, page flip, sound mixer, response-file sink, script model and engine)
// exactly as a run does; nothing in it is timed against its own code.
//
//   runner_timing_bench [--samples N] [--label TEXT] [--dir FOLDER]
//   runner_timing_bench --script [--trials N] [--label TEXT] [--dir FOLDER]
//
// The second form takes the script figure alone, in a process of its own, so
// that its peak memory is the script's and not the devices'.
//
// When the device host runs on X, key presses are made by the X server
// (XTest) and reach the stimulus window as a keyboard's do; otherwise they are
// put into SDL's event queue, which runs the device host's watch (where every
// key is stamped) at once. The keyboard's own scan and USB polling come on top
// in both cases (docs/timing.md).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IniFile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "ResponseFileSink.h"
#include "ScriptZandrel.h"
#include "Thread.h"

#if defined(ZANDREL_BENCH_RUNNER)
#include <SDL.h>

#include "DirectInputBase.h"
#include "SdlHost.h"
#include "SoundMixer.h"
#include "ZandrelSound.h"
#if __has_include("DirectDraw.h")
#define BENCH_HAVE_DRAW 1
#include "DirectDraw.h"
#endif
#if __has_include("SZandrelInput.h")
#define BENCH_HAVE_INPUT 1
#include "SZandrelInput.h"
#endif
#endif

#if defined(ZANDREL_BENCH_ENGINE)
#include "EngineZandrel.h"
#include "Events.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "SdlZandrelDevices.h"
#endif

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Stats {
    std::size_t count = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
    double min = 0;
};

inline double NearestRank(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    if (rank == 0) rank = 1;
    return sorted[std::min(rank, sorted.size()) - 1];
}

inline Stats Summarise(std::vector<double> samples) {
    Stats s;
    s.count = samples.size();
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.median = NearestRank(samples, 0.5);
    s.p99 = NearestRank(samples, 0.99);
    s.max = samples.back();
    s.min = samples.front();
    return s;
}

// One printed row. A figure that could not be taken says why in `missing`.
struct Figure {
    std::string name;
    std::string target;  // as printed; empty: reported without a target
    std::vector<double> samples;
    std::function<bool(const Stats&)> met;  // null: no target
    std::string missing;
    std::string note;
    // A row that cannot fail by construction (what it times is taken on the
    // same thread right after the instant it is timed from): it shows that
    // the path works, and gets no verdict.
    bool pathCheck = false;
};

inline void PrintHeader(const std::string& title) {
    std::printf("\n== %s ==\n", title.c_str());
    std::printf("%-38s %6s %10s %10s %10s  %-30s %s\n", "figure (ms)", "n", "median", "p99", "max", "target", "met");
}

inline void PrintRow(const Figure& f) {
    if (!f.missing.empty()) {
        std::printf("%-38s %6s %10s %10s %10s  %-30s %s\n", f.name.c_str(), "-", "-", "-", "-", f.target.c_str(),
                    f.missing.c_str());
        return;
    }
    Stats s = Summarise(f.samples);
    const char* verdict = "-";
    if (f.met) verdict = f.met(s) ? "yes" : "NO";
    std::printf("%-38s %6zu %10.3f %10.3f %10.3f  %-30s %s\n", f.name.c_str(), s.count, s.median, s.p99, s.max,
                f.target.c_str(), verdict);
    if (!f.note.empty()) std::printf("    %s\n", f.note.c_str());
    std::fflush(stdout);
}

// One row over several runs of the same figure: the median of the runs'
// medians, the smallest, middle and largest of their 99th percentiles and
// the largest maximum. The verdict is the worst run's: a target is met only
// when every run met it.
inline void PrintRunsHeader(const std::string& title, std::size_t runs) {
    std::printf("\n== %s, %zu runs ==\n", title.c_str(), runs);
    std::printf("%-38s %6s %9s %9s %9s %9s %9s  %-28s %s\n", "figure (ms)", "n/run", "median", "p99 min", "p99 med",
                "p99 max", "max", "target", "met");
}

inline void PrintRunsRow(const std::vector<Figure>& runs) {
    const Figure& f = runs.front();
    std::string missing;
    std::vector<Stats> stats;
    // Each run is judged by its own test: a row whose verdict rests on
    // figures of its run other than the printed samples (the reaction time's
    // |error|) carries them in its test. The note shown is the first run's,
    // or that of the first run that missed.
    bool met = true;
    const std::string* note = &f.note;
    for (const Figure& r : runs) {
        if (!r.missing.empty()) {
            missing = r.missing;
            continue;
        }
        stats.push_back(Summarise(r.samples));
        if (r.met && !r.met(stats.back())) {
            if (met && r.note != f.note) note = &r.note;
            met = false;
        }
    }
    if (stats.empty()) {
        std::printf("%-38s %6s %9s %9s %9s %9s %9s  %-28s %s\n", f.name.c_str(), "-", "-", "-", "-", "-", "-",
                    f.target.c_str(), missing.c_str());
        return;
    }
    std::vector<double> medians, p99s;
    double max = 0;
    std::size_t count = 0;
    for (const Stats& st : stats) {
        medians.push_back(st.median);
        p99s.push_back(st.p99);
        max = std::max(max, st.max);
        count = std::max(count, st.count);
    }
    std::sort(medians.begin(), medians.end());
    std::sort(p99s.begin(), p99s.end());
    const char* verdict = "-";
    if (f.pathCheck)
        verdict = "path check";
    else if (f.met)
        verdict = met && missing.empty() ? "yes" : "NO";
    std::printf("%-38s %6zu %9.3f %9.3f %9.3f %9.3f %9.3f  %-28s %s\n", f.name.c_str(), count,
                NearestRank(medians, 0.5), p99s.front(), NearestRank(p99s, 0.5), p99s.back(), max,
                f.pathCheck ? "" : f.target.c_str(), verdict);
    if (!note->empty()) std::printf("    %s%s\n", note == &f.note ? "" : "a run that missed: ", note->c_str());
    if (!missing.empty()) std::printf("    a run could not take it: %s\n", missing.c_str());
    std::fflush(stdout);
}

// Sleeps to an absolute point of the monotonic clock: a late wake-up does not
// push the following deadlines back.
inline void SleepUntil(Clock::time_point when) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// A small generator of our own, so that runs are repeatable and no C library
// generator is touched.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : m_state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    // Uniform in [0, 1).
    double Next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }
    double Between(double low, double high) { return low + (high - low) * Next(); }

private:
    std::uint64_t m_state;
};

}  // namespace bench

namespace {

using bench::Clock;
using bench::Figure;
using bench::MsBetween;

struct Options {
    int samples = 1000;
    int runs = 5;
    int trials = 10000;
    std::string label = "idle";
    std::string dir;
    bool script = false;
};

bool ParseInt(const char* text, int* out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, *out);
    return ec == std::errc() && ptr == end;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--script") {
            o->script = true;
        } else if (a == "--samples" && hasValue && ParseInt(argv[i + 1], &o->samples) && o->samples > 0) {
            ++i;
        } else if (a == "--runs" && hasValue && ParseInt(argv[i + 1], &o->runs) && o->runs > 0) {
            ++i;
        } else if (a == "--trials" && hasValue && ParseInt(argv[i + 1], &o->trials) && o->trials > 0) {
            ++i;
        } else if (a == "--label" && hasValue) {
            o->label = argv[++i];
        } else if (a == "--dir" && hasValue) {
            o->dir = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--samples N] [--runs N] [--label TEXT] [--dir FOLDER]\n"
                         "       %s --script [--trials N] [--runs N] [--label TEXT] [--dir FOLDER]\n",
                         argv[0], argv[0]);
            return false;
        }
    }
    return true;
}

// A private working folder for the files the figures need.
std::string MakeWorkFolder(const std::string& parent) {
    std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string templ = (base / "zandrel-bench-XXXXXX").string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) return {};
    return buffer.data();
}

std::string FileSystemName(const std::string& folder) {
    struct statfs st {};
    if (::statfs(folder.c_str(), &st) != 0) return "unknown";
    switch (static_cast<unsigned long>(st.f_type)) {
        case 0xEF53:
            return "ext4";
        case 0x01021994:
            return "tmpfs (no disk behind it)";
        case 0x794C7630:
            return "overlayfs";
        case 0x58465342:
            return "xfs";
        case 0x9123683E:
            return "btrfs";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "type 0x%lx", static_cast<unsigned long>(st.f_type));
            return text;
        }
    }
}

// ---------------------------------------------------------------------------
// Response line: one line appended and made durable by the sink every run
// uses.

Figure MeasureResponseLine(const Options& o, const std::string& folder) {
    Figure f{"response line written and durable",
             "p99 <= 2",
             {},
             [](const bench::Stats& s) { return s.p99 <= 2.0; },
             {},
             {}};
    ResponseFileSink& sink = ResponseFileSink::Default();
    std::string path = folder + "/bench_AB121.rsp";
    ResponseSinkError error;
    if (!sink.Create(path, error)) {
        f.missing = "cannot create the file: " + error.text;
        return f;
    }
    for (int i = 0; i < o.samples; ++i) {
        std::string line = "AB12\t1\tFirst group\t" + std::to_string(i + 1) +
                           "\ttable\tleft\tleft\tok\t512\t100 %\t2026-12-12 ; 9:5:3\tlexical\tlab A\t\r\n";
        auto t0 = Clock::now();
        bool ok = sink.Append(path, line, error);
        auto t1 = Clock::now();
        if (!ok) {
            f.missing = "append failed: " + error.text;
            return f;
        }
        f.samples.push_back(MsBetween(t0, t1));
    }
    f.note = "one write of the whole line, then fdatasync; file system: " + FileSystemName(folder);
    return f;
}

}  // namespace

namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit stereo tone at the device's rate, so that no resampling hides in
// the figure.
bool WriteTone(const std::string& path, int rate, int ms) {
    const int frames = rate * ms / 1000;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate));
        PutLe(data, static_cast<std::uint16_t>(v), 2);
        PutLe(data, static_cast<std::uint16_t>(v), 2);
    }
    std::string file = "RIFF";
    PutLe(file, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()), 4);
    file += "WAVEfmt ";
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);
    PutLe(file, 2, 2);
    PutLe(file, static_cast<std::uint32_t>(rate), 4);
    PutLe(file, static_cast<std::uint32_t>(rate * 4), 4);
    PutLe(file, 4, 2);
    PutLe(file, 16, 2);
    file += "data";
    PutLe(file, static_cast<std::uint32_t>(data.size()), 4);
    file += data;
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

}  // namespace

#if defined(ZANDREL_BENCH_ENGINE)
namespace {

// Boxes are answered at once (a question with yes) and echoed, so that a
// benchmark never waits for a person.
class AnsweringPrompt : public platform::Prompt {
public:
    int Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
             platform::PromptIcon) override {
        std::fprintf(stderr, "[box] %s: %s\n", caption.c_str(), text.c_str());
        return buttons == platform::PromptButtons::YesNo || buttons == platform::PromptButtons::YesNoCancel ||
                       buttons == platform::PromptButtons::YesNoDefaultNo
                   ? platform::IDYES
                   : platform::IDOK;
    }
};

// The settings of a run, kept inside the work folder: the user's own
// settings store is never read or written.
struct EngineSandbox {
    explicit EngineSandbox(const std::string& folder) {
        stimuli = folder + "/stimuli";
        responses = folder + "/responses";
        program = folder + "/program";
        for (const std::string& f : {stimuli, responses, program}) std::filesystem::create_directories(f);
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        previous = platform::SetPrompt(&prompt);
        config = std::make_unique<PackageConfig>();
        config->SetSubjectCode("AB12", false);
        config->SetSubjectGroup("1", false);
        config->SetDirStimuli(stimuli.c_str(), false);
        config->SetDirResponse(responses.c_str(), false);
        config->SetAuthoriseResponseOverwriting(1);
        config->SetKeyboard(1);
        config->SetJoystick(0);
        config->SetProgramDirectory(program);
    }
    ~EngineSandbox() { platform::SetPrompt(previous); }

    std::string stimuli, responses, program;
    AnsweringPrompt prompt;
    platform::Prompt* previous = nullptr;
    std::unique_ptr<PackageConfig> config;
};

// A script whose trials each run `events` with the trial's value D.
std::string TimingScript(const std::vector<int>& values, const std::string& events) {
    std::string s =
        "[INFORMATION]\r\nTITLE=Timing\r\nPURPOSE=Benchmark\r\nDATE=2026-12-12\r\nVERSION=1\r\n"
        "AUTHOR=Bench\r\n\r\n[TRIAL_DATA]\r\nFIELDS=<D>\r\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        s += "TRIAL" + std::to_string(i + 1) + "=<" + std::to_string(values[i]) + ">\r\n";
    s += "\r\n[SETTINGS_GROUP1]\r\nTITLE=G1\r\nTRIAL_ORDER=<1-" + std::to_string(values.size()) +
         ">\r\nINPUT=<left CK_F><right CK_J>\r\nCORRECT=<left>\r\nRESPONSE_FORMAT=<$TRIAL><$RTIME>\r\n\r\n"
         "[TRIAL_EVENTS]\r\n" +
         events;
    return s;
}

// Dates a file ten minutes back, as a script saved before its run is: the
// profile cache re-reads files changed in the last seconds at every access.
void SettleFile(const std::string& path) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 600;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

}  // namespace
#endif

#if defined(ZANDREL_BENCH_RUNNER)
namespace {

// Key presses through the X server, as a keyboard's reach the runner: the
// XTest extension makes the server produce them. Loaded at run time, so that
// the benchmark needs no X development files and runs without X.
class XKeyboard {
public:
    XKeyboard() {
        m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        m_xtst = m_x11 ? ::dlopen("libXtst.so.6", RTLD_NOW) : nullptr;
        if (!m_xtst) return;
        auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(m_x11, "XOpenDisplay"));
        auto toKeycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(::dlsym(m_x11, "XKeysymToKeycode"));
        m_close = reinterpret_cast<int (*)(void*)>(::dlsym(m_x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<int (*)(void*)>(::dlsym(m_x11, "XFlush"));
        m_fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(::dlsym(m_xtst, "XTestFakeKeyEvent"));
        if (!open || !toKeycode || !m_close || !m_flush || !m_fake) return;
        m_display = open(nullptr);
        if (m_display) m_keycode = toKeycode(m_display, 0x61);  // the "a" key
    }
    ~XKeyboard() {
        if (m_display) m_close(m_display);
        if (m_xtst) ::dlclose(m_xtst);
        if (m_x11) ::dlclose(m_x11);
    }
    bool Ready() const { return m_display && m_keycode; }
    void Key(bool down) {
        m_fake(m_display, m_keycode, down ? 1 : 0, 0);
        m_flush(m_display);
    }

private:
    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
    unsigned m_keycode = 0;
    int (*m_close)(void*) = nullptr;
    int (*m_flush)(void*) = nullptr;
    int (*m_fake)(void*, unsigned, int, unsigned long) = nullptr;
};

// The thread that plays the keyboard: it runs at the highest priority, as a
// key's interrupt would, so that the injection itself is not what a loaded
// machine delays. Under X the keys go through the X server to the stimulus
// window; otherwise into SDL's event queue.
class KeyInjector {
public:
    explicit KeyInjector(bool throughX) : m_thread([this, throughX] { Main(throughX); }) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return m_started; });
    }
    ~KeyInjector() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Presses and releases the "a" key at `when`; returns the moment the
    // press was handed on.
    Clock::time_point PressAt(Clock::time_point when) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_when = when;
        m_pending = true;
        m_wake.notify_all();
        m_done.wait(lock, [this] { return !m_pending; });
        return m_pushed;
    }

    const char* Path() const { return m_x ? "X server (XTest) to the stimulus window" : "SDL event queue"; }

private:
    static void Push(bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_A;
        event.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&event);
    }

    void Main(bool throughX) {
        platform::Thread::TryRaiseCurrentPriority();
        std::unique_ptr<XKeyboard> x;
        if (throughX) {
            x = std::make_unique<XKeyboard>();
            if (!x->Ready()) x.reset();
        }
        std::unique_lock<std::mutex> lock(m_lock);
        m_x = x != nullptr;
        m_started = true;
        m_done.notify_all();
        for (;;) {
            m_wake.wait(lock, [this] { return m_pending || m_quit; });
            if (m_quit) return;
            Clock::time_point when = m_when;
            lock.unlock();
            bench::SleepUntil(when);
            Clock::time_point pushed = Clock::now();
            if (x) {
                x->Key(true);
                x->Key(false);
            } else {
                Push(true);
                Push(false);
            }
            lock.lock();
            m_pushed = pushed;
            m_pending = false;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    Clock::time_point m_when;
    Clock::time_point m_pushed;
    bool m_pending = false;
    bool m_quit = false;
    bool m_started = false;
    bool m_x = false;
    std::thread m_thread;
};

// Key stamp error: the keyboard device of the input path, acquired, with the
// key pushed at a known moment; the stamp the device hands on minus that
// moment.
Figure MeasureKeyStamp(const Options& o, KeyInjector& keys, bench::Lcg& random) {
    Figure f{"key stamp error",
             "median <= 0.25, p99 <= 1",
             {},
             [](const bench::Stats& s) { return s.median <= 0.25 && s.p99 <= 1.0; },
             {},
             {}};
    DirectInputBase device;
    if (device.Init(0, DIDEVICE_KEYBOARD) != S_OK || DevFailed(device.Acquire())) {
        f.missing = "keyboard device did not open";
        return f;
    }
    device.ClearEvents(true);
    int lost = 0;
    for (int i = 0; i < o.samples; ++i) {
        auto when = Clock::now() + std::chrono::microseconds(static_cast<int>(random.Between(500, 3000)));
        Clock::time_point pushed = keys.PressAt(when);
        // The input thread's read: wait for the device hub, then poll.
        bool found = false;
        for (int tries = 0; tries < 100 && !found; ++tries) {
            device.WaitForInput(std::chrono::milliseconds(10));
            device.Poll();
            INDATA event;
            for (int e = 0; device.GetEvent(e, &event); ++e) {
                if (event.state == 1 && !found) {
                    f.samples.push_back(MsBetween(pushed, event.stamp));
                    found = true;
                }
            }
        }
        if (!found) ++lost;
        // Keys that do not reach the stimulus window go to whatever window
        // has the focus: stop at once rather than type into it.
        if (i == 2 && lost == 3) {
            f.missing = std::string("keys do not reach the stimulus window (") + keys.Path() + ")";
            return f;
        }
    }
    f.note = std::string("keys through the ") + keys.Path();
    if (lost) f.note += "; " + std::to_string(lost) + " key presses were never read back";
    return f;
}

#if defined(BENCH_HAVE_INPUT)
// One round of an answer: the acquisition asked for, the answer made, the
// engine woken by it; the reaction time measured minus the true one.
struct AnswerRound {
    double error = 0.0;
    Clock::time_point asked, started, made, woke;
};

// Rounds of answers made at a known offset (2 to 30 ms) after the engine asked
// for the acquisition (the window opens then: an answer that comes before the
// input thread confirmed is still taken). answer(when) makes the answer at
// when and returns the instant it was made; after() runs once the wait ended,
// then the round rests so that nothing of it lands in the next window.
template <typename Answer, typename After>
std::vector<AnswerRound> TimeAnswers(SZandrelInput& input, int samples, bench::Lcg& random, Answer answer, After after,
                                     int* lost) {
    std::vector<AnswerRound> rounds;
    for (int i = 0; i < samples; ++i) {
        double offset = random.Between(2.0, 30.0);
        AnswerRound r;
        r.asked = Clock::now();
        if (!input.StartAcquisition()) {
            ++*lost;
            continue;
        }
        r.started = Clock::now();
        r.made = answer(r.asked +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(offset)));
        bool came = input.WaitForResponse(1000, true, true);
        r.woke = Clock::now();
        after();
        bench::SleepUntil(Clock::now() + std::chrono::milliseconds(20));
        if (!came || input.GetResponseCount() == 0) {
            ++*lost;
            continue;
        }
        r.error = input.GetFirstResponseTime() - MsBetween(r.asked, r.made);
        rounds.push_back(r);
    }
    return rounds;
}

// The errors of the rounds into the figure, its note telling the absolute
// error (which the targets are about) and the signed range.
void PutErrors(const std::vector<AnswerRound>& rounds, int lost, const std::string& prefix, Figure* f) {
    std::vector<double> absolute;
    for (const AnswerRound& r : rounds) {
        f->samples.push_back(r.error);
        absolute.push_back(std::fabs(r.error));
    }
    bench::Stats a = bench::Summarise(absolute);
    bench::Stats e = bench::Summarise(f->samples);
    char text[220];
    std::snprintf(text, sizeof text, "%s|error|: median %.3f, p99 %.3f, max %.3f; signed error from %.3f to %.3f",
                  prefix.c_str(), a.median, a.p99, a.max, e.min, e.max);
    f->note = text;
    if (lost) f->note += "; lost " + std::to_string(lost);
    if (!f->target.empty()) {
        double p99 = a.p99;
        f->met = [p99](const bench::Stats&) { return p99 <= 1.0; };
    }
}

// Reaction time error: the input thread of the runner, acquiring for a
// response window, and a key; also how long the engine took to learn of the
// answer, and the acquisition handshake.
void MeasureReactionTime(const Options& o, KeyInjector& keys, bench::Lcg& random, Figure* error, Figure* noticed,
                         Figure* handshake, Figure* window) {
    *error = Figure{"reaction time error", "|error| p99 <= 1", {}, nullptr, {}, {}};
    *noticed = Figure{"key to engine (wait + stop handshake)", "", {}, nullptr, {}, {}};
    *handshake = Figure{"acquisition start handshake", "", {}, nullptr, {}, {}};
    SZandrelInput input;
    if (!input.Start(0, INPUT_DEVICE_KEYBOARD)) {
        error->missing = noticed->missing = handshake->missing = "input thread did not start: " + input.GetErrorText();
        *window = Figure{"window at the input controller, no key", "", {}, nullptr, error->missing, {}};
        return;
    }
    input.SetFilters(false);
    int lost = 0;
    std::vector<AnswerRound> rounds = TimeAnswers(
        input, o.samples, random, [&](Clock::time_point when) { return keys.PressAt(when); }, [] {}, &lost);
    PutErrors(rounds, lost, "", error);
    for (const AnswerRound& r : rounds) {
        noticed->samples.push_back(MsBetween(r.made, r.woke));
        handshake->samples.push_back(MsBetween(r.asked, r.started));
    }

    // The response window as the input controller keeps it, with no key:
    // from the confirmed start, a wait of d that stops the acquisition when
    // it runs out; its end minus d.
    *window = Figure{"window at the input controller, no key", "", {}, nullptr, {}, {}};
    for (int i = 0; i < o.samples; ++i) {
        const int d = static_cast<int>(random.Between(5.0, 30.0));
        if (!input.StartAcquisition()) continue;
        auto started = Clock::now();
        input.WaitForResponse(static_cast<std::uint32_t>(d), true, true);
        window->samples.push_back(MsBetween(started, Clock::now()) - d);
    }
    window->note =
        "WaitForResponse(d, stop on time-out) overshoot; the engine's GET_INPUT window is this plus its own deadline "
        "arithmetic";
    input.Quit();
}
#endif

#if defined(BENCH_HAVE_INPUT)
// Joystick reaction time error: a virtual joystick's button pressed at a known
// offset after the engine asked for the acquisition; the reaction time the
// input thread measured minus that offset. Buttons are held states that the
// thread reads every millisecond while a joystick is open, so the error is
// that period plus the read. The joystick is the first one SDL lists; a real
// one attached to the machine would be opened instead of ours.
Figure MeasureJoystickReactionTime(const Options& o, bench::Lcg& random) {
    Figure f{"joystick reaction time error", "", {}, nullptr, {}, {}};
    SdlHost& host = SdlHost::Instance();
    int index = -1;
    int attached = 0;
    SDL_Joystick* pad = nullptr;
    host.Run([&] {
        attached = SDL_NumJoysticks();
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 4, 0);
        if (index >= 0) pad = SDL_JoystickOpen(index);
    });
    auto detach = [&] {
        host.Run([&] {
            if (pad) SDL_JoystickClose(pad);
            if (index >= 0) SDL_JoystickDetachVirtual(index);
        });
    };
    if (!pad || attached > 0) {
        f.missing = pad ? "a joystick is attached to this machine" : "no virtual joystick in this SDL";
        detach();
        return f;
    }
    auto setButton = [&](bool down) {
        Clock::time_point when;
        host.Run([&] {
            SDL_JoystickSetVirtualButton(pad, 0, down ? 1 : 0);
            when = Clock::now();
        });
        return when;
    };
    SZandrelInput input;
    if (!input.Start(0, INPUT_DEVICE_JOYSTICK)) {
        f.missing = "input thread did not start on the joystick: " + input.GetErrorText();
        detach();
        return f;
    }
    input.SetFilters(false);
    int lost = 0;
    // A held button is an answer again in the next window: it is let go as
    // soon as the wait ended.
    std::vector<AnswerRound> rounds = TimeAnswers(
        input, o.samples, random,
        [&](Clock::time_point when) {
            bench::SleepUntil(when);
            return setButton(true);
        },
        [&] { setButton(false); }, &lost);
    input.Quit();
    detach();
    PutErrors(rounds, lost, "virtual joystick read every 1 ms; ", &f);
    return f;
}
#endif

#if defined(BENCH_HAVE_DRAW)
// Flip: the whole-screen page handed to the device host and presented.
Figure MeasureFlip(const Options& o, DevWindow window, int width, int height) {
    Figure f{
        "flip (full-screen page)", "median <= 1", {}, [](const bench::Stats& s) { return s.median <= 1.0; }, {}, {}};
    DirectDraw draw;
    HRESULT created = draw.Create(window, false, width, height);
    if (DevFailed(created)) {
        f.missing = std::string("page not made: ") + draw.GetErrorText(created);
        return f;
    }
    for (int i = 0; i < o.samples; ++i) {
        draw.FillBackground(i % 2 ? 0x00FF0000 : 0x000000FF);
        auto t0 = Clock::now();
        HRESULT flipped = draw.Flip();
        auto t1 = Clock::now();
        if (DevFailed(flipped)) {
            f.missing = std::string("flip failed: ") + draw.GetErrorText(flipped);
            return f;
        }
        f.samples.push_back(MsBetween(t0, t1));
    }
    f.note = "page " + std::to_string(draw.GetPageWidth()) + " x " + std::to_string(draw.GetPageHeight()) +
             " pixels, video driver " + (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none");
    return f;
}
#endif

// Sound start: LoadAndPlay of a segment of a file already read once (so in
// the page cache), until the mixer has taken its first sample. The segment
// is shorter than one device buffer, so the mixer's first pass over it is
// also its last and IsPlaying turns false right then.
void MeasureSound(const Options& o, const std::string& folder, DevWindow window, Figure* start, Figure* call,
                  Figure* period) {
    *start = Figure{"sound start (LoadAndPlay to mixer)", "p99 <= one audio buffer", {}, nullptr, {}, {}};
    *call = Figure{"LoadAndPlay call, 1 s segment", "", {}, nullptr, {}, {}};
    *period = Figure{"audio buffer period (mixer passes)", "", {}, nullptr, {}, {}};
    ZandrelSound sound;
    if (!sound.Init(window)) {
        start->missing = call->missing = period->missing = "no audio device";
        return;
    }
    const int rate = SoundMixer::Instance().Rate();
    std::string path = folder + "/tone.wav";
    if (!WriteTone(path, rate > 0 ? rate : 44100, 1000)) {
        start->missing = call->missing = period->missing = "cannot write the wave file";
        return;
    }
    sound.GetDuration(path.c_str(), 0, -1);
    auto playAndWait = [&](float lengthMs, Clock::time_point* ended) {
        if (sound.LoadAndPlay(path.c_str(), 0.0f, lengthMs) < 0) return false;
        Clock::time_point t0 = Clock::now();
        while (sound.IsPlaying() && MsBetween(t0, Clock::now()) < 500) std::this_thread::yield();
        *ended = Clock::now();
        return true;
    };
    // Back to back, each short sound ends one mixer pass after the previous
    // one: the spacing of those ends is the mixer's period.
    Clock::time_point previous{}, ended{};
    for (int i = 0; i < 101; ++i) {
        if (!playAndWait(2.0f, &ended)) {
            start->missing = call->missing = period->missing = "LoadAndPlay failed";
            return;
        }
        if (i > 0) period->samples.push_back(MsBetween(previous, ended));
        previous = ended;
    }
    const double pass = bench::Summarise(period->samples).median;
    // The buffer's length in time: the longest segment that one pass of the
    // mixer, started just after the previous pass, plays to its end.
    auto onePass = [&](double lengthMs) {
        int votes = 0;
        for (int k = 0; k < 3; ++k) {
            Clock::time_point synced{}, done{};
            playAndWait(2.0f, &synced);
            playAndWait(static_cast<float>(lengthMs), &done);
            if (MsBetween(synced, done) < 1.5 * pass) ++votes;
        }
        return votes >= 2;
    };
    double low = 1.0, high = 100.0;
    for (int i = 0; i < 14; ++i) {
        double mid = (low + high) / 2;
        (onePass(mid) ? low : high) = mid;
    }
    const double buffer = low;
    // The sounds of a run start at any moment of the mixer's cycle: each one
    // here starts a random part of a buffer after the last pass.
    bench::Lcg random(777);
    int lost = 0;
    for (int i = 0; i < o.samples; ++i) {
        bench::SleepUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double, std::milli>(random.Between(0.0, buffer))));
        auto t0 = Clock::now();
        float length = sound.LoadAndPlay(path.c_str(), 0.0f, 2.0f);
        if (length < 0) {
            start->missing = "LoadAndPlay failed";
            return;
        }
        Clock::time_point t1 = t0;
        bool ended = false;
        while (MsBetween(t0, t1 = Clock::now()) < 500) {
            if (!sound.IsPlaying()) {
                ended = true;
                break;
            }
            std::this_thread::yield();
        }
        if (!ended)
            ++lost;
        else
            start->samples.push_back(MsBetween(t0, t1));
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "one buffer: %.2f ms (%.0f frames at %d Hz); a mixer pass every %.2f ms (audio driver %s)", buffer,
                  std::floor(buffer * rate / 1000.0), rate, pass,
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "none");
    start->note = text;
    if (lost) start->note += "; " + std::to_string(lost) + " sounds never reached the mixer";
    start->met = [buffer](const bench::Stats& s) { return s.p99 <= buffer; };
    for (int i = 0; i < o.samples; ++i) {
        auto t0 = Clock::now();
        sound.LoadAndPlay(path.c_str(), 0.0f, -1.0f);
        call->samples.push_back(MsBetween(t0, Clock::now()));
        sound.Stop();
        if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    call->note = "reads the file and converts the segment to the mixer's format on the engine's thread";
}

}  // namespace
#endif

namespace {

// The verification pass of the main engine over the script: every trial
// simulated without presenting anything, as the runner does before a run
// (it reads the script again, checks the settings and every stimulus).
void ScriptVerification(const Options& o, const std::string& folder, const std::string& path,
                        std::vector<Figure>* rows) {
    Figure f{"script verification", "<= 2000", {}, [](const bench::Stats& s) { return s.max <= 2000.0; }, {}, {}};
#if defined(ZANDREL_BENCH_ENGINE)
    EngineSandbox sandbox(folder);
    std::string tone = sandbox.stimuli + "/tone.wav";
    if (!WriteTone(tone, 44100, 300)) {
        f.missing = "cannot write the stimulus";
        rows->push_back(f);
        return;
    }
    EngineZandrel engine(MakeSdlZandrelDevices());
    platform::ManualResetEvent stop;
    engine.Init(path, true, sandbox.config.get());
    engine.SetStopEvent(&stop);
    // A first verification of a subject: no response file to replace (a
    // repeated run would otherwise stop at that question).
    std::error_code ignored;
    std::filesystem::remove_all(sandbox.responses, ignored);
    std::filesystem::create_directories(sandbox.responses, ignored);
    auto t0 = Clock::now();
    int result = engine.RunSimulation();
    auto t1 = Clock::now();
    if (result != 0)
        f.missing = "the verification failed (see the log)";
    else
        f.samples.push_back(MsBetween(t0, t1));
    f.note = std::to_string(o.trials) + " test and 10 training trials, each with a text, a sound and a response window";
#else
    (void)o;
    (void)folder;
    (void)path;
    f.missing = "not measured yet";
#endif
    rows->push_back(f);
}

// ---------------------------------------------------------------------------
// Script load and verification of a generated script of many trials.

long PeakMemoryKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A lexical-decision script of `trials` trials: words, sounds and answers in
// the trial data, a random order over all of them, a training block, feedback
// and a response line of the usual fields.
std::string GenerateScript(int trials) {
    std::string s;
    s.reserve(static_cast<std::size_t>(trials) * 48 + 2048);
    s += "[INFORMATION]\r\nTITLE=Generated lexical decision\r\nPURPOSE=Load and verification figures\r\n"
         "DATE=2026-12-12\r\nVERSION=1.0\r\nAUTHOR=Bench\r\n\r\n";
    s += "[TRIAL_DATA]\r\nFIELDS=<WORD><SOUND><ANSWER>\r\n";
    for (int i = 1; i <= trials; ++i) {
        s += "TRIAL" + std::to_string(i) + "=<word" + std::to_string(i) + "><tone.wav><" + (i % 2 ? "left" : "right") +
             ">\r\n";
    }
    s += "\r\n[SETTINGS_GROUP1]\r\nTITLE=First group\r\n";
    s += "TRAINING_ORDER=<RANDOM 1-" + std::to_string(std::min(trials, 10)) + ">\r\n";
    s += "TRIAL_ORDER=<RANDOM 1-" + std::to_string(trials) + ">\r\n";
    s += "INPUT=<left CK_F><right CK_J>\r\nCORRECT=<#ANSWER>\r\nPAUSE=500\r\n"
         "TEXT_FEEDBACK=<POSITIVE Good><NEGATIVE Wrong><NO_RESPONSE Late>\r\n"
         "RESPONSE_FORMAT=<$SUBJECT><$GROUP><$TRIAL><#WORD><$RESPONSE><$CORRECT><$RESP_STATUS><$RTIME>"
         "<$RESP_ITEM_SCORE><$DATE_SUBJECT>\r\n\r\n";
    s += "[TRIAL_EVENTS]\r\nX10=CLEAR_SCREEN<0x000000>\r\nX20=DISPLAY_TEXT<#WORD>\r\n"
         "X30=PLAY_SOUND<#SOUND><TIME_BEGIN 0><DURATION 200>\r\nX40=GET_INPUT<DELAY 2000>\r\n";
    return s;
}

int RunScriptFigure(const Options& o) {
    std::string folder = MakeWorkFolder(o.dir);
    if (folder.empty()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    std::string path = folder + "/generated.spt";
    {
        std::string text = GenerateScript(o.trials);
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::ofstream instructions(folder + "/generated.txt", std::ios::binary);
        instructions << "Press a key.\r\n";
    }
    // The verification logs every trial, as in a run: the log is a real file.
    LogExperiment::SetFolderOverride(folder);
    LibResourceString strings;
    LogExperiment log;
    log.Create("bench.log", true);
    log.SetVerbose(true);

    const long memoryBefore = PeakMemoryKb();
    // A script is usually saved well before its run; the profile cache treats
    // a file changed in the last few seconds apart, so both cases are timed.
    auto timeLoad = [&](const char* name, const char* target, bool settled) {
        Figure f{name, target, {}, nullptr, {}, {}};
        if (settled) f.met = [](const bench::Stats& s) { return s.max <= 500.0; };
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= settled ? 600 : 0;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        // Each load reads the file as a run's first load does.
        platform::IniFile::ClearCache();
        ScriptZandrel script;
        auto t0 = Clock::now();
        bool ok = script.Open(path.c_str(), 1, false);
        auto t1 = Clock::now();
        if (!ok)
            f.missing = "the generated script did not load (see the log)";
        else
            f.samples.push_back(MsBetween(t0, t1));
        if (ok && script.GetTrialCount() != o.trials) f.note = "unexpected trial count";
        return f;
    };
    // Several loads and verifications, each a sample of its row.
    std::vector<Figure> rows;
    for (int run = 0; run < o.runs; ++run) {
        Figure fresh = timeLoad("script load, file saved just now", "", false);
        Figure load = timeLoad("script load", "<= 500", true);
        std::vector<Figure> taken{load, fresh};
        ScriptVerification(o, folder, path, &taken);
        if (rows.empty()) {
            rows = taken;
            continue;
        }
        for (std::size_t i = 0; i < rows.size() && i < taken.size(); ++i) {
            rows[i].samples.insert(rows[i].samples.end(), taken[i].samples.begin(), taken[i].samples.end());
            if (!taken[i].missing.empty()) rows[i].missing = taken[i].missing;
        }
    }
    const long peak = PeakMemoryKb();
    // The real runner (with its window, Qt, SDL and the GL stack) is measured
    // by the end-to-end pass; this is the script model and the engine alone.
    Figure memory{"peak memory, script and engine (MB)", "", {static_cast<double>(peak) / 1024.0}, nullptr, {}, {}};
    char text[160];
    std::snprintf(text, sizeof text, "this process only, no window, Qt or SDL; %.1f MB before the script was loaded",
                  static_cast<double>(memoryBefore) / 1024.0);
    memory.note = text;
    rows.push_back(memory);

    bench::PrintHeader("script of " + std::to_string(o.trials) + " trials, " + std::to_string(o.runs) +
                       " loads and verifications, " + o.label);
    for (const Figure& f : rows) bench::PrintRow(f);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

}  // namespace

namespace {

// Rows that need the main engine, which drives GET_INPUT, WAIT and the pauses.
// The engine is prepared as for a run (script, response file, input thread)
// and its trial command list is executed trial after trial, with no key.
void EngineFigures(const Options& o, const std::string& folder, std::vector<Figure>* rows) {
    Figure window{"response window overshoot",
                  "median <= 0.2, p99 <= 1",
                  {},
                  [](const bench::Stats& s) { return s.median <= 0.2 && s.p99 <= 1.0; },
                  {},
                  {}};
    Figure wait{"WAIT overshoot", "p99 <= 1", {}, [](const bench::Stats& s) { return s.p99 <= 1.0; }, {}, {}};
    Figure pause{
        "pause between trials overshoot", "p99 <= 1", {}, [](const bench::Stats& s) { return s.p99 <= 1.0; }, {}, {}};
    // The machine's own floor for WAIT and the pause: a bare sleep to an
    // absolute deadline of the same length, on this thread, at its priority,
    // taken right after each of their samples (so under the same load).
    Figure bare{"reference: bare sleep overshoot", "", {}, nullptr, {}, {}};
    auto bareSleep = [&bare](int ms) {
        auto t0 = Clock::now();
        bench::SleepUntil(t0 + std::chrono::milliseconds(ms));
        bare.samples.push_back(MsBetween(t0, Clock::now()) - ms);
    };
#if defined(ZANDREL_BENCH_ENGINE) && defined(ZANDREL_BENCH_RUNNER)
    EngineSandbox sandbox(folder);
    bench::Lcg random(4242);
    std::vector<int> delays, waits, pauses;
    for (int i = 0; i < o.samples; ++i) {
        delays.push_back(static_cast<int>(random.Between(5.0, 30.0)));
        waits.push_back(static_cast<int>(random.Between(2.0, 20.0)));
        pauses.push_back(static_cast<int>(random.Between(5.0, 30.0)));
    }
    auto prepare = [&](EngineZandrel& engine, const std::string& name, const std::vector<int>& values,
                       const std::string& events, bool input) {
        std::string path = folder + "/" + name + ".spt";
        if (!WriteText(path, TimingScript(values, events))) return false;
        SettleFile(path);
        engine.Init(path, false, sandbox.config.get());
        engine.SetVerification(false);
        if (!engine.PrepareRun(false)) return false;
        return !input || engine.StartInput();
    };
    {
        EngineZandrel engine(MakeSdlZandrelDevices());
        if (!prepare(engine, "window", delays, "X10=GET_INPUT<DELAY #D>\r\n", true)) {
            window.missing = "the engine did not start its input";
        } else {
            for (int row = 0; row < o.samples; ++row) {
                auto t0 = Clock::now();
                int r = engine.ExecuteTrialCommands(row);
                while (r > 0) r = engine.WaitResponse(r);
                window.samples.push_back(MsBetween(t0, Clock::now()) - delays[static_cast<std::size_t>(row)]);
            }
            window.note = "from the GET_INPUT command to the return of the last WaitResponse, minus DELAY";
        }
    }
    {
        EngineZandrel engine(MakeSdlZandrelDevices());
        if (!prepare(engine, "wait", waits, "X10=WAIT<#D>\r\n", false)) {
            wait.missing = "the engine did not load its script";
        } else {
            for (int row = 0; row < o.samples; ++row) {
                auto t0 = Clock::now();
                engine.ExecuteTrialCommands(row);
                wait.samples.push_back(MsBetween(t0, Clock::now()) - waits[static_cast<std::size_t>(row)]);
                bareSleep(waits[static_cast<std::size_t>(row)]);
            }
        }
    }
    {
        // The pause is a wait on the run's stop event, which nobody sets.
        EngineZandrel engine(MakeSdlZandrelDevices());
        platform::ManualResetEvent stop;
        engine.SetStopEvent(&stop);
        for (int i = 0; i < o.samples; ++i) {
            const int ms = pauses[static_cast<std::size_t>(i)];
            auto t0 = Clock::now();
            engine.IsStopRequested(static_cast<std::uint32_t>(ms));
            pause.samples.push_back(MsBetween(t0, Clock::now()) - ms);
            bareSleep(ms);
        }
        pause.note =
            "IsStopRequested(pause) on an unset stop event, pauses of 5 to 30 ms (the overshoot does not grow with the "
            "length)";
    }
#else
    (void)o;
    (void)folder;
    (void)bareSleep;
    window.missing = wait.missing = pause.missing = "not measured yet";
#endif
    rows->push_back(window);
    rows->push_back(wait);
    rows->push_back(pause);
    bare.note =
        "clock_nanosleep to an absolute deadline after each WAIT and pause sample, same length: what the "
        "scheduler gives a plain sleep of this thread";
    if (bare.samples.empty()) bare.missing = "no WAIT or pause measured";
    rows->push_back(bare);
}

// Every figure of one run, in the order printed.
std::vector<Figure> MeasureOnce(const Options& o, const std::string& folder) {
    std::vector<Figure> rows;

#if defined(ZANDREL_BENCH_RUNNER)
    SdlHost& host = SdlHost::Instance();
    bench::Lcg random(12345);
    // The stimulus window covers the screen, as in a run; under X it is the
    // window the keys go to.
    int width = 1024, height = 768;
    host.ScreenSize(&width, &height);
    DevWindow window = host.CreateWindow(0, 0, width, height);
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool underX = driver && std::strcmp(driver, "x11") == 0 && window;
    if (underX) std::this_thread::sleep_for(std::chrono::milliseconds(300));  // mapped and focused
    {
        KeyInjector keys(underX);
        rows.push_back(MeasureKeyStamp(o, keys, random));
        const bool keysArrive = rows.back().missing.empty();
#if defined(BENCH_HAVE_INPUT)
        Figure error, noticed, handshake, controllerWindow;
        if (keysArrive) {
            MeasureReactionTime(o, keys, random, &error, &noticed, &handshake, &controllerWindow);
        } else {
            error = Figure{"reaction time error", "|error| p99 <= 1", {}, nullptr, rows.back().missing, {}};
        }
        rows.push_back(error);
        if (keysArrive) {
            rows.push_back(noticed);
            rows.push_back(handshake);
            rows.push_back(controllerWindow);
        }
#else
        rows.push_back(Figure{"reaction time error", "|error| p99 <= 1", {}, nullptr, "not measured yet", {}});
#endif
    }
#if defined(BENCH_HAVE_INPUT)
    rows.push_back(MeasureJoystickReactionTime(o, random));
#endif
    EngineFigures(o, folder, &rows);

    // What every Flip and every device call pays: a call handed to the device
    // host thread and its return.
    Figure roundTrip{"device host round trip (empty call)", "", {}, nullptr, {}, {}};
    for (int i = 0; i < o.samples; ++i) {
        auto t0 = Clock::now();
        host.Run([] {});
        roundTrip.samples.push_back(MsBetween(t0, Clock::now()));
    }
    rows.push_back(roundTrip);
#if defined(BENCH_HAVE_DRAW)
    if (window)
        rows.push_back(MeasureFlip(o, window, width, height));
    else
        rows.push_back(Figure{"flip (full-screen page)", "median <= 1", {}, nullptr, "no window (no video)", {}});
#else
    rows.push_back(Figure{"flip (full-screen page)", "median <= 1", {}, nullptr, "not measured yet", {}});
#endif
    Figure start, call, period;
    MeasureSound(o, folder, window, &start, &call, &period);
    rows.push_back(start);
    rows.push_back(period);
    rows.push_back(call);
    if (window) host.DestroyWindow(window);
#else
    for (const char* name : {"key stamp error", "reaction time error", "response window overshoot", "WAIT overshoot",
                             "pause between trials overshoot", "flip (full-screen page)", "sound start"})
        rows.push_back(Figure{name, "", {}, nullptr, "not measured: built without SDL", {}});
#endif
    rows.push_back(MeasureResponseLine(o, folder));
#if defined(ZANDREL_BENCH_RUNNER)
    // Through SDL's queue the key is stamped on the thread that pushes it, a
    // microsecond later: these rows show the path, they cannot miss.
    if (!underX)
        for (Figure& f : rows)
            if (f.name == "key stamp error" || f.name == "reaction time error") {
                f.pathCheck = true;
                f.note = "path check: " + f.note;
            }
#endif
    return rows;
}

int RunTimings(const Options& o) {
    std::string folder = MakeWorkFolder(o.dir);
    if (folder.empty()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    // The runner's string table and log, the log in the work folder.
    LibResourceString strings;
    LogExperiment::SetFolderOverride(folder);
    LogExperiment log;
    log.Create("bench.log", true);
    // The experiment thread runs at the highest priority during a run.
    bool raised = platform::Thread::TryRaiseCurrentPriority();
    std::vector<std::vector<Figure>> runs;
    for (int run = 0; run < o.runs; ++run) runs.push_back(MeasureOnce(o, folder));

    bench::PrintRunsHeader(
        "runner timing, " + o.label + ", " + std::to_string(o.samples) + " samples per figure and run", runs.size());
    for (std::size_t row = 0; row < runs.front().size(); ++row) {
        std::vector<Figure> across;
        for (const auto& r : runs)
            if (row < r.size()) across.push_back(r[row]);
        bench::PrintRunsRow(across);
    }
    std::printf("experiment thread priority raised: %s; device host priority raised: %s; %u cores\n",
                raised ? "yes" : "no",
#if defined(ZANDREL_BENCH_RUNNER)
                SdlHost::Instance().PriorityRaised() ? "yes" : "no",
#else
                "-",
#endif
                std::thread::hardware_concurrency());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return 2;
    if (o.script) return RunScriptFigure(o);
    return RunTimings(o);
}
