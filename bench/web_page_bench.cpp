// The web-page runner's timing, measured from outside on an X server: the real
// program (MorvathExpe) runs generated experiments while the probe clicks
// through the server's XTest extension at instants it stamps itself and
// watches a screen pixel.
//
// Page path: each trial page fills the window with one colour of three, in
// turn, and is one large NEXT_TRIAL link; from the click to the next page's
// colour (the command NEXT_TRIAL, which ends the trial and shows the next page
// with SHOW_TEMPLATE, to the new page's first paint), and to the ended trial's
// line in the response file. Between the two pages the probe looks for the
// colour of the trial before them: a page of another trial on the screen
// fails the run, however briefly.
//
// Reaction time: each trial page is one large submit button whose colour a
// REPLACE_STRING writes after the page has loaded, then START_CHRONO and
// GET_RESPONSES; the probe sees the colour appear, clicks 150 to 350 ms
// later, and compares the trial's $RTIME with its own time from the pixel to
// the click. Between the answer and the next trial's colour the probe counts
// the looks at the trial before's colour (another trial's page: fails the
// run) and at the grey template not yet written.
//
// Kinds of answered trials, each a run of its own whose trials show pages of
// one colour of three in turn, then START_CHRONO and GET_RESPONSES; the
// probe sees the page's colour appear (its onset), answers 150 to 350 ms
// later, and reads the trial's $RTIME. Per trial: the RT error ($RTIME
// minus the probe's time from the onset to the act), the origin minus the
// onset, and the next page's time (from the act to the next trial's colour).
// The origin is read from the act as the runner dates it, the X server's
// stamp of it, which the probe also gets (XInput 2 raw events): an act the
// server takes late, beside a busy machine, then makes no origin look early.
// The kinds:
//   plain     a page that is one large submit button, clicked;
//   return    a page with an autofocused field, answered by Return;
//   template  the grey template above, its colour written by REPLACE_STRING;
//   hover     a still page whose button the pointer reaches 300 ms before
//             the click (the button changes colour under it);
//   animated  a page with a CSS animation beside its button, clicked.
// --trials-file FILE writes one line per answered trial: the kind, the
// trial, the probe's onset-to-act time, $RTIME, the error, the next page's
// time, the origin minus the onset (the middle of the 1.5 ms it lies in) and
// the width of the onset's bracket, in ms.
//
// The default runs 1000 page changes of each kind, enough to meet with
// near certainty an event that happens once in 300; --pages asks for fewer,
// --kinds for some of them (path, rt, plain, return, template, hover,
// animated; path and rt are the two first runs above).
//
//   web_page_bench [--runner PATH] [--pages N] [--label TEXT] [--screen-file FILE] [--kinds LIST]
//                  [--trials-file FILE]
//
// Needs an X display (DISPLAY) and the X11 and XTest libraries, loaded at run
// time. --screen-file names the file in which Xvfb keeps its screen (Xvfb
// -fbdir FOLDER writes FOLDER/Xvfb_screen0); the pixel is then read from
// memory instead of asked of the server. Exits with 1 when a judged row
// misses its target. ZANDREL_BENCH_VERBOSE=1 leaves the runner's own output on
// the terminal; the scene graph the runner composes with follows Qt's
// QT_QUICK_BACKEND, as for a lab.
#include <signal.h>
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
#include <iterator>
#include <memory>
#include <optional>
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
    int pages = 1000;
    std::string label = "idle";
    std::string screenFile;
    std::string kinds = "path,rt,plain,return,template,hover,animated";
    std::string trialsFile;
    bool Runs(const std::string& kind) const { return ("," + kinds + ",").find("," + kind + ",") != std::string::npos; }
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
        } else if (a == "--kinds" && value) {
            o->kinds = argv[++i];
        } else if (a == "--trials-file" && value) {
            o->trialsFile = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runner PATH] [--pages N] [--label TEXT] [--screen-file FILE] [--kinds LIST] "
                         "[--trials-file FILE]\n",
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
constexpr std::uint32_t PAGE_COLOURS[3] = {0xFF0000, 0x0000FF, 0x00FF00};
constexpr const char* PAGE_FILES[3] = {"a.htm", "b.htm", "c.htm"};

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
    for (int i = 1; i <= trials; ++i) s += "TRIAL" + std::to_string(i) + "=<" + PAGE_FILES[(i - 1) % 3] + ">\r\n";
    s += "[SETTINGS_GROUP1]\r\nTITLE=Pages\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-" +
         std::to_string(trials) +
         ">\r\nRESPONSE_FORMAT=<$SUBJECT><$TRIAL><$RESPONSE1>\r\n"
         "RESPONSE_ITEM1=<ITEM answer><VALUES yes no>\r\n";
    s += "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<#PAGE>\r\nX20=SHOW_NEXT_TRIAL_MARK\r\n";
    return s;
}

// The reaction-time experiment: one template page whose colour and answer
// button come from its trial's row, written in after the page has loaded.
constexpr std::uint32_t RT_BACKGROUND = 0x808080;
constexpr std::uint32_t RT_COLOURS[3] = {0xFF0000, 0x0000FF, 0x00FF00};

std::string RtPage() {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
           "<body style=\"margin:0;background:#808080\">"
           "<div style=\"position:fixed;left:0;top:0;right:0;bottom:0;background:#TRIALCOLOUR\">"
           "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input type=\"hidden\" name=\"answer\" "
           "value=\"seen\"><button type=\"submit\" style=\"display:block;width:100vw;height:100vh;border:0;"
           "margin:0;padding:0;background:transparent\">&nbsp;</button></form></div></body></html>";
}

std::string RtScript(int trials) {
    std::string s =
        "[INFORMATION]\r\nTITLE=Reaction\r\nPURPOSE=Reaction time timing\r\n[TRIAL_DATA]\r\nFIELDS=<COLOUR>\r\n";
    for (int i = 1; i <= trials; ++i) {
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%06X", RT_COLOURS[(i - 1) % 3]);
        s += "TRIAL" + std::to_string(i) + "=<" + rgb + ">\r\n";
    }
    s += "[SETTINGS_GROUP1]\r\nTITLE=Reaction\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-" +
         std::to_string(trials) +
         ">\r\nRESPONSE_FORMAT=<$TRIAL><$RTIME>\r\n"
         "RESPONSE_ITEM1=<ITEM answer>\r\n";
    s += "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<t.htm>\r\nX20=REPLACE_STRING<TRIALCOLOUR #COLOUR>\r\n"
         "X30=START_CHRONO\r\nX40=GET_RESPONSES\r\nX50=NEXT_TRIAL_AUTO\r\n";
    return s;
}

// The answered kinds' pages: one colour each, answered through a form.
enum class Kind { Plain, Return, Template, Hover, Animated };
constexpr const char* KIND_NAMES[] = {"plain", "return", "template", "hover", "animated"};

std::string KindPage(Kind kind, std::uint32_t colour) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%06X", colour);
    // Only the animated page carries an animation: the others are still, and
    // the runner may prepare them.
    std::string style;
    if (kind == Kind::Hover)
        style =
            "#b{position:absolute;left:40%;top:40%;width:20%;height:20%;border:0;margin:0;background:#444444}"
            "#b:hover{background:#CCCCCC}";
    if (kind == Kind::Animated)
        style =
            "@keyframes s{from{transform:rotate(0deg)}to{transform:rotate(360deg)}}"
            "#a{position:absolute;left:70%;top:70%;width:60px;height:60px;background:#888888;"
            "pointer-events:none;animation:s 1s linear infinite}";
    const std::string head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>" + style +
                             "</style></head><body style=\"margin:0;background:#" + rgb +
                             "\"><form action=\"COMMAND::POST_RESPONSES\" method=\"post\">";
    const std::string whole =
        "<input type=\"hidden\" name=\"answer\" value=\"seen\"><button type=\"submit\" style=\"position:fixed;"
        "left:0;top:0;width:100vw;height:100vh;border:0;margin:0;padding:0;background:transparent\">&nbsp;</button>";
    switch (kind) {
        case Kind::Return:
            return head +
                   "<input name=\"answer\" autofocus style=\"position:absolute;left:60%;top:60%;width:200px\">"
                   "</form></body></html>";
        case Kind::Hover:
            return head +
                   "<input type=\"hidden\" name=\"answer\" value=\"seen\"><button id=\"b\" type=\"submit\">OK"
                   "</button></form></body></html>";
        case Kind::Animated:
            return head + whole + "</form><div id=\"a\"></div></body></html>";
        default:
            return head + whole + "</form></body></html>";
    }
}

std::string KindScript(int trials) {
    std::string s = "[INFORMATION]\r\nTITLE=Kind\r\nPURPOSE=Origin timing\r\n[TRIAL_DATA]\r\nFIELDS=<PAGE>\r\n";
    for (int i = 1; i <= trials; ++i) s += "TRIAL" + std::to_string(i) + "=<" + PAGE_FILES[(i - 1) % 3] + ">\r\n";
    s += "[SETTINGS_GROUP1]\r\nTITLE=Kind\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-" +
         std::to_string(trials) +
         ">\r\nRESPONSE_FORMAT=<$TRIAL><$RTIME>\r\nRESPONSE_ITEM1=<ITEM answer>\r\n"
         "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<#PAGE>\r\nX20=START_CHRONO\r\nX30=GET_RESPONSES\r\n"
         "X40=NEXT_TRIAL_AUTO\r\n";
    return s;
}

#if defined(PROBE_HAVE_X)
using xprobe::KEY_RETURN;
using xprobe::KEY_TAB;
using xprobe::RaiseProbePriority;
using xprobe::XProbe;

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

// The response file's lines, whole ones only.
// The $RTIME of a response line (its second field), none when the line has
// no such field.
std::optional<double> LineRtime(const std::string& line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find('\t', tab + 1) == std::string::npos) return std::nullopt;
    const double rtime = std::atof(line.c_str() + tab + 1);
    if (rtime < 0) return std::nullopt;
    return rtime;
}

std::vector<std::string> ResponseLines(const fs::path& folder) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// One run of the real runner on a script of its own, in folders of its own.
class RunnerRun {
public:
    RunnerRun(const Options& o, const std::string& prefix) : m_options(o) {
        m_root = xprobe::MakeWorkFolder(fs::temp_directory_path(), prefix);
        if (m_root.empty()) return;
        xprobe::MakeRunnerFolders(m_root, {"stimuli", "scripts"});
        WriteFile(m_root / "config/ORVIKdev/registry.ini",
                  "[Software\\ORVIKdev\\ZandrelPackage]\r\nDirStimuli=sz:\"" + (m_root / "stimuli").string() +
                      "\"\r\nDirResponse=sz:\"" + (m_root / "responses").string() +
                      "\"\r\nSubjectCode=sz:\"PROBE1\"\r\nSubjectGroup=sz:\"1\"\r\n"
                      "AuthoriseResponseOverwriting=dword:0x00000001\r\n");
    }
    ~RunnerRun() {
        Stop();
        std::error_code ignored;
        if (!m_root.empty()) fs::remove_all(m_root, ignored);
    }
    bool Ready() const { return !m_root.empty(); }
    const fs::path& Root() const { return m_root; }
    void Start(const fs::path& script) {
        // Older than the runner's start: its settings layer reads it once.
        fs::last_write_time(script, fs::file_time_type::clock::now() - std::chrono::minutes(10));
        m_pid = ::fork();
        if (m_pid == 0) {
            xprobe::EnterRunnerFolders(m_root);
            ::unsetenv("QT_QPA_PLATFORM");
            if (!std::getenv("ZANDREL_BENCH_VERBOSE")) xprobe::SilenceOutput();
            ::execl(m_options.runner.c_str(), m_options.runner.c_str(), script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    bool Ended() { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid && (m_pid = -1, true); }
    // Until done() holds, the runner ends or the limit passes; between()
    // every 700 ms meanwhile.
    template <class Done, class Between>
    bool WaitFor(Done done, std::chrono::milliseconds limit, Between between) {
        const auto deadline = Clock::now() + limit;
        auto last = Clock::now() - std::chrono::hours(1);
        while (Clock::now() < deadline) {
            if (done()) return true;
            if (Ended()) return false;
            if (Clock::now() - last > std::chrono::milliseconds(700)) {
                between();
                last = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        if (!WaitFor([] { return false; }, std::chrono::seconds(5), [] {}) && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    const Options& m_options;
    fs::path m_root;
    pid_t m_pid = -1;
};

// Instructions, then the phase page, up to the first trial's colour: the
// instruction page is clicked, the phase page's link is reached with the
// keyboard (it is not where the probe clicks).
bool ReachFirstTrial(RunnerRun& run, XProbe& x, int lx, int ly, std::uint32_t first, std::string* failure) {
    bool ready = run.WaitFor([&] { return x.Pixel(lx, ly) == INTRO_COLOUR; }, std::chrono::seconds(120), [] {});
    if (!ready) {
        *failure = "no instructions seen; ";
        return false;
    }
    x.Button(true);
    x.Button(false);
    ready = run.WaitFor([&] { return x.Pixel(lx, ly) == first; }, std::chrono::seconds(30),
                        [&] {
                            x.Tap(KEY_TAB);
                            x.Tap(KEY_RETURN);
                        });
    if (!ready) {
        char seen[96];
        std::snprintf(seen, sizeof seen, "no first trial page seen (the probe's pixel shows 0x%06X)", x.Pixel(lx, ly));
        *failure += seen;
    }
    return ready;
}

struct Figures {
    std::vector<double> paint, line, rtError;
    // Page changes in which the probe saw another trial's page (its longest
    // sight, ms), or neither page (a blank, ...), and trials whose grey
    // template showed before their colour.
    std::vector<double> pathForeign, rtForeign;
    int pathNeither = 0, rtTemplate = 0, rtNeither = 0;
    std::string pathFailure, rtFailure;
    double pathLoad = -1, rtLoad = -1;
};

void MeasurePagePath(const Options& o, XProbe& x, int lx, int ly, Figures* f) {
    RunnerRun run(o, "zandrel-web-");
    if (!run.Ready()) {
        f->pathFailure = "no work folder";
        return;
    }
    const fs::path root = run.Root();
    WriteFile(root / "scripts" / "intro.htm", Page(INTRO_COLOUR, "href=\"COMMAND::INSTRUCTIONS_READ\""));
    for (int i = 0; i < 3; ++i)
        WriteFile(root / "stimuli" / PAGE_FILES[i], Page(PAGE_COLOURS[i], "name=\"COMMAND::NEXT_TRIAL\""));
    const fs::path script = root / "scripts" / "pages.ksc";
    // One trial more than pages measured: the last click ends the run.
    WriteFile(script, Script(o.pages + 1));
    run.Start(script);
    bool ready = ReachFirstTrial(run, x, lx, ly, PAGE_COLOURS[0], &f->pathFailure);
    std::uint32_t seed = 4242u;
    for (int page = 0; ready && page < o.pages; ++page) {
        const std::uint32_t shown = PAGE_COLOURS[page % 3];
        const std::uint32_t next = PAGE_COLOURS[(page + 1) % 3];
        const std::uint32_t before2 = PAGE_COLOURS[(page + 2) % 3];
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
        Clock::time_point foreignFrom{};
        double foreignMs = -1;
        bool neither = false;
        const auto deadline = clicked + std::chrono::seconds(10);
        while (Clock::now() < deadline && (painted == Clock::time_point{} || written == Clock::time_point{})) {
            if (painted == Clock::time_point{}) {
                const std::uint32_t seen = x.Pixel(lx, ly);
                const Clock::time_point at = Clock::now();
                if (seen == before2 && foreignFrom == Clock::time_point{}) foreignFrom = at;
                if (seen != before2 && foreignFrom != Clock::time_point{}) {
                    foreignMs = std::max(foreignMs, MsBetween(foreignFrom, at));
                    foreignFrom = {};
                }
                if (seen != shown && seen != next && seen != before2) neither = true;
                if (seen == next) painted = at;
            }
            if (written == Clock::time_point{} && ResponseBytes(root / "responses") > before) written = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (painted == Clock::time_point{} || written == Clock::time_point{}) {
            f->pathFailure = std::string("page ") + std::to_string(page + 1) +
                             (painted == Clock::time_point{} ? ": no next page seen" : ": no response line written");
            break;
        }
        f->paint.push_back(MsBetween(clicked, painted));
        f->line.push_back(MsBetween(clicked, written));
        if (foreignMs >= 0) f->pathForeign.push_back(foreignMs);
        if (neither) ++f->pathNeither;
    }
    f->pathLoad = LoadNow();
}

void MeasureReactionTimes(const Options& o, XProbe& x, int lx, int ly, Figures* f) {
    RunnerRun run(o, "zandrel-webrt-");
    if (!run.Ready()) {
        f->rtFailure = "no work folder";
        return;
    }
    const fs::path root = run.Root();
    WriteFile(root / "scripts" / "intro.htm", Page(INTRO_COLOUR, "href=\"COMMAND::INSTRUCTIONS_READ\""));
    WriteFile(root / "stimuli" / "t.htm", RtPage());
    const fs::path script = root / "scripts" / "reaction.ksc";
    // One trial more than answers measured: the runner is stopped on it.
    WriteFile(script, RtScript(o.pages + 1));
    run.Start(script);
    bool ready = ReachFirstTrial(run, x, lx, ly, RT_COLOURS[0], &f->rtFailure);
    std::uint32_t seed = 2424u;
    for (int trial = 0; ready && trial < o.pages; ++trial) {
        const std::uint32_t colour = RT_COLOURS[trial % 3];
        const std::uint32_t previous = RT_COLOURS[(trial + 2) % 3];
        const std::uint32_t before2 = RT_COLOURS[(trial + 1) % 3];
        bool foreign = false, grey = false, neither = false;
        // The onset: between the last look that did not see the trial's
        // colour and the first that did (the first trial's was seen above,
        // less closely).
        Clock::time_point before{}, sent{}, answered{};
        Clock::time_point onset{};
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        if (trial == 0) {
            onset = Clock::now();
        } else {
            before = Clock::now();
            while (Clock::now() < deadline) {
                const std::uint32_t seen = x.Pixel(lx, ly, &sent, &answered);
                if (seen == colour) {
                    onset = before + (answered - before) / 2;
                    break;
                }
                if (seen == before2) foreign = true;
                if (seen == RT_BACKGROUND) grey = true;
                if (seen != previous && seen != before2 && seen != RT_BACKGROUND) neither = true;
                before = sent;
            }
            if (foreign) f->rtForeign.push_back(trial + 1);
            if (grey) ++f->rtTemplate;
            if (neither) ++f->rtNeither;
        }
        if (onset == Clock::time_point{}) {
            f->rtFailure = "trial " + std::to_string(trial + 1) + ": its colour never seen";
            break;
        }
        seed = seed * 1103515245u + 12345u;
        const auto at = onset + std::chrono::milliseconds(150 + (seed >> 8) % 200);
        std::this_thread::sleep_until(at);
        const std::size_t lines = ResponseLines(root / "responses").size();
        x.Button(true);
        const Clock::time_point clicked = x.Button(false);
        // The line is written when the trial ends, right after the answer.
        std::vector<std::string> now;
        while (Clock::now() < clicked + std::chrono::seconds(10) &&
               (now = ResponseLines(root / "responses")).size() <= lines)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (now.size() <= lines) {
            f->rtFailure = "trial " + std::to_string(trial + 1) + ": no response line written";
            break;
        }
        const std::string& line = now.back();
        const std::optional<double> lineRtime = LineRtime(line);
        if (!lineRtime) {
            f->rtFailure = "trial " + std::to_string(trial + 1) + ": no reaction time in \"" + line + "\"";
            break;
        }
        const double rtime = *lineRtime;
        // The first trial's onset is not known closely: it is no figure.
        if (trial > 0) f->rtError.push_back(rtime - MsBetween(onset, clicked));
    }
    f->rtLoad = LoadNow();
}

struct KindFigures {
    std::vector<double> rtError, nextPage;
    // The origin minus the onset, with the act read from the server's stamp
    // (the middle of the origin's possible 1.5 ms); the trials whose origin
    // was surely more than 1 ms before the last look that did not see the
    // page, or surely later than a frame after the first look that did; the
    // answers whose stamp the probe did not get.
    std::vector<double> origin;
    int early = 0, late = 0, undated = 0;
    std::vector<double> foreign;  // trials before whose colour another trial's page was seen
    int grey = 0, neither = 0;
    std::string failure;
    double load = -1;
};

// One kind of answered trials, in a run of its own.
// The act's stamps: none where the probe cannot read the server's.
#if defined(PROBE_HAVE_XI2)
using xprobe::ServerActStamps;
#else
struct ServerActStamps {
    bool Ready() const { return false; }
    void Forget() {}
    bool Take(bool, unsigned, std::int64_t*) { return false; }
};
#endif

std::int64_t NsOf(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

void MeasureKind(const Options& o, XProbe& x, ServerActStamps* stamps, Kind kind, int lx, int ly, int cx, int cy,
                 KindFigures* f, std::FILE* trialsFile) {
    RunnerRun run(o, "zandrel-webkind-");
    if (!run.Ready()) {
        f->failure = "no work folder";
        return;
    }
    const fs::path root = run.Root();
    WriteFile(root / "scripts" / "intro.htm", Page(INTRO_COLOUR, "href=\"COMMAND::INSTRUCTIONS_READ\""));
    const fs::path script = root / "scripts" / "kind.ksc";
    // One trial more than answers measured: the runner is stopped on it.
    if (kind == Kind::Template) {
        WriteFile(root / "stimuli" / "t.htm", RtPage());
        WriteFile(script, RtScript(o.pages + 1));
    } else {
        for (int i = 0; i < 3; ++i) WriteFile(root / "stimuli" / PAGE_FILES[i], KindPage(kind, RT_COLOURS[i]));
        WriteFile(script, KindScript(o.pages + 1));
    }
    const char* name = KIND_NAMES[static_cast<int>(kind)];
    x.MoveTo(cx, cy);
    run.Start(script);
    bool ready = ReachFirstTrial(run, x, lx, ly, RT_COLOURS[0], &f->failure);
    // The pointer waits away from the button, on the page's background.
    const int parkX = cx, parkY = 20;
    if (kind == Kind::Hover) x.MoveTo(parkX, parkY);
    std::uint32_t seed = 2424u;
    Clock::time_point lastAct{}, onset = Clock::now(), onsetLo = onset, onsetHi = onset;
    const unsigned returnCode = x.KeyCodeOf(KEY_RETURN);
    for (int trial = 0; ready && trial < o.pages; ++trial) {
        const double nextPage = trial > 0 ? MsBetween(lastAct, onset) : -1;
        seed = seed * 1103515245u + 12345u;
        // The pointer reaches the button 300 ms before the click: the
        // answer comes later than the others.
        const int delay = static_cast<int>(150 + (seed >> 8) % 200) + (kind == Kind::Hover ? 300 : 0);
        const auto at = onset + std::chrono::milliseconds(delay);
        if (kind == Kind::Hover) {
            std::this_thread::sleep_until(at - std::chrono::milliseconds(300));
            x.MoveTo(cx, cy);
        }
        std::this_thread::sleep_until(at);
        const std::size_t lines = ResponseLines(root / "responses").size();
        if (stamps) stamps->Forget();
        Clock::time_point act;
        bool keyDown = false;
        if (kind == Kind::Return) {
            act = x.Key(KEY_RETURN, true);
            keyDown = true;
        } else {
            x.Button(true);
            act = x.Button(false);
        }
        lastAct = act;
        if (kind == Kind::Hover) x.MoveTo(parkX, parkY);
        // From the act on, the probe looks for the next trial's colour (its
        // onset: between the last look that did not see it and the first
        // that did) while the trial's line is written; a key comes up 20 ms
        // after it went down.
        const std::uint32_t next = RT_COLOURS[(trial + 1) % 3];
        const std::uint32_t shown = RT_COLOURS[trial % 3];
        const std::uint32_t other = RT_COLOURS[(trial + 2) % 3];
        bool foreign = false, grey = false, neither = false;
        std::vector<std::string> now;
        bool written = false;
        Clock::time_point nextOnset{}, before = Clock::now(), sent{}, answered{}, lastRead{}, nextLo{}, nextHi{};
        std::int64_t actNs = 0;
        bool dated = !stamps;
        const auto deadline = act + std::chrono::seconds(10);
        while (Clock::now() < deadline && (!written || nextOnset == Clock::time_point{} || !dated)) {
            if (!dated) dated = stamps->Take(kind == Kind::Return, kind == Kind::Return ? returnCode : 1, &actNs);
            if (keyDown && Clock::now() >= act + std::chrono::milliseconds(20)) {
                x.Key(KEY_RETURN, false);
                keyDown = false;
            }
            if (!written && Clock::now() - lastRead > std::chrono::milliseconds(2)) {
                lastRead = Clock::now();
                written = (now = ResponseLines(root / "responses")).size() > lines;
            }
            if (nextOnset == Clock::time_point{}) {
                const std::uint32_t seen = x.Pixel(lx, ly, &sent, &answered);
                if (seen == next) {
                    nextOnset = before + (answered - before) / 2;
                    nextLo = before;
                    nextHi = answered;
                } else {
                    if (seen == other) foreign = true;
                    if (seen == RT_BACKGROUND) grey = true;
                    if (seen != shown && seen != other && seen != RT_BACKGROUND) neither = true;
                    before = sent;
                    // The probe runs above every ordinary thread: looks
                    // with no pause between them would keep a whole core
                    // from the runner and the X server, which a busy
                    // machine has none to spare of.
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        if (keyDown) x.Key(KEY_RETURN, false);
        if (!written) {
            f->failure = "trial " + std::to_string(trial + 1) + ": no response line written";
            break;
        }
        const std::string& line = now.back();
        const std::optional<double> lineRtime = LineRtime(line);
        if (!lineRtime) {
            f->failure = "trial " + std::to_string(trial + 1) + ": no reaction time in \"" + line + "\"";
            break;
        }
        const double rtime = *lineRtime;
        const double probe = MsBetween(onset, act);
        // The first trial's onset is not known closely: it is no figure.
        if (trial > 0) {
            f->rtError.push_back(rtime - probe);
            f->nextPage.push_back(nextPage);
            // The runner's reaction time is its act minus its origin, cut
            // to whole ms, and its act is at most the middle of the stamp's
            // millisecond (earlier only when the runner read the event
            // before that middle): the origin lies within 1.5 ms at or
            // before the act minus $RTIME.
            double originMs = NAN;
            if (stamps && dated) {
                const double latestMs = static_cast<double>(actNs - NsOf(onset)) / 1e6 - rtime;
                originMs = latestMs - 0.75;
                f->origin.push_back(originMs);
                if (static_cast<double>(actNs - NsOf(onsetLo)) / 1e6 - rtime < -1.0) ++f->early;
                if (static_cast<double>(actNs - NsOf(onsetHi)) / 1e6 - rtime - 1.5 > 1000.0 / 60) ++f->late;
            } else if (stamps) {
                ++f->undated;
            }
            if (trialsFile)
                std::fprintf(trialsFile, "%s\t%s\t%d\t%.3f\t%.0f\t%.3f\t%.3f\t%.3f\t%.3f\n", o.label.c_str(), name,
                             trial + 1, probe, rtime, rtime - probe, nextPage, originMs, MsBetween(onsetLo, onsetHi));
        }
        if (nextOnset == Clock::time_point{}) {
            f->failure = "trial " + std::to_string(trial + 2) + ": its colour never seen";
            break;
        }
        if (foreign) f->foreign.push_back(trial + 2);
        if (grey) ++f->grey;
        if (neither) ++f->neither;
        onset = nextOnset;
        onsetLo = nextLo;
        onsetHi = nextHi;
    }
    f->load = LoadNow();
}
#endif

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return 2;
    std::printf("\n== web-page runner, %s, real program under X, clicks through XTest ==\n", o.label.c_str());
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
    // The pointer clicks at the centre and the looks go elsewhere on the
    // page: a virtual X server draws the pointer into its screen file, where
    // a pixel under it shows the page only where the pointer's shape lets it
    // through.
    const int cx = x.Width() / 2, cy = x.Height() / 2;
    const int lx = x.Width() / 4, ly = x.Height() / 4;
    std::string why = "no screen file given";
    if (!o.screenFile.empty()) x.UseScreenFile(o.screenFile, lx, ly, &why);
    const bool raised = RaiseProbePriority();
    x.MoveTo(cx, cy);

    Figures f;
    if (o.Runs("path")) MeasurePagePath(o, x, lx, ly, &f);
    if (o.Runs("rt")) MeasureReactionTimes(o, x, lx, ly, &f);
    std::FILE* trialsFile = o.trialsFile.empty() ? nullptr : std::fopen(o.trialsFile.c_str(), "a");
    KindFigures kinds[5];
    ServerActStamps serverStamps;
    ServerActStamps* stamps = serverStamps.Ready() ? &serverStamps : nullptr;
    for (int k = 0; k < 5; ++k)
        if (o.Runs(KIND_NAMES[k]))
            MeasureKind(o, x, stamps, static_cast<Kind>(k), lx, ly, cx, cy, &kinds[k], trialsFile);
    if (trialsFile) std::fclose(trialsFile);

    bool missed = !f.pathFailure.empty() || !f.rtFailure.empty();
    std::printf("%-44s %6s %10s %10s %10s  %-28s %-4s %s\n", "figure (ms)", "n", "median", "p99", "max", "target",
                "met", "load");
    // A row meets its target only with all its samples: need of them.
    auto row = [&](const char* name, const std::vector<double>& v, std::size_t need, double load, const char* target,
                   bool met, double p99, const std::string& note) {
        if (v.empty()) {
            std::printf("%-44s %6s %10s %10s %10s  %-28s %-4s %.2f\n", name, "-", "-", "-", "-", target, "NO", load);
            missed = true;
            return;
        }
        met = met && v.size() >= need;
        missed = missed || !met;
        std::printf("%-44s %6zu %10.3f %10.3f %10.3f  %-28s %-4s %.2f\n", name, v.size(), Rank(v, 0.5), p99,
                    Rank(v, 1.0), target, met ? "yes" : "NO", load);
        std::printf("    %s\n", note.c_str());
    };
    const auto pages = static_cast<std::size_t>(o.pages);
    if (o.Runs("path")) {
        row("NEXT_TRIAL click to the next page's paint", f.paint, pages, f.pathLoad, "median <= 17",
            Rank(f.paint, 0.5) <= 17.0, Rank(f.paint, 0.99),
            "from the XTest click on the page's link to the next page's colour a quarter of the way into the screen, "
            "away "
            "from the pointer; the click's way through the X server and the web view to the command is included");
        row("click to the response line written", f.line, pages, f.pathLoad, "median <= 17", Rank(f.line, 0.5) <= 17.0,
            Rank(f.line, 0.99), "from the same click to the ended trial's line in the response file");
        if (!f.pathFailure.empty()) std::printf("    failed: %s\n", f.pathFailure.c_str());
        // Any sight of another trial's page fails the run.
        std::printf("%-44s %6zu %10s %10s %10.3f  %-28s %-4s %.2f\n", "another trial's page between two pages",
                    f.pathForeign.size(), "-", "-", f.pathForeign.empty() ? 0.0 : Rank(f.pathForeign, 1.0), "none",
                    f.pathForeign.empty() ? "yes" : "NO", f.pathLoad);
        std::printf(
            "    page changes in which the probe saw the colour of the trial before the two pages (max: its "
            "longest sight, ms); %d of %zu showed neither page for a look (a blank or another colour)\n",
            f.pathNeither, f.paint.size());
        missed = missed || !f.pathForeign.empty();
    }
    if (o.Runs("rt")) {
        {
            std::vector<double> absolute;
            for (double e : f.rtError) absolute.push_back(std::fabs(e));
            const double median = Rank(f.rtError, 0.5), p99 = Rank(absolute, 0.99);
            char note[240];
            std::snprintf(note, sizeof note,
                          "$RTIME minus the probe's time from the page's colour at the pixel to the click's release "
                          "(whole ms, cut); |error|: median %.3f, p99 %.3f; signed from %.3f to %.3f",
                          Rank(absolute, 0.5), p99, Rank(f.rtError, 0.0), Rank(f.rtError, 1.0));
            // The first trial's onset is not measured closely: one answer fewer.
            row("RT error, web trial (START_CHRONO)", f.rtError, pages - 1, f.rtLoad, "median +-2, |error| p99 <= 17",
                std::fabs(median) <= 2.0 && p99 <= 17.0, p99, note);
        }
        if (!f.rtFailure.empty()) std::printf("    failed: %s\n", f.rtFailure.c_str());
        std::printf("%-44s %6zu %10s %10s %10s  %-28s %-4s %.2f\n", "another trial's page before a web trial's",
                    f.rtForeign.size(), "-", "-", "-", "none", f.rtForeign.empty() ? "yes" : "NO", f.rtLoad);
        std::printf(
            "    trials before whose colour the probe saw the colour of the trial before the last; the grey "
            "template before its colour in %d, neither page in %d of %zu\n",
            f.rtTemplate, f.rtNeither, f.rtError.size() + 1);
        missed = missed || !f.rtForeign.empty();
    }
    for (int k = 0; k < 5; ++k) {
        if (!o.Runs(KIND_NAMES[k])) continue;
        const KindFigures& kf = kinds[k];
        std::vector<double> absolute;
        for (double e : kf.rtError) absolute.push_back(std::fabs(e));
        const double median = Rank(kf.rtError, 0.5), p99 = Rank(absolute, 0.99);
        char title[64], note[320];
        std::snprintf(title, sizeof title, "%s: RT error", KIND_NAMES[k]);
        std::snprintf(note, sizeof note,
                      "$RTIME minus the probe's onset-to-act time (act: the probe's request); |error|: median %.3f, "
                      "p99 %.3f; signed from %.3f to %.3f; above +1 ms (an early origin, or the server taking the act "
                      "late): %zu",
                      Rank(absolute, 0.5), p99, Rank(kf.rtError, 0.0), Rank(kf.rtError, 1.0),
                      static_cast<std::size_t>(
                          std::count_if(kf.rtError.begin(), kf.rtError.end(), [](double e) { return e > 1.0; })));
        row(title, kf.rtError, pages - 1, kf.load, "median +-2, |error| p99 <= 17",
            std::fabs(median) <= 2.0 && p99 <= 17.0, p99, note);
        if (stamps) {
            std::snprintf(title, sizeof title, "%s: origin minus onset", KIND_NAMES[k]);
            std::snprintf(note, sizeof note,
                          "the act as the runner dates it (the server's stamp) minus $RTIME, minus the onset; "
                          "from %.3f to %.3f; surely more than 1 ms before the last look without the page: %d, "
                          "surely later than a frame after the first look with it: %d; acts whose stamp the probe "
                          "missed: %d",
                          Rank(kf.origin, 0.0), Rank(kf.origin, 1.0), kf.early, kf.late, kf.undated);
            row(title, kf.origin, pages - 1 - static_cast<std::size_t>(kf.undated), kf.load, "none early, none late",
                kf.early == 0 && kf.late == 0, Rank(kf.origin, 0.99), note);
        }
        std::snprintf(title, sizeof title, "%s: act to the next page's colour", KIND_NAMES[k]);
        const bool judged = k == static_cast<int>(Kind::Plain) || k == static_cast<int>(Kind::Return);
        row(title, kf.nextPage, pages - 1, kf.load, judged ? "median <= 17" : "(not judged)",
            !judged || Rank(kf.nextPage, 0.5) <= 17.0, Rank(kf.nextPage, 0.99),
            "from the answering click's release or Return's press to the next trial's colour at the probe's pixel");
        if (!kf.failure.empty()) std::printf("    failed: %s\n", kf.failure.c_str());
        std::printf("%-44s %6zu %10s %10s %10s  %-28s %-4s %.2f\n", "  another trial's page before a trial's",
                    kf.foreign.size(), "-", "-", "-", "none", kf.foreign.empty() ? "yes" : "NO", kf.load);
        std::printf("    the grey template before its colour in %d, neither page in %d of %zu trials\n", kf.grey,
                    kf.neither, kf.rtError.size() + 1);
        missed = missed || !kf.failure.empty() || !kf.foreign.empty();
    }
    std::printf("probe priority raised: %s; looks at the pixel: %s; acts dated by the server's stamps: %s\n",
                raised ? "yes" : "no", x.ReadsScreenFile() ? x.LooksAt().c_str() : ("X requests (" + why + ")").c_str(),
                stamps ? "yes" : "no (no XInput 2)");
    return missed ? 1 : 0;
#endif
}
