// The real runner program measured from outside, as a lab checks a runner
// with a photodiode and a key closed at a known time: the program runs a
// generated experiment on an X server; this probe reads a pixel of the screen
// to see each stimulus appear, presses the answer key through the server's
// XTest extension at an instant it stamps itself, and compares the reaction
// times of the response file with its own, for four kinds of stimulus: one
// page, two pages in a row, a picture and a text after a sound, --trials
// answers each. It also starts the program on scripts of 10 and 10,000
// trials and times the first page, the processor time spent before it and
// the memory at that moment. A fifth script presses its key within a frame
// of each stimulus's present, before it or after it: a key pressed before
// the page is no answer, nor is its release after the page, however late the
// runner reads either. Every figure carries the machine's load average
// at the moment it was taken; the program exits with 1 when a row with a
// target misses it.
//
//   runner_e2e_bench [--runner PATH] [--trials N] [--label TEXT] [--dir FOLDER]
//                    [--screen-file FILE]
//
// Needs an X display (DISPLAY; run-bench.sh starts Xvfb) and the X11 and
// XTest libraries, which are loaded at run time. The runner is the program
// next to this one unless --runner names another. --screen-file names the
// file in which a virtual X server keeps its screen (Xvfb -fbdir FOLDER
// writes FOLDER/Xvfb_screen0): the probe then reads its pixel from memory
// instead of asking the server for it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_probe.h"

namespace {

namespace fs = std::filesystem;
using xprobe::Clock;
using xprobe::LoadNow;
using xprobe::MsBetween;
using xprobe::Rank;
using xprobe::WriteFile;

struct Options {
    std::string runner;
    int trials = 200;  // answers per kind of stimulus
    std::string label = "idle";
    std::string dir;
    std::string screenFile;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--runner" && value) {
            o->runner = argv[++i];
        } else if (a == "--trials" && value) {
            const char* t = argv[++i];
            auto [p, ec] = std::from_chars(t, t + std::strlen(t), o->trials);
            if (ec != std::errc() || *p || o->trials < 2) return false;
        } else if (a == "--label" && value) {
            o->label = argv[++i];
        } else if (a == "--dir" && value) {
            o->dir = argv[++i];
        } else if (a == "--screen-file" && value) {
            o->screenFile = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runner PATH] [--trials N] [--label TEXT] [--dir FOLDER] [--screen-file FILE]\n",
                         argv[0]);
            return false;
        }
    }
    if (o->runner.empty()) {
        std::error_code ec;
        o->runner = (fs::read_symlink("/proc/self/exe", ec).parent_path() / "SZandrelExperiment").string();
    }
    return true;
}

// ---- statistics, printed like the other benchmark rows ----

struct Row {
    std::string name;
    std::vector<double> samples;
    std::string target;
    std::string verdict = "-";
    std::string note;
    std::string missing;
    double load = -1;  // the one-minute load average when the figure was taken
    // The p99 the verdict judges, when it is not the samples' own (the
    // reaction time rows judge the p99 of the |error|).
    std::optional<double> judgedP99{};
};

void PrintRows(const std::string& title, const std::vector<Row>& rows) {
    std::printf("\n== %s ==\n", title.c_str());
    std::printf("%-44s %6s %10s %10s %10s  %-34s %-4s %s\n", "figure (ms)", "n", "median", "p99", "max", "target",
                "met", "load");
    for (const Row& r : rows) {
        char load[16] = "-";
        if (r.load >= 0) std::snprintf(load, sizeof load, "%.2f", r.load);
        if (!r.missing.empty()) {
            std::printf("%-44s %6s %10s %10s %10s  %-34s %-4s %s\n", r.name.c_str(), "-", "-", "-", "-",
                        r.target.c_str(), r.missing.c_str(), load);
            continue;
        }
        std::printf("%-44s %6zu %10.3f %10.3f %10.3f  %-34s %-4s %s\n", r.name.c_str(), r.samples.size(),
                    Rank(r.samples, 0.5), r.judgedP99.value_or(Rank(r.samples, 0.99)), Rank(r.samples, 1.0),
                    r.target.c_str(), r.verdict.c_str(), load);
        if (!r.note.empty()) std::printf("    %s\n", r.note.c_str());
    }
    std::fflush(stdout);
}

// ---- files of the experiment ----

std::string Le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A picture of one colour (0xRRGGBB), 24 bits, bottom-up rows.
std::string Bitmap(int width, int height, std::uint32_t rgb) {
    const int row = (width * 3 + 3) / 4 * 4;
    std::string pixels(static_cast<std::size_t>(row) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3;
            pixels[at] = static_cast<char>(rgb & 0xFF);
            pixels[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
            pixels[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    std::string info = Le(40, 4) + Le(static_cast<std::uint32_t>(width), 4) +
                       Le(static_cast<std::uint32_t>(height), 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) +
                       Le(static_cast<std::uint32_t>(pixels.size()), 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) +
                       Le(0, 4);
    return "BM" + Le(static_cast<std::uint32_t>(54 + pixels.size()), 4) + Le(0, 4) + Le(54, 4) + info + pixels;
}

// A short sound: 16-bit mono PCM at 44.1 kHz, a quiet square wave.
std::string Wave(int milliseconds) {
    const std::uint32_t rate = 44100, frames = rate * static_cast<std::uint32_t>(milliseconds) / 1000;
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) data += Le((i / 50) % 2 ? 0x0400 : 0xFC00, 2);
    std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(rate, 4) + Le(rate * 2, 4) + Le(2, 2) + Le(16, 2);
    std::string chunk = "data" + Le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + Le(static_cast<std::uint32_t>(4 + fmt.size() + chunk.size()), 4) + "WAVE" + fmt + chunk;
}

// Colours the probe looks for at its pixel.
constexpr std::uint32_t INSTRUCTION_BACKGROUND = 0x336699;
constexpr std::uint32_t TEXT_COLOUR = 0xFFFFFF;
constexpr std::uint32_t PICTURE_COLOUR = 0x00FF00;
// The pixel: inside the first character of a text placed left and top in a
// large font, and inside the picture, which spans the page's width.
constexpr int PROBE_X = 40;
constexpr int PROBE_Y = 100;

enum class Kind { SingleFlip, DoubleFlip, Picture, TextAfterSound, NearPresent };

// The red page of a NearPresent trial, then its stimulus after a WAIT.
constexpr std::uint32_t RED = 0xFF0000;
constexpr int NEAR_PRESENT_WAIT_MS = 300;
// A frame of a 60 Hz display: the keys come this much before or after the
// stimulus's present, at most.
constexpr double FRAME_MS = 1000.0 / 60.0;
// How long the subject holds the key.
constexpr auto HELD = std::chrono::milliseconds(30);

// One script per kind, its trials in order: one page (DISPLAY_TEXT; the
// CLEAR_SCREEN before it has no colour and shows nothing), two pages in a
// row (CLEAR_SCREEN in red, then DISPLAY_TEXT: the usual lexical trial), a
// picture (DISPLAY_FILEBMP), and a text right after a sound starts
// (PLAY_SOUND, then DISPLAY_TEXT: the sound device's start must not delay
// the page nor its stamp).
std::string Script(int trials, Kind kind) {
    std::string s =
        "[INFORMATION]\r\nTITLE=Probe\r\nPURPOSE=End-to-end timing\r\nDATE=2026-12-13\r\nVERSION=1\r\n"
        "AUTHOR=Bench\r\n\r\n[TRIAL_DATA]\r\nFIELDS=<CLEAR>\r\n";
    for (int i = 1; i <= trials; ++i)
        s += "TRIAL" + std::to_string(i) + "=<" + (kind == Kind::DoubleFlip ? "0xFF0000" : "") + ">\r\n";
    s += "\r\n[SETTINGS_GROUP1]\r\nTITLE=G\r\nTRIAL_ORDER=<1-" + std::to_string(trials) + ">\r\n";
    s += "INSTRUCTION_FORMAT=<intro.txt><FONT DejaVu Sans><SIZE 20><BKCOLOR 0x336699><TXTCOLOR 0x000000>"
         "<POSITION Right|Bottom>\r\n";
    // The full block character (UTF-8) fills its cell: the probe's pixel is
    // inside it.
    s += "TEXT_FORMAT=<FONT DejaVu Sans><SIZE 200><BKCOLOR 0x000000><TXTCOLOR 0xFFFFFF><POSITION Left|Top>\r\n";
    s += "IMAGE_FORMAT=<BKCOLOR 0x000000>\r\nINPUT=<left CK_F>\r\nPAUSE=500\r\n";
    s += "RESPONSE_FORMAT=<$TRIAL><$RTIME><$RESPONSE>\r\n\r\n[TRIAL_EVENTS]\r\n";
    if (kind == Kind::Picture)
        s += "X10=DISPLAY_FILEBMP<wide.bmp>\r\nX20=GET_INPUT<DELAY 3000>\r\n";
    else if (kind == Kind::NearPresent)
        s += "X10=CLEAR_SCREEN<0xFF0000>\r\nX20=WAIT<" + std::to_string(NEAR_PRESENT_WAIT_MS) +
             ">\r\nX30=DISPLAY_TEXT<\xE2\x96\x88\xE2\x96\x88>\r\nX40=GET_INPUT<DELAY 3000>\r\n";
    else if (kind == Kind::TextAfterSound)
        s += "X10=CLEAR_SCREEN<#CLEAR>\r\nX20=PLAY_SOUND<beep.wav>\r\nX30=DISPLAY_TEXT<\xE2\x96\x88\xE2\x96\x88>\r\n"
             "X40=GET_INPUT<DELAY 3000>\r\n";
    else
        s += "X10=CLEAR_SCREEN<#CLEAR>\r\nX20=DISPLAY_TEXT<\xE2\x96\x88\xE2\x96\x88>\r\nX30=GET_INPUT<DELAY 3000>\r\n";
    return s;
}

#if defined(PROBE_HAVE_X)
using xprobe::KEY_F;
using xprobe::KEY_SPACE;
using xprobe::RaiseProbePriority;
using xprobe::XProbe;
#endif

// ---- the runner as a child process ----

struct Launch {
    pid_t pid = -1;
    fs::path root;
    Clock::time_point started;
};

// A folder of its own for each start: settings, temp folder with the log,
// runtime folder (a killed runner leaves its lock there), responses.
Launch Start(const Options& o, const fs::path& work, const std::string& name, const std::string& script) {
    Launch l;
    static int serial = 0;
    l.root = work / (name + std::to_string(++serial));
    xprobe::MakeRunnerFolders(l.root, {"stimuli"});
    const fs::path stimuli = work / "stimuli";
    std::string registry = "[Software\\ORVIKdev\\ZandrelPackage]\r\nDirStimuli=sz:\"" + stimuli.string() +
                           "\"\r\nDirResponse=sz:\"" + (l.root / "responses").string() +
                           "\"\r\nSubjectCode=sz:\"PROBE1\"\r\nSubjectGroup=sz:\"1\"\r\n"
                           "Keyboard=dword:0x00000001\r\nJoystick=dword:0x00000000\r\n"
                           "AuthoriseResponseOverwriting=dword:0x00000001\r\n";
    WriteFile(l.root / "config/ORVIKdev/registry.ini", registry);
    fs::permissions(l.root / "config/ORVIKdev/registry.ini", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const fs::path scriptPath = work / (name + ".spt");
    WriteFile(scriptPath, script);
    // Saved well before the run, as a script usually is.
    fs::last_write_time(scriptPath, fs::file_time_type::clock::now() - std::chrono::minutes(10));

    l.started = Clock::now();
    l.pid = ::fork();
    if (l.pid == 0) {
        xprobe::EnterRunnerFolders(l.root);
        ::setenv("ZANDREL_TEXT_VIEWER", "true", 1);
        // The strip and any box off the X server: the keys go to the
        // stimulus window alone.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("SDL_VIDEODRIVER");
        xprobe::SilenceOutput();
        ::execl(o.runner.c_str(), o.runner.c_str(), scriptPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return l;
}

// The value of a "Name:  123 kB" line of /proc/PID/status, in kB.
long StatusKb(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    return -1;
}

// User and system processor time of the process so far, in milliseconds.
bool CpuMs(pid_t pid, double* user, double* system) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 2));
    std::vector<std::string> fields;
    std::string f;
    while (rest >> f) fields.push_back(f);
    // After the name: state is field 3; utime 14 and stime 15 (1-based).
    if (fields.size() < 13) return false;
    const double tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    *user = std::atof(fields[11].c_str()) * tick;
    *system = std::atof(fields[12].c_str()) * tick;
    return true;
}

void Stop(Launch& l) {
    if (l.pid <= 0) return;
    ::kill(l.pid, SIGKILL);
    ::waitpid(l.pid, nullptr, 0);
    l.pid = -1;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#if defined(PROBE_HAVE_X)
// Start to first page: the instruction page's background at the probe's
// pixel. The runner is ended once it is seen.
void FirstPage(const Options& o, const fs::path& work, XProbe& x, int trials, std::vector<Row>* rows) {
    const std::string what = std::to_string(trials) + " trials";
    Row page{"start to first page, " + what, {}, "", "-", "", ""};
    Row memory{"peak memory at first page (MB), " + what, {}, "", "-", "", ""};
    Row user{"user CPU before first page, " + what, {}, "", "-", "", ""};
    Row system{"system CPU before first page, " + what, {}, "", "-", "", ""};
    // A runner ended just before leaves its page until the server has
    // noticed and repainted: that page is not this start's.
    for (const auto settle = Clock::now() + std::chrono::seconds(5); Clock::now() < settle;) {
        Clock::time_point sent, answered;
        if (x.Pixel(PROBE_X, PROBE_Y, &sent, &answered) != INSTRUCTION_BACKGROUND) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Launch l = Start(o, work, "first" + std::to_string(trials), Script(trials, Kind::SingleFlip));
    const auto deadline = l.started + std::chrono::seconds(120);
    bool seen = false;
    while (Clock::now() < deadline) {
        Clock::time_point sent, answered;
        if (x.Pixel(PROBE_X, PROBE_Y, &sent, &answered) == INSTRUCTION_BACKGROUND) {
            page.samples.push_back(MsBetween(l.started, answered));
            seen = true;
            break;
        }
        int status = 0;
        if (::waitpid(l.pid, &status, WNOHANG) == l.pid) {
            l.pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (seen) {
        memory.samples.push_back(static_cast<double>(StatusKb(l.pid, "VmHWM:")) / 1024.0);
        double u = 0, s = 0;
        if (CpuMs(l.pid, &u, &s)) {
            user.samples.push_back(u);
            system.samples.push_back(s);
        }
    } else {
        page.missing = memory.missing = user.missing = system.missing = "no first page seen";
    }
    Stop(l);
    if (trials >= 10000) {
        // Before the log stayed open and each trial's sound was measured
        // again, this was 1.3 s.
        system.target = "<= 650 (half of 1.3 s)";
        if (!system.samples.empty()) system.verdict = system.samples[0] <= 650.0 ? "yes" : "NO";
    }
    page.note = "from fork to the instruction page's colour at the probe's pixel (script check included)";
    page.load = memory.load = user.load = system.load = LoadNow();
    rows->push_back(page);
    rows->push_back(memory);
    rows->push_back(user);
    rows->push_back(system);
}

struct Answer {
    Kind kind;
    double onsetToKey = 0;  // the probe's reaction time, ms
    double pollSpan = 0;    // the uncertainty of the onset, ms
};

// An answer the response file gave a reaction time to.
struct Sample {
    Kind kind;
    double error = 0;  // the runner's reaction time minus the probe's, ms
    double span = 0;   // the onset's bracket, ms
};

// Answers whose onset the probe knew at least this well judge the target
// beside all answers: a look that waited while the server was busy widens
// the bracket, and the onset's error can reach half of it.
constexpr double KNOWN_ONSET_MS = 1.0;

// Between two looks at the screen file, so that the probe does not hold a
// core for the whole wait: the bracket of an onset stays a fraction of a
// millisecond.
constexpr auto SCREEN_FILE_PAUSE = std::chrono::microseconds(50);

// One run of a script, driven to its end; the reaction-time errors by kind.
bool DriveRun(const Options& o, const fs::path& work, XProbe& x, Kind kind, std::vector<Sample>* samples, long* peakKb,
              std::string* failure) {
    const bool picture = kind == Kind::Picture;
    const int trials = o.trials;
    Launch l = Start(o, work, "kind" + std::to_string(static_cast<int>(kind)), Script(trials, kind));
    const fs::path log = l.root / "tmp" / ("zandrel-" + std::to_string(::getuid())) / "ZandrelExperiment.log";
    std::vector<Answer> answers;
    std::uint64_t seenTrials = 0;
    auto lastSpace = Clock::now();
    const auto deadline = Clock::now() + std::chrono::seconds(60 + trials * 6);
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(trials) + 7919u * static_cast<std::uint32_t>(kind);
    int status = 0;
    rusage usage{};
    bool ended = false;
    const std::uint32_t wanted = picture ? PICTURE_COLOUR : TEXT_COLOUR;
    // The start of the last look that saw another colour than the stimulus:
    // the onset came after it, also when the stimulus is already there by
    // the time the log names its trial.
    Clock::time_point lastOther = Clock::now();
    while (Clock::now() < deadline) {
        if (::wait4(l.pid, &status, WNOHANG, &usage) == l.pid) {
            ended = true;
            break;
        }
        {
            Clock::time_point sent, answered;
            if (x.Pixel(PROBE_X, PROBE_Y, &sent, &answered) != wanted) lastOther = sent;
        }
        // The log names each trial as its command list starts.
        std::string text = ReadAll(log);
        std::size_t run = text.find("REGULAR EXPERIENCE");
        std::uint64_t trialsSeen = 0;
        if (run != std::string::npos)
            for (std::size_t at = text.find("TRIAL n", run); at != std::string::npos; at = text.find("TRIAL n", at + 1))
                ++trialsSeen;
        if (trialsSeen > seenTrials) {
            seenTrials = trialsSeen;
            // Onset: between the start of the last look that saw another
            // colour and the end of the first that sees the stimulus.
            Clock::time_point prevSent = lastOther, sent, answered;
            bool found = false;
            const auto give = Clock::now() + std::chrono::seconds(3);
            while (Clock::now() < give) {
                if (x.Pixel(PROBE_X, PROBE_Y, &sent, &answered) == wanted) {
                    found = true;
                    break;
                }
                prevSent = sent;
                if (x.ReadsScreenFile()) std::this_thread::sleep_for(SCREEN_FILE_PAUSE);
            }
            if (!found) {
                *failure = "no stimulus seen at the probe's pixel";
                break;
            }
            const Clock::time_point onset = prevSent + (answered - prevSent) / 2;
            seed = seed * 1103515245u + 12345u;
            const double delay = 150.0 + static_cast<double>((seed >> 8) % 20000) / 100.0;  // 150 to 350 ms
            std::this_thread::sleep_until(
                onset + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(delay)));
            const Clock::time_point pressed = x.Key(KEY_F, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            x.Key(KEY_F, false);
            answers.push_back(Answer{kind, MsBetween(onset, pressed), MsBetween(prevSent, answered)});
            continue;
        }
        // Instructions and the phase prompt wait for any key.
        if (seenTrials == 0 && Clock::now() - lastSpace > std::chrono::milliseconds(700)) {
            x.Tap(KEY_SPACE);
            lastSpace = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
        if (failure->empty()) *failure = "the run did not end";
        Stop(l);
        return false;
    }
    *peakKb = std::max(*peakKb, usage.ru_maxrss);
    l.pid = -1;
    // The response file: trial, reaction time, answer, in trial order.
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(l.root / "responses")) {
        std::istringstream in(ReadAll(entry.path()));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) lines.push_back(line);
    }
    std::size_t matched = 0;
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        std::string trial, rt;
        std::getline(fields, trial, '\t');
        std::getline(fields, rt, '\t');
        const int t = std::atoi(trial.c_str());
        if (t < 1 || t > static_cast<int>(answers.size()) || rt == "n.a.") continue;
        const Answer& a = answers[static_cast<std::size_t>(t - 1)];
        samples->push_back(Sample{a.kind, std::atof(rt.c_str()) - a.onsetToKey, a.pollSpan});
        ++matched;
    }
    if (matched < answers.size())
        *failure = std::to_string(answers.size() - matched) + " answers without a reaction time";
    return true;
}

// A key pressed within a frame of a stimulus's present, as a subject who
// anticipates does.
struct NearKey {
    double pressed = 0;   // ms from the onset: negative before it
    double released = 0;  // ms from the onset
    double span = 0;      // the onset's bracket, ms
    // The press, from its request to the server's answer to the next one
    // (the server has it then), lies outside the onset's bracket: before or
    // after the onset for sure. A busy server stamps a key well after it was
    // asked for.
    bool before = false;
    bool after = false;
};

// One run of the NearPresent script. Each trial shows a red page, waits
// NEAR_PRESENT_WAIT_MS and shows its stimulus; the probe sees the red page
// and presses at a random instant up to a frame before or after the
// stimulus's expected onset, and releases HELD later. The runner must answer
// with the press when it came after the onset, and not at all when it came
// before (the subject anticipated: the release is no answer either). errors
// receives the runner's reaction time minus the press's by the probe, per
// trial pressed after the onset for sure; early counts the answers to
// trials pressed before it for sure.
bool DriveNearPresent(const Options& o, const fs::path& work, XProbe& x, std::vector<NearKey>* keys,
                      std::vector<double>* errors, std::size_t* early, std::string* failure) {
    const int trials = o.trials;
    Launch l = Start(o, work, "near", Script(trials, Kind::NearPresent));
    const auto deadline = Clock::now() + std::chrono::seconds(60 + trials * 6);
    std::uint32_t seed = 4242u + static_cast<std::uint32_t>(trials);
    auto lastSpace = Clock::now();
    int status = 0;
    bool ended = false;
    const auto pause = [&] {
        if (x.ReadsScreenFile()) std::this_thread::sleep_for(SCREEN_FILE_PAUSE);
    };
    // When the stimulus comes after its red page, as last seen: the keys
    // are aimed at it.
    double lagMs = NEAR_PRESENT_WAIT_MS;
    // A press request, then a request the server answers only once it has
    // handled the press.
    const auto press = [&x](Clock::time_point* handled) {
        const Clock::time_point sent = x.Key(KEY_F, true);
        Clock::time_point asked;
        x.RequestPixel(PROBE_X, PROBE_Y, &asked, handled);
        return sent;
    };
    // What the probe last saw at its pixel, and since when (the start of
    // the look that saw it first).
    std::uint32_t shown = x.Pixel(PROBE_X, PROBE_Y);
    Clock::time_point lastOther = Clock::now();
    while (Clock::now() < deadline && static_cast<int>(keys->size()) < trials) {
        if (::waitpid(l.pid, &status, WNOHANG) == l.pid) {
            ended = true;
            l.pid = -1;
            break;
        }
        Clock::time_point sent, answered;
        const std::uint32_t seen = x.Pixel(PROBE_X, PROBE_Y, &sent, &answered);
        if (seen != RED) {
            lastOther = sent;
            // Instructions and the phase prompt wait for any key: a space
            // before the first red page answers nothing.
            if (keys->empty() && Clock::now() - lastSpace > std::chrono::milliseconds(700)) {
                x.Tap(KEY_SPACE);
                lastSpace = Clock::now();
            }
            shown = seen;
            pause();
            continue;
        }
        if (shown == RED) {
            pause();
            continue;
        }
        shown = RED;
        // The red page is up: the stimulus follows after the WAIT.
        const Clock::time_point red = lastOther + (answered - lastOther) / 2;
        seed = seed * 1103515245u + 12345u;
        const double offset = (static_cast<double>((seed >> 8) % 20001) / 10000.0 - 1.0) * FRAME_MS;
        const Clock::time_point pressAt = red + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double, std::milli>(lagMs + offset));
        std::optional<Clock::time_point> pressed, released;
        Clock::time_point handled;
        Clock::time_point prevSent = answered;
        bool found = false;
        const auto give = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < give) {
            if (!pressed && Clock::now() >= pressAt) pressed = press(&handled);
            if (pressed && !released && Clock::now() >= *pressed + HELD) released = x.Key(KEY_F, false);
            if (x.Pixel(PROBE_X, PROBE_Y, &sent, &answered) == TEXT_COLOUR) {
                found = true;
                break;
            }
            prevSent = sent;
            pause();
        }
        if (!found) {
            *failure = "no stimulus seen after a red page";
            break;
        }
        shown = TEXT_COLOUR;
        lastOther = prevSent;
        if (!pressed) {
            std::this_thread::sleep_until(pressAt);
            pressed = press(&handled);
        }
        if (!released) {
            std::this_thread::sleep_until(*pressed + HELD);
            released = x.Key(KEY_F, false);
        }
        const Clock::time_point onset = prevSent + (answered - prevSent) / 2;
        NearKey k;
        k.pressed = MsBetween(onset, *pressed);
        k.released = MsBetween(onset, *released);
        k.span = MsBetween(prevSent, answered);
        k.before = handled < prevSent;
        k.after = *pressed > answered;
        keys->push_back(k);
        lagMs = MsBetween(red, onset);
    }
    for (const auto end = Clock::now() + std::chrono::seconds(30); !ended && Clock::now() < end;) {
        if (::waitpid(l.pid, &status, WNOHANG) == l.pid) {
            ended = true;
            l.pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        if (failure->empty()) *failure = "the run did not end";
        Stop(l);
        return false;
    }
    for (const auto& entry : fs::directory_iterator(l.root / "responses")) {
        std::istringstream in(ReadAll(entry.path()));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
            std::istringstream fields(line);
            std::string trial, rt, response;
            std::getline(fields, trial, '\t');
            std::getline(fields, rt, '\t');
            std::getline(fields, response, '\t');
            const int t = std::atoi(trial.c_str());
            if (t < 1 || t > static_cast<int>(keys->size()) || response == "xxx") continue;
            const NearKey& k = (*keys)[static_cast<std::size_t>(t - 1)];
            // Any answer, its reaction time 0 ("n.a.") or not, to a key
            // pressed before the page.
            if (k.before) ++*early;
            if (!k.after || rt == "n.a.") continue;
            errors->push_back(std::atof(rt.c_str()) - k.pressed);
        }
    }
    return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return 2;
    const std::string title = "runner end to end, " + o.label + ", real program under X, keys through XTest";
#if !defined(PROBE_HAVE_X)
    PrintRows(title, {Row{"end to end", {}, "", "-", "", "not built: no X11 headers"}});
    return 0;
#else
    XProbe x;
    if (!std::getenv("DISPLAY") || !x.Ready()) {
        PrintRows(title, {Row{"end to end", {}, "", "-", "", "needs an X display and the XTest library"}});
        return 0;
    }
    if (::access(o.runner.c_str(), X_OK) != 0) {
        PrintRows(title, {Row{"end to end", {}, "", "-", "", "no runner at " + o.runner}});
        return 1;
    }
    // A screen file the probe cannot use leaves it asking the server; the
    // last line of the output says which looks were taken, and why.
    std::string screenFile = "no screen file given";
    if (!o.screenFile.empty()) x.UseScreenFile(o.screenFile, PROBE_X, PROBE_Y, &screenFile);
    const bool raised = RaiseProbePriority();
    fs::path base = o.dir.empty() ? fs::temp_directory_path() : fs::path(o.dir);
    const fs::path work = xprobe::MakeWorkFolder(base, "zandrel-e2e-");
    if (work.empty()) return 1;
    fs::create_directories(work / "stimuli");
    WriteFile(work / "stimuli" / "intro.txt", "Press a key.\r\n");
    WriteFile(work / "intro.txt", "Press a key.\r\n");
    // Centred at the top and wider than the screens measured here, so that
    // the probe's pixel lies inside it.
    WriteFile(work / "stimuli" / "wide.bmp", Bitmap(2048, 200, PICTURE_COLOUR));
    WriteFile(work / "stimuli" / "beep.wav", Wave(100));

    std::vector<Row> rows;
    FirstPage(o, work, x, 10, &rows);
    FirstPage(o, work, x, 10000, &rows);

    std::vector<Sample> samples;
    long peakKb = 0;
    struct KindRun {
        Kind kind;
        const char* name;
        bool ran = false;
        std::string why;
        double load = -1;
    };
    KindRun kinds[] = {{Kind::SingleFlip, "one page (DISPLAY_TEXT)", false, {}, -1},
                       {Kind::DoubleFlip, "two pages (CLEAR_SCREEN, TEXT)", false, {}, -1},
                       {Kind::Picture, "picture (DISPLAY_FILEBMP)", false, {}, -1},
                       {Kind::TextAfterSound, "sound then text (PLAY_SOUND, TEXT)", false, {}, -1}};
    for (KindRun& k : kinds) {
        k.ran = DriveRun(o, work, x, k.kind, &samples, &peakKb, &k.why);
        // The load at the end of the kind's run: the one-minute average
        // covers most of it.
        k.load = LoadNow();
    }
    char known[80];
    std::snprintf(known, sizeof known, "onset known to %.0f ms", KNOWN_ONSET_MS);
    bool missed = false;
    for (const KindRun& k : kinds) {
        const Kind kind = k.kind;
        const std::string& why = k.why;
        // Every answer, then those whose onset the probe bracketed within
        // the bound: the first row's verdict stands (a miss makes the
        // program fail), the second tells how much of a miss is the probe's.
        std::size_t all = 0;
        for (const Sample& s : samples) all += s.kind == kind;
        for (bool bounded : {false, true}) {
            Row row{std::string("RT error, ") + k.name, {}, "|error| p99 <= 1.5, median -0.5+-0.5", "-", "", ""};
            row.load = k.load;
            if (bounded) row.name = std::string("  ") + known;
            for (const Sample& s : samples)
                if (s.kind == kind && (!bounded || s.span <= KNOWN_ONSET_MS)) row.samples.push_back(s.error);
            if (row.samples.empty()) {
                row.missing = bounded && all > 0 ? std::string("no answer with its ") + known
                                                 : (k.ran ? (why.empty() ? "no answer" : why) : why);
                if (!bounded) missed = true;
                rows.push_back(row);
                continue;
            }
            std::vector<double> absolute;
            for (double e : row.samples) absolute.push_back(std::fabs(e));
            const double median = Rank(row.samples, 0.5);
            const double p99 = Rank(absolute, 0.99);
            row.judgedP99 = p99;
            // Whole milliseconds cut the true time: a perfect runner's error
            // lies in (-1, 0], its median near -0.5; the median may stray
            // half a millisecond from there.
            row.verdict = p99 <= 1.5 && std::fabs(median + 0.5) <= 0.5 ? "yes" : "NO";
            // A run that lost answers misses, whatever its figures.
            if (!bounded && !why.empty()) row.verdict = "NO";
            if (!bounded && row.verdict == "NO") missed = true;
            char note[240];
            std::snprintf(
                note, sizeof note, "%s|error|: median %.3f, p99 %.3f, max %.3f; signed from %.3f to %.3f%s%s",
                bounded ? (std::to_string(row.samples.size()) + " of " + std::to_string(all) + " answers; ").c_str()
                        : "",
                Rank(absolute, 0.5), p99, Rank(absolute, 1.0), Rank(row.samples, 0.0), Rank(row.samples, 1.0),
                why.empty() || bounded ? "" : "; ", bounded ? "" : why.c_str());
            row.note = note;
            rows.push_back(row);
        }
    }
    {
        std::vector<NearKey> keys;
        std::vector<double> errors;
        std::size_t early = 0;
        std::string why;
        const bool ran = DriveNearPresent(o, work, x, &keys, &errors, &early, &why);
        std::size_t before = 0, after = 0;
        for (const NearKey& k : keys) {
            before += k.before;
            after += k.after;
        }
        Row near{"key within a frame of the present", {}, "no answer from before the origin", "-", "", ""};
        near.load = LoadNow();
        near.samples = errors;
        if (errors.empty()) {
            near.missing = ran ? (why.empty() ? "no answer" : why) : why;
            missed = true;
        } else {
            std::vector<double> absolute;
            for (double e : errors) absolute.push_back(std::fabs(e));
            near.judgedP99 = Rank(absolute, 0.99);
            near.verdict = early == 0 && why.empty() ? "yes" : "NO";
            missed = missed || near.verdict == "NO";
            char note[240];
            std::snprintf(note, sizeof note,
                          "RT error against the press after the onset; %zu pressed before it, %zu after, "
                          "%zu too near to tell; answers to a key pressed before it: %zu%s%s",
                          before, after, keys.size() - before - after, early, why.empty() ? "" : "; ", why.c_str());
            near.note = note;
        }
        rows.push_back(near);
    }
    Row span{"onset uncertainty (two looks at the pixel)", {}, "", "-", "", ""};
    span.load = LoadNow();
    for (const Sample& s : samples) span.samples.push_back(s.span);
    span.note = std::string(
                    "the onset is the middle of the last look that saw another colour and the first that saw "
                    "the stimulus; looks ") +
                (x.ReadsScreenFile() ? "read the X server's screen file, no request to the server"
                                     : "are requests to the X server (XGetImage), which wait while it is busy");
    rows.push_back(span);
    Row peak{"peak memory of a whole run (MB)", {}, "", "-", "", ""};
    if (peakKb > 0)
        peak.samples.push_back(static_cast<double>(peakKb) / 1024.0);
    else
        peak.missing = "no run ended";
    rows.push_back(peak);
    PrintRows(title, rows);
    std::printf("probe priority raised: %s; looks at the pixel: %s\n", raised ? "yes" : "no",
                x.ReadsScreenFile() ? x.LooksAt().c_str() : ("X requests (" + screenFile + ")").c_str());
    for (const Row& r : rows) missed = missed || r.verdict == "NO";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return missed ? 1 : 0;
#endif
}
