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
#include <memory>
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
    // The pointer clicks at the centre and the looks go elsewhere on the
    // page: a virtual X server draws the pointer into its screen file, where
    // a pixel under it shows the page only where the pointer's shape lets it
    // through.
    const int cx = x.Width() / 2, cy = x.Height() / 2;
    const int lx = x.Width() / 4, ly = x.Height() / 4;
    std::string why = "no screen file given";
    if (!o.screenFile.empty()) x.UseScreenFile(o.screenFile, lx, ly, &why);
    const bool raised = RaiseProbePriority();

    const fs::path root = xprobe::MakeWorkFolder(fs::temp_directory_path(), "zandrel-web-");
    if (root.empty()) return 1;
    xprobe::MakeRunnerFolders(root, {"stimuli", "scripts"});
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
        xprobe::EnterRunnerFolders(root);
        ::unsetenv("QT_QPA_PLATFORM");
        if (!std::getenv("ZANDREL_BENCH_VERBOSE")) xprobe::SilenceOutput();
        ::execl(o.runner.c_str(), o.runner.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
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
    bool ready = waitFor([&] { return x.Pixel(lx, ly) == INTRO_COLOUR; }, std::chrono::seconds(120), [] {});
    if (!ready) failure = "no instructions seen; ";
    if (ready) {
        x.Button(true);
        x.Button(false);
        ready = waitFor([&] { return x.Pixel(lx, ly) == PAGE_COLOURS[0]; }, std::chrono::seconds(30),
                        [&] {
                            x.Tap(KEY_TAB);
                            x.Tap(KEY_RETURN);
                        });
    }
    std::vector<double> paint, line;
    if (!ready) {
        char seen[96];
        std::snprintf(seen, sizeof seen, "no first trial page seen (the probe's pixel shows 0x%06X)", x.Pixel(lx, ly));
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
            if (painted == Clock::time_point{} && x.Pixel(lx, ly) == next) painted = Clock::now();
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
        "from the XTest click on the page's link to the next page's colour a quarter of the way into the screen, away "
        "from the pointer; the click's way through the X server and the web view to the command is included");
    row("click to the response line written", line,
        "from the same click to the ended trial's line in the response file");
    if (!failure.empty()) std::printf("failed: %s\n", failure.c_str());
    std::printf("probe priority raised: %s; looks at the pixel: %s\n", raised ? "yes" : "no",
                x.ReadsScreenFile() ? x.LooksAt().c_str() : ("X requests (" + why + ")").c_str());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return missed ? 1 : 0;
#endif
}
