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
// one colour of three in turn, then START_CHRONO, GET_RESPONSES and
// NEXT_TRIAL_AUTO; a submit button lies over the whole page. The probe sees
// the page's colour appear (its onset), answers 150 to 350 ms later, and
// reads the trial's line. Per trial: the RT error ($RTIME minus the probe's
// time from the onset to the act), the origin minus the onset, and the next
// page's time (from the act to the next trial's onset). The origin is read
// from the act as the runner dates it, the X server's stamp of it, which the
// probe also gets (XInput 2 raw events): an act the server takes late,
// beside a busy machine, then makes no origin look early. The kinds:
//   plain     a page that is one large submit button, clicked;
//   return    a page with an autofocused field, answered by Return;
//   template  the grey template above, its colour written by REPLACE_STRING;
//   hover     a still page whose button the pointer reaches 300 ms before
//             the click (the button changes colour under it);
//   animated  a page with a CSS animation beside its button, clicked;
//   slow      a script in the body that keeps the parse busy for 4 s;
//   table     a plain table of 60,000 cells (about 600 KB) beside the colour;
//   stop      window.stop() in the parse, after the colour and its button;
//   back      history.back() once the page has loaded;
//   png       a 6 MB PNG (stored, not compressed) that holds the colour;
//   latejpeg  a grey template holding an <img>, WAIT 500, then a
//             REPLACE_STRING of the picture's name to a 0.47 MB JPEG of the
//             colour; the template comes first, the onset is the picture's;
//   filter    <html style="filter:contrast(3)"> (the colours survive it);
//   csp       a Content-Security-Policy that forbids inline styles: the look
//             from a linked sheet and presentational attributes;
//   corner    a fixed element of the highest z-index over the top-left corner;
//   hidden    the root's own generated content over the top-left corner,
//             above every element: the runner's frame marker cannot be seen,
//             and each page is stamped at the first frame that holds its own
//             paint (the colour stays in sight where the probe looks);
//   cssanim   a linked sheet's animation: white 500 ms, then the colour;
//   gif       an animated GIF: white 500 ms, then the colour;
//   phase     plain pages, the runner's phase page answered by three Returns
//             150 ms apart.
// The white of the two animations is #FAFAFA, which the probe tells from a
// blank page's #FFFFFF; their onset is the white's, and the answer comes 150
// to 350 ms after the colour. The pictures are the bench's own (no image
// library): their colour fills the quarter of the screen where the probe
// looks, and the page behind them is dark, so that a page without its
// picture is seen as such.
//
// Each kind is judged on: a stall (no next page, or no response line, for
// 60 s: the run is stopped, the row says at which trial and what the screen
// showed, and the next kind runs); response lines the probe did not cause
// (written before its act for their trial, or naming another page); another
// trial's page, and a blank or half-drawn page, before a trial's page; for
// the animations, how long their white was on screen; RT error and the
// origin; the next page (judged for plain and return).
//
// --trials-file FILE writes one line per answered trial: the label, the
// kind, the trial, the probe's onset-to-act time, $RTIME, the error, the
// next page's time, the origin minus the onset (the middle of the 1.5 ms it
// lies in), the width of the onset's bracket, in ms, the white's time on
// screen (-1 where the page has none), and what the probe saw before the
// page that it should not have ("-" for nothing).
//
// Escape during a load: trial 1 is a plain page, trial 2 a page of 20 MB of
// text; the probe clicks trial 1's link and presses Escape 100 ms later,
// while trial 2's page loads, and times the key to the first look at the
// runner's cancel page (white where the probe looks, its dark title in the
// upper middle), which must stay; a look at neither page nor it before (a
// blank) is counted; trial 1's line must be in the response file. One run
// of the runner per sample (10 by default); a sample in which the big page
// came before the key is counted apart, not timed.
//
// By default each of the first two runs and of the first five kinds has 300
// page changes, each later kind 100 (its runs for phase: ten trials each, so
// that the phase page is met ten times); --pages N asks for N of each. --kinds
// takes a list of the names above, path, rt and escape (the runs), or
// "list" to print them. --busy N starts N busy loops (one per core is the
// loaded condition) that run beside the bench until it ends.
//
//   web_page_bench [--runner PATH] [--pages N] [--label TEXT] [--screen-file FILE] [--kinds LIST]
//                  [--trials-file FILE] [--busy N]
//
// Needs an X display (DISPLAY) and the X11 and XTest libraries, loaded at run
// time. --screen-file names the file in which Xvfb keeps its screen (Xvfb
// -fbdir FOLDER writes FOLDER/Xvfb_screen0); the pixel is then read from
// memory instead of asked of the server. Exits with 1 when a judged row
// misses its target. ZANDREL_BENCH_VERBOSE=1 leaves the runner's own output on
// the terminal, ZANDREL_BENCH_KEEP=1 its folders (pages, script, responses,
// log) in the temporary folder; the scene graph the runner composes with follows Qt's
// QT_QUICK_BACKEND, as for a lab.
#include <signal.h>
#include <sys/prctl.h>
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

#include "page_pictures.h"
#include "x_probe.h"

namespace {

namespace fs = std::filesystem;
using xprobe::Clock;
using xprobe::LoadNow;
using xprobe::MsBetween;
using xprobe::Rank;
using xprobe::WriteFile;

// The answered kinds, in the order they run.
enum class Kind {
    Plain,
    Return,
    Template,
    Hover,
    Animated,
    Slow,
    Table,
    Stop,
    Back,
    Png,
    LateJpeg,
    Filter,
    Csp,
    Corner,
    Hidden,
    CssAnim,
    Gif,
    Phase,
    Count
};
struct KindInfo {
    const char* name;
    // One of the five kinds that came first, whose runs are longer.
    bool first;
    const char* what;
};
constexpr KindInfo KINDS[] = {
    {"plain", true, "a page that is one large submit button, clicked"},
    {"return", true, "a page with an autofocused field, answered by Return"},
    {"template", true, "a grey template whose colour REPLACE_STRING writes"},
    {"hover", true, "a still page whose button the pointer reaches 300 ms before the click"},
    {"animated", true, "a page with a CSS animation beside its button"},
    {"slow", false, "a script in the body that keeps the parse busy for 4 s"},
    {"table", false, "a plain table of 60,000 cells (about 600 KB) beside the colour"},
    {"stop", false, "window.stop() in the parse, after the colour and its button"},
    {"back", false, "history.back() once the page has loaded"},
    {"png", false, "a 6 MB PNG (stored, not compressed) that holds the colour"},
    {"latejpeg", false, "a grey template, WAIT 500, then REPLACE_STRING of its <img> to a 0.47 MB JPEG"},
    {"filter", false, "<html style=\"filter:contrast(3)\">"},
    {"csp", false, "a Content-Security-Policy that forbids inline styles"},
    {"corner", false, "a fixed element of the highest z-index over the top-left corner"},
    {"hidden", false, "the root's generated content over the top-left corner: the frame marker hidden"},
    {"cssanim", false, "a linked sheet's animation: white 500 ms, then the colour"},
    {"gif", false, "an animated GIF: white 500 ms, then the colour"},
    {"phase", false, "plain pages, the phase page answered by three Returns 150 ms apart"},
};
static_assert(std::size(KINDS) == static_cast<std::size_t>(Kind::Count));
constexpr int KIND_COUNT = static_cast<int>(Kind::Count);

std::string AllKinds() {
    std::string s = "path,rt,escape";
    for (const KindInfo& k : KINDS) s += std::string(",") + k.name;
    return s;
}

struct Options {
    std::string runner;
    // Page changes per run or kind; none given: the defaults of PagesFor.
    int pages = -1;
    std::string label = "idle";
    std::string screenFile;
    std::string kinds = AllKinds();
    std::string trialsFile;
    int busy = 0;
    bool Runs(const std::string& kind) const { return ("," + kinds + ",").find("," + kind + ",") != std::string::npos; }
    int PagesFor(const std::string& kind) const {
        if (pages > 0) return pages;
        if (kind == "path" || kind == "rt") return 300;
        if (kind == "escape") return 10;
        for (const KindInfo& k : KINDS)
            if (kind == k.name) return k.first ? 300 : 100;
        return 100;
    }
};

bool ParseCount(const char* t, int least, int* out) {
    auto [p, ec] = std::from_chars(t, t + std::strlen(t), *out);
    return ec == std::errc() && !*p && *out >= least;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--runner" && value) {
            o->runner = argv[++i];
        } else if (a == "--pages" && value) {
            if (!ParseCount(argv[++i], 2, &o->pages)) return false;
        } else if (a == "--label" && value) {
            o->label = argv[++i];
        } else if (a == "--screen-file" && value) {
            o->screenFile = argv[++i];
        } else if (a == "--kinds" && value) {
            o->kinds = argv[++i];
            if (o->kinds == "list") {
                std::printf(
                    "path      the NEXT_TRIAL link's page path\nrt        the reaction time of a web trial\n"
                    "escape    Escape while a 20 MB page loads, to the cancel page\n");
                for (const KindInfo& k : KINDS) std::printf("%-9s %s\n", k.name, k.what);
                std::exit(0);
            }
            std::string rest = o->kinds + ",";
            for (std::size_t at = 0, comma; (comma = rest.find(',', at)) != std::string::npos; at = comma + 1) {
                const std::string name = rest.substr(at, comma - at);
                if (!name.empty() && !Options{}.Runs(name)) {
                    std::fprintf(stderr, "no kind \"%s\" (--kinds list names them)\n", name.c_str());
                    return false;
                }
            }
        } else if (a == "--trials-file" && value) {
            o->trialsFile = argv[++i];
        } else if (a == "--busy" && value) {
            if (!ParseCount(argv[++i], 0, &o->busy)) return false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runner PATH] [--pages N] [--label TEXT] [--screen-file FILE] [--kinds LIST] "
                         "[--trials-file FILE] [--busy N]\n  kinds: %s (--kinds list says what each is)\n",
                         argv[0], AllKinds().c_str());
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
         ">\r\nRESPONSE_FORMAT=<$TRIAL><$RTIME><$RESPONSE1>\r\n"
         "RESPONSE_ITEM1=<ITEM answer>\r\n";
    s += "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<t.htm>\r\nX20=REPLACE_STRING<TRIALCOLOUR #COLOUR>\r\n"
         "X30=START_CHRONO\r\nX40=GET_RESPONSES\r\nX50=NEXT_TRIAL_AUTO\r\n";
    return s;
}

// The answered kinds' pages: one colour each, answered through a form whose
// hidden answer names the page (a, b or c), so that a line names the page it
// was answered on.
constexpr const char* PAGE_LETTERS[3] = {"a", "b", "c"};
// The white of the animations' first phase: not a blank page's white.
constexpr std::uint32_t FIRST_WHITE = 0xFAFAFA;
// What lies behind a picture: the page without it.
constexpr std::uint32_t UNDER_PICTURE = 0x202020;
constexpr std::uint32_t BLANK_WHITE = 0xFFFFFF;

std::string Hex(std::uint32_t colour) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%06X", colour);
    return rgb;
}

const char* const WHOLE_BUTTON =
    "position:fixed;left:0;top:0;width:100vw;height:100vh;border:0;margin:0;padding:0;background:transparent";

std::string Form(int page, const std::string& buttonAttributes) {
    return std::string(
               "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input type=\"hidden\" "
               "name=\"answer\" value=\"") +
           PAGE_LETTERS[page] + "\"><button type=\"submit\" " + buttonAttributes + ">&nbsp;</button></form>";
}

std::string KindPage(Kind kind, int page) {
    const std::string rgb = Hex(RT_COLOURS[page]);
    const std::string head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
    const std::string button = std::string("style=\"") + WHOLE_BUTTON + "\"";
    const std::string plainBody = "<body style=\"margin:0;background:#" + rgb + "\">";
    const std::string picture = std::string(PAGE_LETTERS[page]) + (kind == Kind::Png ? ".png" : ".gif");
    switch (kind) {
        case Kind::Return:
            return head + "</head>" + plainBody +
                   "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\" autofocus "
                   "style=\"position:absolute;left:60%;top:60%;width:200px\"></form></body></html>";
        case Kind::Hover:
            return head +
                   "<style>#b{position:absolute;left:40%;top:40%;width:20%;height:20%;border:0;margin:0;"
                   "background:#444444}#b:hover{background:#CCCCCC}</style></head>" +
                   plainBody + Form(page, "id=\"b\"") + "</body></html>";
        case Kind::Animated:
            // Only this page of the first five carries an animation: the
            // others are still, and the runner may prepare them.
            return head +
                   "<style>@keyframes s{from{transform:rotate(0deg)}to{transform:rotate(360deg)}}"
                   "#a{position:absolute;left:70%;top:70%;width:60px;height:60px;background:#888888;"
                   "pointer-events:none;animation:s 1s linear infinite}</style></head>" +
                   plainBody + Form(page, button) + "<div id=\"a\"></div></body></html>";
        case Kind::Slow:
            // The parse stops in the script until it returns: the load
            // ends 4 s after the page began.
            return head + "</head>" + plainBody + Form(page, button) +
                   "<script>for (var t = Date.now(); Date.now() - t < 4000;) {}</script>"
                   "<p style=\"position:absolute;left:70%;top:70%\">done</p></body></html>";
        case Kind::Table: {
            // 600 rows of 100 cells, to the right of the probe's pixel.
            std::string table;
            table.reserve(620'000);
            table += "<div style=\"position:absolute;left:50%;top:0\"><table>";
            for (int r = 0; r < 600; ++r) {
                table += "<tr>";
                for (int c = 0; c < 100; ++c) {
                    table += "<td>";
                    table += static_cast<char>('0' + (r + c) % 10);
                    table += "</td>";
                }
                table += "</tr>";
            }
            table += "</table></div>";
            return "<!DOCTYPE html><html style=\"overflow:hidden\"><head><meta charset=\"utf-8\"></head>" + plainBody +
                   table + Form(page, button) + "</body></html>";
        }
        case Kind::Stop:
            // The load is stopped after the stimulus and its button; what
            // follows never comes.
            return head + "</head>" + plainBody + Form(page, button) + "<script>window.stop();</script>" +
                   "<div style=\"position:absolute;left:60%;top:60%;width:30%;height:30%;background:#FFFF00\">"
                   "more</div></body></html>";
        case Kind::Back:
            return head + "</head><body onload=\"history.back()\" style=\"margin:0;background:#" + rgb + "\">" +
                   Form(page, button) + "</body></html>";
        case Kind::Png:
        case Kind::Gif:
            return "<!DOCTYPE html><html style=\"overflow:hidden\"><head><meta charset=\"utf-8\"></head>"
                   "<body style=\"margin:0;background:#" +
                   Hex(UNDER_PICTURE) + "\"><img src=\"" + picture +
                   (kind == Kind::Png ? "\" style=\"position:fixed;left:0;top:0\">"
                                      : "\" style=\"position:fixed;left:0;top:0;width:100vw;height:100vh;"
                                        "image-rendering:pixelated\">") +
                   Form(page, button) + "</body></html>";
        case Kind::Filter:
            return "<!DOCTYPE html><html style=\"filter:contrast(3)\"><head><meta charset=\"utf-8\"></head>" +
                   plainBody + Form(page, button) + "</body></html>";
        case Kind::Csp:
            // Inline styles are refused: the look comes from the page's
            // attributes and its linked sheet.
            return head +
                   "<meta http-equiv=\"Content-Security-Policy\" content=\"style-src 'self' file:\">"
                   "<link rel=\"stylesheet\" href=\"csp.css\"></head><body bgcolor=\"#" +
                   rgb + "\">" + Form(page, "class=\"whole\"") + "</body></html>";
        case Kind::Corner:
            return head + "</head>" + plainBody + Form(page, button) +
                   "<div style=\"position:fixed;left:0;top:0;width:160px;height:100px;z-index:2147483647;"
                   "background:#FFFF00\"></div></body></html>";
        case Kind::Hidden:
            // Generated content of the root comes after every element of it,
            // the runner's marker too, and a hit test finds no element of
            // its own there: the marker is covered, and says so.
            return head +
                   "<style>html::after{content:'';position:fixed;left:0;top:0;width:160px;height:100px;"
                   "z-index:2147483647;background:#FFFF00}</style></head>" +
                   plainBody + Form(page, button) + "</body></html>";
        case Kind::CssAnim:
            // The page itself is still; its sheet animates it.
            return head + "<link rel=\"stylesheet\" href=\"first.css\"></head>" + plainBody + Form(page, button) +
                   "</body></html>";
        default:
            return head + "</head>" + plainBody + Form(page, button) + "</body></html>";
    }
}

std::string KindScript(int trials) {
    std::string s = "[INFORMATION]\r\nTITLE=Kind\r\nPURPOSE=Origin timing\r\n[TRIAL_DATA]\r\nFIELDS=<PAGE>\r\n";
    for (int i = 1; i <= trials; ++i) s += "TRIAL" + std::to_string(i) + "=<" + PAGE_FILES[(i - 1) % 3] + ">\r\n";
    s += "[SETTINGS_GROUP1]\r\nTITLE=Kind\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-" +
         std::to_string(trials) +
         ">\r\nRESPONSE_FORMAT=<$TRIAL><$RTIME><$RESPONSE1>\r\nRESPONSE_ITEM1=<ITEM answer>\r\n"
         "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<#PAGE>\r\nX20=START_CHRONO\r\nX30=GET_RESPONSES\r\n"
         "X40=NEXT_TRIAL_AUTO\r\n";
    return s;
}

// The picture written into the page in front: a grey template whose <img>
// names a small grey picture until, 500 ms after the page, a REPLACE_STRING
// names the trial's JPEG.
std::string LateJpegPage() {
    return "<!DOCTYPE html><html style=\"overflow:hidden\"><head><meta charset=\"utf-8\"></head>"
           "<body style=\"margin:0;background:#808080\"><img src=\"grey.png\" style=\"position:fixed;left:0;top:0;"
           "width:100vw;height:100vh\"><form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input "
           "type=\"hidden\" name=\"answer\" value=\"LETTER\"><button type=\"submit\" style=\"" +
           std::string(WHOLE_BUTTON) + "\">&nbsp;</button></form></body></html>";
}

std::string LateJpegScript(int trials) {
    std::string s =
        "[INFORMATION]\r\nTITLE=Picture\r\nPURPOSE=Picture written "
        "late\r\n[TRIAL_DATA]\r\nFIELDS=<PICTURE><LETTER>\r\n";
    for (int i = 1; i <= trials; ++i)
        s += "TRIAL" + std::to_string(i) + "=<" + PAGE_LETTERS[(i - 1) % 3] + ".jpg><" + PAGE_LETTERS[(i - 1) % 3] +
             ">\r\n";
    s += "[SETTINGS_GROUP1]\r\nTITLE=Picture\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-" +
         std::to_string(trials) +
         ">\r\nRESPONSE_FORMAT=<$TRIAL><$RTIME><$RESPONSE1>\r\nRESPONSE_ITEM1=<ITEM answer>\r\n"
         "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<t.htm>\r\nX20=WAIT<500>\r\n"
         "X30=REPLACE_STRING<grey.png #PICTURE><LETTER #LETTER>\r\nX40=START_CHRONO\r\nX50=GET_RESPONSES\r\n"
         "X60=NEXT_TRIAL_AUTO\r\n";
    return s;
}

// Writes the kind's pages, pictures and script (trials of them) into the
// run's folders; the script's path. The pictures fill a screen of the given
// size.
fs::path WriteKind(Kind kind, const fs::path& root, int trials, int width, int height) {
    const fs::path stimuli = root / "stimuli";
    const fs::path script = root / "scripts" / "kind.ksc";
    switch (kind) {
        case Kind::Template:
            WriteFile(stimuli / "t.htm", RtPage());
            WriteFile(script, RtScript(trials));
            return script;
        case Kind::LateJpeg:
            WriteFile(stimuli / "t.htm", LateJpegPage());
            WriteFile(stimuli / "grey.png", pictures::Png(pictures::Quartered(8, 8, 0x808080, 0x808080, 0, 1)));
            for (int i = 0; i < 3; ++i)
                WriteFile(stimuli / (std::string(PAGE_LETTERS[i]) + ".jpg"),
                          pictures::JpegOfSize(width, height, RT_COLOURS[i], 0x404040, 455'000, 485'000,
                                               77u + static_cast<std::uint32_t>(i)));
            WriteFile(script, LateJpegScript(trials));
            return script;
        case Kind::Png: {
            // Rows below the screen too, until the file holds 6 MB.
            const int rows = static_cast<int>(6'000'000 / (3 * static_cast<long>(width) + 1)) + 1;
            for (int i = 0; i < 3; ++i)
                WriteFile(stimuli / (std::string(PAGE_LETTERS[i]) + ".png"),
                          pictures::Png(pictures::Quartered(width, rows, RT_COLOURS[i], 0x404040, rows - height / 2,
                                                            91u + static_cast<std::uint32_t>(i))));
            break;
        }
        case Kind::Gif:
            for (int i = 0; i < 3; ++i)
                WriteFile(stimuli / (std::string(PAGE_LETTERS[i]) + ".gif"),
                          pictures::AnimatedGif(16, 16, {FIRST_WHITE, RT_COLOURS[i]}, {50, 0}));
            break;
        case Kind::Csp:
            WriteFile(stimuli / "csp.css", std::string("body{margin:0}.whole{") + WHOLE_BUTTON + "}");
            break;
        case Kind::CssAnim:
            // Through its 500 ms the animation paints the white over the
            // page's own colour; at its end the colour is back.
            WriteFile(stimuli / "first.css",
                      "body{animation:first 500ms step-end}@keyframes first{from,to{background-color:#" +
                          Hex(FIRST_WHITE) + "}}");
            break;
        default:
            break;
    }
    for (int i = 0; i < 3; ++i) WriteFile(stimuli / PAGE_FILES[i], KindPage(kind, i));
    WriteFile(script, KindScript(trials));
    return script;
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
        if (!m_root.empty() && !std::getenv("ZANDREL_BENCH_KEEP")) fs::remove_all(m_root, ignored);
    }
    bool Ready() const { return !m_root.empty(); }
    const fs::path& Root() const { return m_root; }
    void Start(const fs::path& script) {
        // Older than the runner's start: its settings layer reads it once.
        fs::last_write_time(script, fs::file_time_type::clock::now() - std::chrono::minutes(10));
        m_pid = ::fork();
        if (m_pid == 0) {
            // A bench that is killed takes its runner with it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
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
    // Escape to the cancel page, one sample a run; the runs in which the big
    // page came before the key, something else came before the cancel page,
    // the cancel page did not stay, or trial 1's line was missing.
    std::vector<double> escape;
    int escapeLoadedFirst = 0, escapeOtherFirst = 0, escapeNotStayed = 0, escapeLineLost = 0;
    std::string escapeFailure;
    double escapeLoad = -1;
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
    WriteFile(script, Script(o.PagesFor("path") + 1));
    run.Start(script);
    bool ready = ReachFirstTrial(run, x, lx, ly, PAGE_COLOURS[0], &f->pathFailure);
    std::uint32_t seed = 4242u;
    for (int page = 0; ready && page < o.PagesFor("path"); ++page) {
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

// The page of trial 2 in the escape runs: 20 MB of text paragraphs under a
// colour of its own, long to parse and lay out.
constexpr std::uint32_t BIG_COLOUR = 0x404040;
std::string BigPage() {
    std::string s = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0;background:#" +
                    Hex(BIG_COLOUR) + ";color:#505050}</style></head><body>";
    const std::string paragraph =
        "<p>The quick brown fox jumps over the lazy dog while the subject reads this long page.</p>\n";
    s.reserve((20u << 20) + paragraph.size());
    while (s.size() < (20u << 20)) s += paragraph;
    return s + "</body></html>";
}

// Each sample a run of its own: Escape 100 ms after trial 1's click, while
// trial 2's big page loads, to the first look at neither page.
void MeasureEscape(const Options& o, XProbe& x, int lx, int ly, Figures* f) {
    const std::string big = BigPage();
    for (int sample = 0; sample < o.PagesFor("escape"); ++sample) {
        RunnerRun run(o, "zandrel-webesc-");
        if (!run.Ready()) {
            f->escapeFailure = "no work folder";
            return;
        }
        const fs::path root = run.Root();
        WriteFile(root / "scripts" / "intro.htm", Page(INTRO_COLOUR, "href=\"COMMAND::INSTRUCTIONS_READ\""));
        WriteFile(root / "stimuli" / PAGE_FILES[0], Page(PAGE_COLOURS[0], "name=\"COMMAND::NEXT_TRIAL\""));
        WriteFile(root / "stimuli" / "big.htm", big);
        std::string text = Script(2);
        const std::string second = "TRIAL2=<" + std::string(PAGE_FILES[1]) + ">";
        text.replace(text.find(second), second.size(), "TRIAL2=<big.htm>");
        const fs::path script = root / "scripts" / "escape.ksc";
        WriteFile(script, text);
        run.Start(script);
        std::string failure;
        if (!ReachFirstTrial(run, x, lx, ly, PAGE_COLOURS[0], &failure)) {
            f->escapeFailure = "run " + std::to_string(sample + 1) + ": " + failure;
            return;
        }
        // The next-trial link is made once the page has loaded.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        x.Button(true);
        x.Button(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::time_point pressed = x.Key(xprobe::KEY_ESCAPE, true);
        Clock::time_point cancelled{};
        bool released = false, loadedFirst = false, otherFirst = false;
        const auto deadline = pressed + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            const std::uint32_t seen = x.Pixel(lx, ly);
            const Clock::time_point at = Clock::now();
            if (seen == BIG_COLOUR) loadedFirst = true;
            if (seen != BIG_COLOUR && seen != PAGE_COLOURS[0]) {
                if (seen == BLANK_WHITE && x.AnyDark(x.Width() / 2 - 300, 0, 600, x.Height() / 3, 2)) {
                    cancelled = at;
                    break;
                }
                otherFirst = true;
            }
            if (!released && at - pressed >= std::chrono::milliseconds(20)) {
                x.Key(xprobe::KEY_ESCAPE, false);
                released = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (!released) x.Key(xprobe::KEY_ESCAPE, false);
        if (cancelled == Clock::time_point{}) {
            f->escapeFailure = "run " + std::to_string(sample + 1) + ": no cancel page within 30 s";
            return;
        }
        if (otherFirst) ++f->escapeOtherFirst;
        if (loadedFirst)
            ++f->escapeLoadedFirst;
        else
            f->escape.push_back(MsBetween(pressed, cancelled));
        // The cancel page stays: neither page comes back.
        bool stayed = true;
        const auto watchEnd = Clock::now() + std::chrono::milliseconds(500);
        while (stayed && Clock::now() < watchEnd) {
            const std::uint32_t seen = x.Pixel(lx, ly);
            stayed = seen != BIG_COLOUR && seen != PAGE_COLOURS[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!stayed) ++f->escapeNotStayed;
        if (ResponseLines(root / "responses").empty()) ++f->escapeLineLost;
    }
    f->escapeLoad = LoadNow();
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
    WriteFile(script, RtScript(o.PagesFor("rt") + 1));
    run.Start(script);
    bool ready = ReachFirstTrial(run, x, lx, ly, RT_COLOURS[0], &f->rtFailure);
    std::uint32_t seed = 2424u;
    for (int trial = 0; ready && trial < o.PagesFor("rt"); ++trial) {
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
    // Answers whose line has no reaction time ("n.a."), though the probe saw
    // their page before it acted.
    int notTimed = 0;
    // How long the animations' white was on screen, per trial (0: never
    // seen).
    std::vector<double> firstPhase;
    std::vector<int> foreign;  // trials before whose page another trial's was seen
    std::vector<int> blank;    // trials before whose page a blank or half-drawn page was seen
    double blankLongest = 0;   // the longest such sight, ms
    std::string blankSeen;     // the colours seen so, the first few
    int grey = 0;
    // Response lines the probe did not cause: written before its act for
    // their trial (of them, before the trial's page was ever seen), or
    // naming another trial's page. Apart: lines taken from one of the phase
    // page's keys that came after the trial's page showed, which a subject's
    // key would have answered too.
    int earlyLines = 0, unseenLines = 0, wrongPage = 0, strayLines = 0;
    std::vector<std::string> notCaused;
    std::vector<std::string> stalls;
    int answered = 0, meant = 0, runs = 0;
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

struct Geometry {
    int lx, ly;  // where the probe looks
    int cx, cy;  // where it clicks
    int width, height;
};

struct ResponseLine {
    int trial = 0;
    std::optional<double> rtime;
    std::string answer, text;
};

ResponseLine ParseLine(const std::string& text) {
    ResponseLine l;
    l.text = text;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(text.substr(start, tab - start));
    fields.push_back(text.substr(start));
    if (!fields.empty() && !fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
    l.trial = std::atoi(fields[0].c_str());
    if (fields.size() > 1) {
        char* end = nullptr;
        const double v = std::strtod(fields[1].c_str(), &end);
        if (end != fields[1].c_str() && *end == 0 && v >= 0) l.rtime = v;
    }
    if (fields.size() > 2) l.answer = fields[2];
    return l;
}

// The runner's log (in its temporary folder): its last line, and its last
// error line when that is another, as UTF-8 (the log is Latin-1).
std::string LogTail(const fs::path& folder) {
    std::string last, error;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos) continue;
            line.erase(0, start);
            last = line;
            if (line.find("!!") != std::string::npos) error = line;
        }
    }
    auto utf8 = [](const std::string& latin) {
        std::string out;
        for (unsigned char c : latin) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | c >> 6);
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    };
    if (last.empty()) return {};
    std::string s = "the log's last line: \"" + utf8(last) + "\"";
    if (!error.empty() && error != last) s += ", its last error: \"" + utf8(error) + "\"";
    return s;
}

const char* ColourName(std::uint32_t colour) {
    switch (colour) {
        case 0xFF0000:
            return "red";
        case 0x0000FF:
            return "blue";
        case 0x00FF00:
            return "green";
        default:
            return "?";
    }
}

class KindRun {
public:
    KindRun(const Options& o, XProbe& x, ServerActStamps* stamps, Kind kind, const Geometry& g, int trials, int base,
            KindFigures* f, std::FILE* trialsFile)
        : m_o(o),
          m_x(x),
          m_stamps(stamps),
          m_kind(kind),
          m_g(g),
          m_trials(trials),
          m_base(base),
          m_f(f),
          m_trialsFile(trialsFile),
          m_run(o, std::string("zandrel-web-") + KINDS[static_cast<int>(kind)].name + "-"),
          m_acted(static_cast<std::size_t>(trials) + 2, 0),
          m_seen(static_cast<std::size_t>(trials) + 2, 0),
          m_seenAt(static_cast<std::size_t>(trials) + 2),
          m_onset(static_cast<std::size_t>(trials) + 2),
          m_wrong(static_cast<std::size_t>(trials) + 2, "-") {}

    void Run() {
        ++m_f->runs;
        m_f->meant += m_trials;
        if (!m_run.Ready()) {
            Stall("no work folder");
            return;
        }
        const fs::path root = m_run.Root();
        m_responses = root / "responses";
        WriteFile(root / "scripts" / "intro.htm", Page(INTRO_COLOUR, "href=\"COMMAND::INSTRUCTIONS_READ\""));
        // One trial more than answers: its page ends the last answer's
        // next page, and the runner is stopped on it.
        const fs::path script = WriteKind(m_kind, root, m_trials + 1, m_g.width, m_g.height);
        m_x.MoveTo(m_g.cx, m_g.cy);
        m_run.Start(script);
        if (!m_run.WaitFor([&] { return m_x.Pixel(m_g.lx, m_g.ly) == INTRO_COLOUR; }, std::chrono::seconds(120),
                           [] {})) {
            Stall("no instructions seen within 120 s of the start; the screen showed " + Screen(0));
            return;
        }
        m_x.Button(true);
        m_x.Button(false);
        // The phase page: reached with the keyboard (its link is not where
        // the probe clicks), once it shows its text.
        const auto clicked = Clock::now();
        if (!m_run.WaitFor(
                [&] {
                    const std::uint32_t seen = m_x.Pixel(m_g.lx, m_g.ly);
                    return PhasePageShown() || Near(seen, Colour(0)) || seen == FIRST_WHITE;
                },
                std::chrono::seconds(60), [] {})) {
            Stall("no phase page seen within 60 s of the instructions' click; the screen showed " + Screen(0));
            return;
        }
        if (PhasePageShown()) PhasePageKeys(Clock::now() + std::chrono::milliseconds(300), m_kind == Kind::Phase);
        if (m_kind == Kind::Hover) m_x.MoveTo(m_g.cx, PARK_Y);
        Loop(clicked);
        // No key is left down for the next run (a Return held down takes
        // no second press).
        while (!m_strays.empty()) {
            std::this_thread::sleep_until(m_strays.front().at);
            RunStrays(Clock::now());
        }
        m_f->load = LoadNow();
    }

private:
    enum class Sight { Page, Skipped, Stalled, Ended };
    struct Onset {
        Clock::time_point lo{}, hi{};
        // The probe looked without seeing the page before it saw it.
        bool bracketed = false;
        Clock::time_point At() const { return lo + (hi - lo) / 2; }
    };
    struct Stray {
        Clock::time_point at;
        unsigned long key;
        bool press;
    };
    static constexpr int PARK_Y = 20;
    static constexpr auto STALL = std::chrono::seconds(60);

    std::uint32_t Colour(int trial) const { return RT_COLOURS[trial % 3]; }
    bool Phased() const { return m_kind == Kind::CssAnim || m_kind == Kind::Gif; }
    bool Lettered() const { return m_kind != Kind::Return && m_kind != Kind::Template; }
    // A JPEG gives its colours back within a few steps.
    bool Near(std::uint32_t a, std::uint32_t b) const {
        const int tolerance = m_kind == Kind::LateJpeg ? 24 : 0;
        for (int s = 0; s <= 16; s += 8)
            if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tolerance)
                return false;
        return true;
    }

    // The runner's phase page: white where the probe looks, dark text
    // (its title and link) in the upper middle of the screen.
    bool PhasePageShown() {
        return m_x.Pixel(m_g.lx, m_g.ly) == BLANK_WHITE && m_x.AnyDark(m_g.width / 2 - 300, 0, 600, m_g.height / 3, 2);
    }

    // The Tab that reaches the phase page's link and the Return that follows
    // it; with three, two more Returns 150 ms apart, as a subject who
    // presses again while the page does not change. Never again: a phase
    // page still shown would take a second Return as a subject's, and the
    // stall says what the screen showed.
    void PhasePageKeys(Clock::time_point at, bool three) {
        using std::chrono::milliseconds;
        AddStray({at, xprobe::KEY_TAB, true});
        AddStray({at + milliseconds(20), xprobe::KEY_TAB, false});
        for (int i = 0; i < (three ? 3 : 1); ++i) {
            AddStray({at + milliseconds(60 + 150 * i), KEY_RETURN, true});
            AddStray({at + milliseconds(80 + 150 * i), KEY_RETURN, false});
        }
    }

    // Keys to press or release at their instants, whatever the probe is
    // waiting for meanwhile.
    void AddStray(const Stray& key) {
        m_strays.insert(std::upper_bound(m_strays.begin(), m_strays.end(), key,
                                         [](const Stray& a, const Stray& b) { return a.at < b.at; }),
                        key);
    }

    void RunStrays(Clock::time_point now) {
        while (!m_strays.empty() && m_strays.front().at <= now) {
            const Clock::time_point sent = m_x.Key(m_strays.front().key, m_strays.front().press);
            if (m_strays.front().press && m_strays.front().key == KEY_RETURN) m_lastStrayPress = sent;
            m_strays.erase(m_strays.begin());
        }
    }

    std::string Name(std::uint32_t seen, int target) {
        char hex[48];
        std::snprintf(hex, sizeof hex, "#%06X", seen);
        if (target < m_trials + 1 && Near(seen, Colour(target)))
            return "trial " + std::to_string(target + 1) + "'s page (" + ColourName(Colour(target)) + ")";
        for (int k = 0; k < 3; ++k)
            if (Near(seen, RT_COLOURS[k]))
                return std::string("a ") + ColourName(RT_COLOURS[k]) + " page (trial " + std::to_string(target + 1) +
                       "'s is " + ColourName(Colour(target)) + ")";
        if (seen == INTRO_COLOUR) return "the instructions";
        if (seen == FIRST_WHITE) return "the animation's white";
        if (seen == RT_BACKGROUND) return "the grey template";
        if (seen == UNDER_PICTURE) return "the page without its picture";
        if (seen == BLANK_WHITE) return "white (a blank page)";
        return hex;
    }

    // What the screen shows now, for a stall: at the probe's pixel, near
    // the centre (where a box opens; up and left of the pointer, which the
    // server draws into its screen), and the runner's log.
    std::string Screen(int target) {
        std::string s =
            PhasePageShown() ? std::string("the runner's phase page") : Name(m_x.Pixel(m_g.lx, m_g.ly), target);
        s += " (near the centre: " + Name(m_x.Pixel(m_g.cx - 40, m_g.cy - 40), target) + ")";
        if (!m_run.Root().empty()) {
            const std::string log = LogTail(m_run.Root() / "tmp");
            if (!log.empty()) s += "; " + log;
        }
        return s;
    }

    void Stall(const std::string& why) {
        m_f->stalls.push_back((m_f->runs > 1 ? "run " + std::to_string(m_f->runs) + ", " : std::string()) + why);
    }

    void PollLines() {
        m_linesRead = Clock::now();
        const std::vector<std::string> all = ResponseLines(m_responses);
        for (std::size_t i = m_lines.size(); i < all.size(); ++i) {
            ResponseLine l = ParseLine(all[i]);
            if (l.trial <= 0) l.trial = static_cast<int>(i) + 1;
            const auto index = static_cast<std::size_t>(l.trial - 1);
            const bool inRange = index < m_acted.size();
            const std::string trial = "trial " + std::to_string(m_base + l.trial);
            if (!inRange || !m_acted[index]) {
                const bool seen = inRange && m_seen[index];
                if (seen && m_lastStrayPress > m_seenAt[index]) {
                    ++m_f->strayLines;
                    Note(trial + ": \"" + Printable(l.text) + "\" before the probe's answer, from a Return of the " +
                         "phase page's that came after its page showed");
                } else {
                    ++m_f->earlyLines;
                    if (!seen) ++m_f->unseenLines;
                    Note(trial + ": \"" + Printable(l.text) + "\" before the probe's answer" +
                         (seen ? " (its page seen)" : " (its page never seen)"));
                }
            } else if (Lettered() && l.answer != PAGE_LETTERS[index % 3]) {
                ++m_f->wrongPage;
                Note(trial + ": \"" + Printable(l.text) + "\" names another page than its own (" +
                     PAGE_LETTERS[index % 3] + ")");
            }
            m_lines.push_back(std::move(l));
        }
    }
    static std::string Printable(std::string s) {
        std::replace(s.begin(), s.end(), '\t', ' ');
        return s;
    }
    void Note(const std::string& what) {
        if (m_f->notCaused.size() < 6) m_f->notCaused.push_back(what);
    }
    const ResponseLine* LineOf(int trial) const {
        for (const ResponseLine& l : m_lines)
            if (l.trial == trial + 1) return &l;
        return nullptr;
    }
    // More lines than the trials up to target: target's trial has ended
    // without the probe's answer.
    bool Overtaken(int target) const { return static_cast<int>(m_lines.size()) > target; }

    // Looks for target's page until it is seen (its onset; for the
    // animations, its white and then its colour) and the line of the
    // trial answered before it (pending) is written. before: the colour of
    // the page in front until then (0: the instructions or the phase page);
    // since: the act the wait is counted from, named by after.
    Sight WatchFor(int target, std::uint32_t before, int pending, Clock::time_point since, const std::string& after) {
        const bool interim = m_kind == Kind::Template || m_kind == Kind::LateJpeg;
        Onset first, colour;
        bool sawFirst = false, sawColour = false, looked = false, grey = false, foreign = false, bad = false;
        std::uint32_t foreignColour = 0, badColour = 0;
        // The last looks that saw neither phase, and not the colour.
        Clock::time_point missFirst = Clock::now(), missColour = missFirst;
        Clock::time_point badFrom{}, lastCheck = Clock::now();
        auto endBad = [&](Clock::time_point at) {
            if (badFrom == Clock::time_point{}) return;
            m_f->blankLongest = std::max(m_f->blankLongest, MsBetween(badFrom, at));
            badFrom = {};
        };
        // What was seen before the page counts for its trial also when the
        // page never came.
        auto conclude = [&](Sight sight) {
            endBad(Clock::now());
            if (grey) ++m_f->grey;
            if (foreign) m_f->foreign.push_back(m_base + target + 1);
            if (bad) m_f->blank.push_back(m_base + target + 1);
            std::string wrong;
            if (foreign) wrong = "another:#" + Hex(foreignColour);
            if (bad) wrong += (wrong.empty() ? "" : ",") + std::string("blank:#") + Hex(badColour);
            m_wrong[static_cast<std::size_t>(target)] = wrong.empty() ? "-" : wrong;
            return sight;
        };
        for (;;) {
            const auto now = Clock::now();
            RunStrays(now);
            if (!m_dated && m_stamps)
                m_dated = m_stamps->Take(m_kind == Kind::Return, m_kind == Kind::Return ? m_returnCode : 1, &m_actNs);
            if (now - m_linesRead >= std::chrono::milliseconds(2)) PollLines();
            if (Overtaken(target)) return conclude(Sight::Skipped);
            const bool lineIn = pending < 0 || Overtaken(pending);
            if (sawColour && lineIn) break;
            if (now - since > STALL) {
                if (!lineIn)
                    Stall("trial " + std::to_string(m_base + pending + 1) + ": no response line 60 s after " + after +
                          "; the screen showed " + Screen(target));
                else
                    Stall("trial " + std::to_string(m_base + target + 1) + ": its page not seen 60 s after " + after +
                          "; the screen showed " + Screen(target));
                return conclude(Sight::Stalled);
            }
            if (now - lastCheck > std::chrono::milliseconds(100)) {
                lastCheck = now;
                if (m_run.Ended()) {
                    Stall("trial " + std::to_string(m_base + target + 1) + ": the runner ended before its page");
                    return conclude(Sight::Ended);
                }
            }
            if (sawColour) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            Clock::time_point sent, answered;
            const std::uint32_t seen = m_x.Pixel(m_g.lx, m_g.ly, &sent, &answered);
            if (Near(seen, Colour(target))) {
                endBad(sent);
                colour = {missColour, answered, looked};
                sawColour = true;
                Seen(target, sawFirst ? first : colour);
            } else if (Phased() && seen == FIRST_WHITE) {
                endBad(sent);
                if (!sawFirst) first = {missFirst, answered, looked};
                sawFirst = true;
                missColour = sent;
                Seen(target, first);
            } else {
                looked = true;
                missFirst = missColour = sent;
                const bool pageBefore =
                    Near(seen, before) || (before == 0 && (seen == INTRO_COLOUR || seen == BLANK_WHITE));
                if (!sawFirst && pageBefore) {
                    endBad(sent);
                } else if (!sawFirst && interim && Near(seen, RT_BACKGROUND)) {
                    endBad(sent);
                    grey = true;
                } else if (!sawFirst &&
                           (Near(seen, RT_COLOURS[0]) || Near(seen, RT_COLOURS[1]) || Near(seen, RT_COLOURS[2]))) {
                    endBad(sent);
                    if (!foreign) foreignColour = seen;
                    foreign = true;
                } else {
                    // Neither page nor a state the page goes through: a
                    // blank, the page half drawn, or its white broken off.
                    if (badFrom == Clock::time_point{}) badFrom = sent;
                    if (!bad) badColour = seen;
                    bad = true;
                    if (m_f->blankSeen.find(Hex(seen)) == std::string::npos && m_f->blankSeen.size() < 60)
                        m_f->blankSeen += (m_f->blankSeen.empty() ? "#" : ", #") + Hex(seen);
                }
            }
            // The probe runs above every ordinary thread: looks with no
            // pause between them would keep a whole core from the runner
            // and the X server, which a busy machine has none to spare of.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const auto index = static_cast<std::size_t>(target);
        m_colourOnset = colour;
        m_onset[index] = sawFirst ? first : colour;
        if (Phased()) m_f->firstPhase.push_back(sawFirst ? MsBetween(first.At(), colour.At()) : 0.0);
        return conclude(Sight::Page);
    }

    // The probe's first sight of a trial's page.
    void Seen(int trial, const Onset& onset) {
        const auto index = static_cast<std::size_t>(trial);
        if (m_seen[index]) return;
        m_seen[index] = 1;
        m_seenAt[index] = onset.hi;
    }

    // The figures of an answered trial, once its line is in.
    void Record(int trial, double nextPage) {
        const ResponseLine* line = LineOf(trial);
        if (!line || !line->rtime) {
            if (line) ++m_f->notTimed;
            Note("trial " + std::to_string(m_base + trial + 1) + ": no reaction time in \"" +
                 (line ? Printable(line->text) : std::string("(no line)")) + "\"");
            return;
        }
        const Onset& onset = m_onset[static_cast<std::size_t>(trial)];
        const double rtime = *line->rtime;
        const double probe = MsBetween(onset.At(), m_act);
        double originMs = NAN;
        if (onset.bracketed) {
            m_f->rtError.push_back(rtime - probe);
            // The runner's reaction time is its act minus its origin, cut
            // to whole ms, and its act is at most the middle of the stamp's
            // millisecond (earlier only when the runner read the event
            // before that middle): the origin lies within 1.5 ms at or
            // before the act minus $RTIME.
            if (m_stamps && m_dated) {
                const double latestMs = static_cast<double>(m_actNs - NsOf(onset.At())) / 1e6 - rtime;
                originMs = latestMs - 0.75;
                m_f->origin.push_back(originMs);
                if (static_cast<double>(m_actNs - NsOf(onset.lo)) / 1e6 - rtime < -1.0) ++m_f->early;
                if (static_cast<double>(m_actNs - NsOf(onset.hi)) / 1e6 - rtime - 1.5 > 1000.0 / 60) ++m_f->late;
            } else if (m_stamps) {
                ++m_f->undated;
            }
        }
        if (nextPage >= 0) m_f->nextPage.push_back(nextPage);
        if (m_trialsFile) {
            const double phase =
                Phased() && m_seen[static_cast<std::size_t>(trial)] ? MsBetween(onset.At(), m_answeredColour.At()) : -1;
            std::fprintf(m_trialsFile, "%s\t%s\t%d\t%.3f\t%.0f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%s\n", m_o.label.c_str(),
                         KINDS[static_cast<int>(m_kind)].name, m_base + trial + 1, probe, rtime, rtime - probe,
                         nextPage, originMs, MsBetween(onset.lo, onset.hi), phase,
                         m_wrong[static_cast<std::size_t>(trial)].c_str());
        }
    }

    void Loop(Clock::time_point since) {
        std::uint32_t seed = 2424u + static_cast<std::uint32_t>(m_base);
        int target = 0, pending = -1;
        std::uint32_t before = 0;
        std::string after = "the instructions' click";
        for (;;) {
            const Sight sight = WatchFor(target, before, pending, since, after);
            if (sight == Sight::Stalled || sight == Sight::Ended) {
                if (pending >= 0 && Overtaken(pending)) Record(pending, -1);
                return;
            }
            if (sight == Sight::Skipped) {
                if (pending >= 0 && Overtaken(pending)) Record(pending, -1);
                pending = -1;
                target = static_cast<int>(m_lines.size());
                continue;
            }
            if (pending >= 0) Record(pending, MsBetween(m_act, m_onset[static_cast<std::size_t>(target)].At()));
            pending = -1;
            if (target >= m_trials) return;
            // The answer, 150 to 350 ms after the page's colour.
            seed = seed * 1103515245u + 12345u;
            const int delay = static_cast<int>(150 + (seed >> 8) % 200) + (m_kind == Kind::Hover ? 300 : 0);
            const auto at = m_colourOnset.At() + std::chrono::milliseconds(delay);
            bool moved = m_kind != Kind::Hover;
            bool overtaken = false;
            for (;;) {
                const auto now = Clock::now();
                RunStrays(now);
                PollLines();
                if ((overtaken = Overtaken(target))) break;
                if (!moved && now >= at - std::chrono::milliseconds(300)) {
                    m_x.MoveTo(m_g.cx, m_g.cy);
                    moved = true;
                }
                if (now >= at) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            before = Colour(target);
            if (overtaken) {
                target = static_cast<int>(m_lines.size());
                continue;
            }
            if (m_stamps) m_stamps->Forget();
            m_dated = !m_stamps;
            m_answeredColour = m_colourOnset;
            if (m_kind == Kind::Return) {
                m_act = m_x.Key(KEY_RETURN, true);
                AddStray({m_act + std::chrono::milliseconds(20), KEY_RETURN, false});
            } else {
                m_x.Button(true);
                m_act = m_x.Button(false);
            }
            m_acted[static_cast<std::size_t>(target)] = 1;
            ++m_f->answered;
            if (m_kind == Kind::Hover) m_x.MoveTo(m_g.cx, PARK_Y);
            pending = target;
            since = m_act;
            after = "the answer to trial " + std::to_string(m_base + target + 1);
            ++target;
        }
    }

    const Options& m_o;
    XProbe& m_x;
    ServerActStamps* m_stamps;
    const Kind m_kind;
    const Geometry m_g;
    const int m_trials, m_base;
    KindFigures* m_f;
    std::FILE* m_trialsFile;
    RunnerRun m_run;
    fs::path m_responses;
    std::vector<ResponseLine> m_lines;
    std::vector<char> m_acted, m_seen;
    std::vector<Clock::time_point> m_seenAt;
    std::vector<Onset> m_onset;
    std::vector<std::string> m_wrong;
    std::vector<Stray> m_strays;
    Clock::time_point m_linesRead{}, m_act{}, m_lastStrayPress{};
    Onset m_colourOnset, m_answeredColour;
    bool m_dated = true;
    std::int64_t m_actNs = 0;
    const unsigned m_returnCode = m_x.KeyCodeOf(KEY_RETURN);
};

void MeasureKind(const Options& o, XProbe& x, ServerActStamps* stamps, Kind kind, const Geometry& g, KindFigures* f,
                 std::FILE* trialsFile) {
    const int pages = o.PagesFor(KINDS[static_cast<int>(kind)].name);
    // The phase page comes once a run: its kind has short runs.
    const int perRun = kind == Kind::Phase ? std::min(pages, 10) : pages;
    for (int base = 0; base < pages; base += perRun) {
        KindRun run(o, x, stamps, kind, g, std::min(perRun, pages - base), base, f, trialsFile);
        run.Run();
    }
}

// Busy loops beside the bench, one process each at the ordinary priority,
// ended with it (also when it is killed).
class BusyLoops {
public:
    explicit BusyLoops(int n) {
        const pid_t parent = ::getpid();
        for (int i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(0);
                volatile unsigned long spins = 0;
                for (;;) spins = spins + 1;
            }
            if (pid > 0) m_pids.push_back(pid);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    ~BusyLoops() {
        for (pid_t pid : m_pids) ::kill(pid, SIGKILL);
        for (pid_t pid : m_pids) ::waitpid(pid, nullptr, 0);
    }
    std::size_t Count() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};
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
    const double loadBefore = LoadNow();
    BusyLoops busy(o.busy);
    if (o.busy > 0)
        std::printf("beside %zu busy loops (one-minute load %.2f when they started)\n", busy.Count(), loadBefore);
    const bool raised = RaiseProbePriority();
    x.MoveTo(cx, cy);

    Figures f;
    if (o.Runs("path")) {
        std::fprintf(stderr, "web_page_bench: path, %d pages\n", o.PagesFor("path"));
        MeasurePagePath(o, x, lx, ly, &f);
    }
    if (o.Runs("rt")) {
        std::fprintf(stderr, "web_page_bench: rt, %d trials\n", o.PagesFor("rt"));
        MeasureReactionTimes(o, x, lx, ly, &f);
    }
    if (o.Runs("escape")) {
        std::fprintf(stderr, "web_page_bench: escape, %d runs\n", o.PagesFor("escape"));
        MeasureEscape(o, x, lx, ly, &f);
    }
    std::FILE* trialsFile = o.trialsFile.empty() ? nullptr : std::fopen(o.trialsFile.c_str(), "a");
    KindFigures kinds[KIND_COUNT];
    ServerActStamps serverStamps;
    ServerActStamps* stamps = serverStamps.Ready() ? &serverStamps : nullptr;
    const Geometry geometry{lx, ly, cx, cy, x.Width(), x.Height()};
    for (int k = 0; k < KIND_COUNT; ++k)
        if (o.Runs(KINDS[k].name)) {
            std::fprintf(stderr, "web_page_bench: %s, %d trials\n", KINDS[k].name, o.PagesFor(KINDS[k].name));
            MeasureKind(o, x, stamps, static_cast<Kind>(k), geometry, &kinds[k], trialsFile);
            if (trialsFile) std::fflush(trialsFile);
        }
    if (trialsFile) std::fclose(trialsFile);

    bool missed = !f.pathFailure.empty() || !f.rtFailure.empty() || !f.escapeFailure.empty();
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
    // A row that counts what should not happen.
    auto count = [&](const std::string& name, std::size_t n, double load, const char* target, bool met) {
        std::printf("%-44s %6zu %10s %10s %10s  %-28s %-4s %.2f\n", name.c_str(), n, "-", "-", "-", target,
                    met ? "yes" : "NO", load);
        missed = missed || !met;
    };
    if (o.Runs("path")) {
        const auto pages = static_cast<std::size_t>(o.PagesFor("path"));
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
        const auto pages = static_cast<std::size_t>(o.PagesFor("rt"));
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
    if (o.Runs("escape")) {
        const auto runs = static_cast<std::size_t>(o.PagesFor("escape"));
        char note[400];
        std::snprintf(note, sizeof note,
                      "from Escape's press, 100 ms after trial 1's click while trial 2's 20 MB page loads, to the "
                      "first look at the cancel page; the big page before the key in %d run%s (not timed); "
                      "something else before the cancel page in %d; the cancel page did not stay in %d; trial "
                      "1's line missing in %d",
                      f.escapeLoadedFirst, f.escapeLoadedFirst == 1 ? "" : "s", f.escapeOtherFirst, f.escapeNotStayed,
                      f.escapeLineLost);
        row("Escape during a load to the cancel page", f.escape, runs - static_cast<std::size_t>(f.escapeLoadedFirst),
            f.escapeLoad, "max <= 100", Rank(f.escape, 1.0) <= 100.0 && f.escapeNotStayed == 0 && f.escapeLineLost == 0,
            Rank(f.escape, 0.99), note);
        if (!f.escapeFailure.empty()) std::printf("    failed: %s\n", f.escapeFailure.c_str());
    }
    auto list = [](const std::vector<int>& trials) {
        std::string s;
        for (std::size_t i = 0; i < trials.size() && i < 12; ++i) s += (i ? ", " : "") + std::to_string(trials[i]);
        if (trials.size() > 12) s += ", ...";
        return s.empty() ? std::string("none") : s;
    };
    for (int k = 0; k < KIND_COUNT; ++k) {
        const char* name = KINDS[k].name;
        if (!o.Runs(name)) continue;
        const KindFigures& kf = kinds[k];
        const std::string kind = name;
        std::printf("%s: %s\n", name, KINDS[k].what);
        count(kind + ": ran to its end", static_cast<std::size_t>(kf.answered), kf.load, "no stall", kf.stalls.empty());
        std::printf("    %d of %d trials answered in %d run%s", kf.answered, kf.meant, kf.runs,
                    kf.runs == 1 ? "" : "s");
        std::printf("\n");
        for (const std::string& s : kf.stalls) std::printf("    stalled: %s\n", s.c_str());
        std::vector<double> absolute;
        for (double e : kf.rtError) absolute.push_back(std::fabs(e));
        const double median = Rank(kf.rtError, 0.5), p99 = Rank(absolute, 0.99);
        char title[64], note[400];
        std::snprintf(title, sizeof title, "%s: RT error", name);
        std::snprintf(note, sizeof note,
                      "$RTIME minus the probe's onset-to-act time (act: the probe's request); |error|: median %.3f, "
                      "p99 %.3f; signed from %.3f to %.3f; above +1 ms (an early origin, or the server taking the act "
                      "late): %zu",
                      Rank(absolute, 0.5), p99, Rank(kf.rtError, 0.0), Rank(kf.rtError, 1.0),
                      static_cast<std::size_t>(
                          std::count_if(kf.rtError.begin(), kf.rtError.end(), [](double e) { return e > 1.0; })));
        row(title, kf.rtError, 1, kf.load, "median +-2, |error| p99 <= 17", std::fabs(median) <= 2.0 && p99 <= 17.0,
            p99, note);
        if (stamps) {
            std::snprintf(title, sizeof title, "%s: origin minus onset", name);
            std::snprintf(note, sizeof note,
                          "the act as the runner dates it (the server's stamp) minus $RTIME, minus the onset; "
                          "from %.3f to %.3f; surely more than 1 ms before the last look without the page: %d, "
                          "surely later than a frame after the first look with it: %d; acts whose stamp the probe "
                          "missed: %d",
                          Rank(kf.origin, 0.0), Rank(kf.origin, 1.0), kf.early, kf.late, kf.undated);
            row(title, kf.origin, 1, kf.load, "none early, none late", kf.early == 0 && kf.late == 0,
                Rank(kf.origin, 0.99), note);
        }
        if (k == static_cast<int>(Kind::CssAnim) || k == static_cast<int>(Kind::Gif)) {
            std::snprintf(title, sizeof title, "%s: its white on screen", name);
            const auto cut = static_cast<std::size_t>(
                std::count_if(kf.firstPhase.begin(), kf.firstPhase.end(), [](double v) { return v < 500.0 - 17; }));
            const auto never = static_cast<std::size_t>(
                std::count_if(kf.firstPhase.begin(), kf.firstPhase.end(), [](double v) { return v == 0; }));
            std::snprintf(note, sizeof note,
                          "from the first look at the page's white to the first at its colour, every trial; the "
                          "shortest %.3f; shorter than 500 ms by more than a frame: %zu (never seen: %zu)",
                          Rank(kf.firstPhase, 0.0), cut, never);
            row(title, kf.firstPhase, 1, kf.load, ">= 483 every trial", cut == 0, Rank(kf.firstPhase, 0.99), note);
        }
        std::snprintf(title, sizeof title, "%s: act to the next page", name);
        const bool judged = k == static_cast<int>(Kind::Plain) || k == static_cast<int>(Kind::Return);
        const std::string nextNote =
            std::string(k == static_cast<int>(Kind::LateJpeg)
                            ? "from the answering click's release to the next trial's picture (its WAIT of 500 ms "
                              "included)"
                            : "from the answering click's release or Return's press to the next trial's page at the "
                              "probe's pixel (its white for the animations)") +
            "; p95 " + std::to_string(Rank(kf.nextPage, 0.95));
        row(title, kf.nextPage, 1, kf.load, judged ? "median <= 17" : "(not judged)",
            !judged || Rank(kf.nextPage, 0.5) <= 17.0, Rank(kf.nextPage, 0.99), nextNote);
        count("  answers seen on screen written n.a.", static_cast<std::size_t>(kf.notTimed), kf.load, "none",
              kf.notTimed == 0);
        const int notCaused = kf.earlyLines + kf.wrongPage;
        count("  lines the probe did not cause", static_cast<std::size_t>(notCaused), kf.load, "none", notCaused == 0);
        std::printf(
            "    written before the probe's answer to their trial: %d (of them before its page was ever "
            "seen: %d); naming another trial's page: %d; not counted: taken from a Return of the phase "
            "page's that came after the trial's page showed: %d\n",
            kf.earlyLines, kf.unseenLines, kf.wrongPage, kf.strayLines);
        for (const std::string& s : kf.notCaused) std::printf("    %s\n", s.c_str());
        count("  another trial's page before a trial's", kf.foreign.size(), kf.load, "none", kf.foreign.empty());
        std::printf("    trials: %s; the grey template before its page in %d trials\n", list(kf.foreign).c_str(),
                    kf.grey);
        count("  a blank or half-drawn page before a trial's", kf.blank.size(), kf.load, "none", kf.blank.empty());
        std::printf("    trials: %s; colours seen: %s; the longest sight %.1f ms\n", list(kf.blank).c_str(),
                    kf.blankSeen.empty() ? "none" : kf.blankSeen.c_str(), kf.blankLongest);
    }
    std::printf("probe priority raised: %s; looks at the pixel: %s; acts dated by the server's stamps: %s\n",
                raised ? "yes" : "no", x.ReadsScreenFile() ? x.LooksAt().c_str() : ("X requests (" + why + ")").c_str(),
                stamps ? "yes" : "no (no XInput 2)");
    return missed ? 1 : 0;
#endif
}
