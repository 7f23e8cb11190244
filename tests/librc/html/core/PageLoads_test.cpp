// The page window's loads, clears, preparations and raises, driven by the
// owner's requests and the browser's reports, with no time among them: a
// load ends only with its end, however long it takes, and every way it can
// end tells the owner something.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PageFileRule.h"
#include "PageLoads.h"
#include "TestSupport.h"

namespace {

std::string Render(const PageLoads::Steps& steps) {
    std::string out;
    for (const PageLoads::Step& step : steps) {
        if (!out.empty()) out += ' ';
        switch (step.kind) {
            case PageLoads::Step::Kind::NewPage:
                out += "new" + std::to_string(step.view);
                break;
            case PageLoads::Step::Kind::Load:
                out += "load" + std::to_string(step.view) + ":" + step.path;
                break;
            case PageLoads::Step::Kind::Loaded:
                out += "loaded:" + step.path;
                break;
            case PageLoads::Step::Kind::Prepared:
                out += "prepared:" + step.path;
                break;
            case PageLoads::Step::Kind::Failed:
                out += "failed:" + step.path;
                break;
            case PageLoads::Step::Kind::Current:
                out += "cur";
                break;
            case PageLoads::Step::Kind::Prove:
                out += "prove" + std::to_string(step.view);
                break;
            case PageLoads::Step::Kind::Redrawn:
                out += "redrawn" + std::to_string(step.view);
                break;
            case PageLoads::Step::Kind::FrontGone:
                out += "frontgone" + std::to_string(step.view);
                break;
        }
    }
    return out;
}

std::string Views(const PageLoads& loads) {
    std::string out;
    for (int i = 0; i < 2; ++i) {
        const PageLoads::View& v = loads.GetView(i);
        if (i) out += ' ';
        out += std::to_string(i) + "=" + PageLoads::HoldsName(v.holds);
        if (!v.path.empty()) out += ":" + v.path;
        if (v.waiting) out += "<" + v.waiting->path;
    }
    return out;
}

// Drives the loads with events separated by blanks, from a start with both
// views warm (view 0 in front, empty):
//   N:p  the owner asks for page p (numbered 1, 2, ... in order)
//   P:p  the owner prepares page p
//   SP   the owner shows the prepared page
//   S    the owner shows the page last loaded
//   RA   the owner asks for the runner's page; RR: it has loaded
//   X    the proof raises the covered page
//   W0   view 0's page is warm (w0: its empty page failed)
//   E0:p a load of view 0's page ended with page p there (E0: with none)
//   M0   view 0's page starts a load of its own
//   G0   view 0's page's process ended
//   G10  the process that view 1's and view 0's pages shared ended (the
//        browser tells view 1's first)
//   @n   the next report is of page number n (an earlier page of the view)
// Returns the steps of each event, joined by " | ", then the views.
std::string Drive(const std::string& events, PageLoads* out = nullptr) {
    PageLoads loads;
    loads.Start();
    loads.Warmed(loads.GetView(0).page, true);
    loads.Warmed(loads.GetView(1).page, true);
    std::istringstream in(events);
    std::string event, result;
    std::uint64_t showing = 0;
    std::uint64_t forcedPage = 0;
    for (bool first = true; in >> event;) {
        PageLoads::Steps steps;
        const auto page = [&](char view) {
            if (forcedPage) return std::exchange(forcedPage, 0);
            return loads.GetView(view - '0').page;
        };
        const std::size_t colon = event.find(':');
        const std::string arg = colon == std::string::npos ? std::string() : event.substr(colon + 1);
        if (event[0] == '@') {
            forcedPage = std::stoull(event.substr(1));
            continue;
        } else if (event.rfind("N:", 0) == 0) {
            steps = loads.Navigate(arg, ++showing);
        } else if (event.rfind("P:", 0) == 0) {
            steps = loads.Prepare(arg);
        } else if (event == "SP") {
            if (!loads.ShowPrepared(++showing, &steps)) steps.push_back({PageLoads::Step::Kind::Failed, -1, "SP"});
        } else if (event == "S") {
            steps = loads.Show();
        } else if (event == "RA") {
            steps = loads.RunnerAsked();
        } else if (event == "RR") {
            bool raise = false;
            steps = loads.RunnerRaised(&raise);
            if (!raise) steps.push_back({PageLoads::Step::Kind::Failed, -1, "RR"});
        } else if (event == "X") {
            steps = loads.Raise();
        } else if (event[0] == 'W' || event[0] == 'w') {
            steps = loads.Warmed(page(event[1]), event[0] == 'W');
        } else if (event[0] == 'E') {
            steps = loads.LoadEnded(page(event[1]), arg);
        } else if (event[0] == 'M') {
            steps = loads.Moving(page(event[1]));
        } else if (event[0] == 'G' && event.size() > 2) {
            std::vector<std::uint64_t> pages;
            for (std::size_t i = 1; i < event.size(); ++i) pages.push_back(loads.GetView(event[i] - '0').page);
            steps = loads.ProcessGone(pages);
        } else if (event[0] == 'G') {
            steps = loads.ProcessGone(page(event[1]));
        } else {
            ADD_FAILURE() << "unknown event " << event;
        }
        if (!first) result += " | ";
        first = false;
        result += Render(steps);
    }
    if (out) *out = loads;
    return result + " || " + Views(loads);
}

struct Row {
    const char* name;
    const char* events;
    const char* expected;
};

class PageLoadsTable : public ::testing::TestWithParam<Row> {};

TEST_P(PageLoadsTable, StepsAndViews) {
    const Row& row = GetParam();
    EXPECT_EQ(Drive(row.events), row.expected) << row.name;
}

// Every way a load of the owner's can end, and none by a time.
const Row kLoadEnds[] = {
    {"a load ends with its page, however long it took: no event but its end moves it", "N:a S S S E1:a S",
     "load1:a |  |  |  | cur loaded:a | prove1 || 0=empty 1=loaded:a"},
    {"a page that stopped its own load (window.stop()) is shown as far as it loaded", "N:a E1:a S",
     "load1:a | cur loaded:a | prove1 || 0=empty 1=loaded:a"},
    {"an error page: the owner is told the page cannot be shown, and nothing is proven", "N:a E1: S",
     "load1:a | failed:a |  || 0=empty 1=gone:a"},
    {"the page left itself for an empty document before it was shown",
     "N:a E1:a S E1:", "load1:a | cur loaded:a | prove1 | cur failed:a || 0=empty 1=gone:a"},
    {"the page's process ended while it loaded", "N:a G1", "load1:a | failed:a || 0=empty 1=gone:a"},
    {"the page's process ended once it had loaded, before it was shown", "N:a E1:a G1",
     "load1:a | cur loaded:a | cur failed:a || 0=empty 1=gone:a"},
    {"a redirect of the page while it loads ends as its load", "N:a M1 E1:b",
     "load1:a |  | cur loaded:a || 0=empty 1=loaded:a"},
    {"a covered page that went to another page of its own is proven again", "N:a E1:a S M1 S E1:b S",
     "load1:a | cur loaded:a | prove1 |  |  | redrawn1 prove1 | prove1 || 0=empty 1=loaded:a"},
    {"a covered page on its way elsewhere when asked to show is proven once there", "N:a E1:a M1 S E1:b",
     "load1:a | cur loaded:a |  |  | redrawn1 prove1 || 0=empty 1=loaded:a"},
    {"a raise of a covered page on its way elsewhere waits until it is there, and it is proven again",
     "N:a E1:a S M1 X E1:b X", "load1:a | cur loaded:a | prove1 |  |  | redrawn1 prove1 |  || 0=empty 1=front:a"},
    {"the next page asked for replaces a page that failed, in a new page", "N:a E1: N:b W1 E1:b",
     "load1:a | failed:a | new1 | load1:b | cur loaded:b || 0=empty 1=loaded:b"},
    {"a report of a page the view no longer holds changes nothing", "N:a E1: N:b @4 E1:x @4 G1 W1",
     "load1:a | failed:a | new1 |  |  | load1:b || 0=empty 1=loading:b"},
    {"the page is the document the browser names, however the owner spelt its path", "N:a E1:A S X E1:A",
     "load1:a | cur loaded:a | prove1 |  |  || 0=empty 1=front:a"},
};
INSTANTIATE_TEST_SUITE_P(LoadEnds, PageLoadsTable, ::testing::ValuesIn(kLoadEnds));

// A new page warms before the owner's page loads in it: one load at a time.
// Two raises first, so that the view of the first page shown takes a new
// page.
#define TWO_RAISES "N:a E1:a S X N:b E0:b S X "
#define AFTER_TWO_RAISES "load1:a | cur loaded:a | prove1 |  | load0:b | cur loaded:b | prove0 | new1 | "
const Row kWarming[] = {
    {"a page asked for while its view warms loads once it is warm", TWO_RAISES "N:c W1 E1:c",
     AFTER_TWO_RAISES " | load1:c | cur loaded:c || 0=front:b 1=loaded:c"},
    {"a new page whose process ends before it is warm is made again, and a load that waited goes on",
     TWO_RAISES "N:c G1 G1 W1", AFTER_TWO_RAISES " | new1 | new1 | load1:c || 0=front:b 1=loading:c"},
    {"no new page starts after as many failures in a row: the load that waited fails", TWO_RAISES "N:c G1 G1 G1 G1",
     AFTER_TWO_RAISES " | new1 | new1 | new1 | failed:c || 0=front:b 1=gone"},
    {"a new page whose empty page failed is made again", TWO_RAISES "w1 N:c W1",
     AFTER_TWO_RAISES "new1 |  | load1:c || 0=front:b 1=loading:c"},
    {"a warm report of a view that is not warming changes nothing", "W1 N:a W1 E1:a",
     " | load1:a |  | cur loaded:a || 0=empty 1=loaded:a"},
};
INSTANTIATE_TEST_SUITE_P(Warming, PageLoadsTable, ::testing::ValuesIn(kWarming));

// Raising, preparing and the runner's own page.
const Row kRaises[] = {
    {"the covered page comes in front only when raised; the page that left goes", "N:a E1:a S X",
     "load1:a | cur loaded:a | prove1 |  || 0=empty 1=front:a"},
    {"a raise takes the view of the page that leaves the screen with it", "N:a E1:a S X N:b E0:b S X",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur loaded:b | prove0 | new1 || 0=front:b 1=warming"},
    {"nothing but a loaded page is raised; a prepare waiting for it starts then", "N:a X E1:a P:b X",
     "load1:a |  | cur loaded:a |  | load0:b || 0=loading:b 1=front:a"},
    {"the page shown is the one whose page Show proves; a page not last loaded is not", "N:a S P:b",
     "load1:a |  |  || 0=empty 1=loading:a"},
    {"a prepared page comes in front as the owner's once shown", "P:a E1:a S SP S X",
     "load1:a | prepared:a |  | cur | prove1 |  || 0=empty 1=front:a"},
    {"showing a prepared page that has not loaded does nothing", "P:a SP",
     "load1:a | failed:SP || 0=empty 1=loading:a"},
    {"the page being prepared is the one asked for: its load goes on as the owner's", "P:a N:a E1:a",
     "load1:a |  | cur loaded:a || 0=empty 1=loaded:a"},
    {"another page asked for replaces the prepared one", "P:a E1:a N:b W1 E1:b",
     "load1:a | prepared:a | new1 | load1:b | cur loaded:b || 0=empty 1=loaded:b"},
    {"a prepare while the owner's page waits under the one shown comes after its raise", "N:a P:b E1:a S X E0:b",
     "load1:a |  | cur loaded:a | prove1 | load0:b | prepared:b || 0=prepared:b 1=front:a"},
    {"the runner's page covers: the page that left goes, the next loads as usual", "N:a E1:a S X RA RR N:b W1 E0:b",
     "load1:a | cur loaded:a | prove1 |  |  | cur new1 | load0:b |  | cur loaded:b || 0=loaded:b 1=empty"},
    {"a page asked for before the runner's page counts no more", "N:a RA E1:a S RR",
     "load1:a |  |  |  | cur new1 || 0=empty 1=warming"},
    {"a page asked for after the runner's page keeps its load; the runner's text, late, is not raised",
     "RA N:a RR E1:a S X", " | load1:a | failed:RR | cur loaded:a | prove1 |  || 0=empty 1=front:a"},
    {"the page shown going with its process is told", "N:a E1:a S X G1",
     "load1:a | cur loaded:a | prove1 |  | cur frontgone1 || 0=empty 1=gone:a"},
    {"the page shown going to another page of its own is the page last loaded", "N:a E1:a S X M1 E1:b",
     "load1:a | cur loaded:a | prove1 |  |  | cur loaded:b || 0=empty 1=front:b"},
    {"the page shown leaving itself for nothing is told as a page that cannot be shown",
     "N:a E1:a S X E1:", "load1:a | cur loaded:a | prove1 |  | cur failed:a || 0=empty 1=gone:a"},
    {"the page shown going elsewhere once a later page has loaded is not the page last loaded",
     "N:a E1:a S X N:b E0:b M1 E1:c",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur loaded:b |  |  || 0=loaded:b 1=front:c"},
    {"the page shown leaving itself for nothing once a later page has loaded goes quietly", "N:a E1:a S X N:b E0:b E1:",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur loaded:b |  || 0=loaded:b 1=gone:a"},
};
INSTANTIATE_TEST_SUITE_P(Raises, PageLoadsTable, ::testing::ValuesIn(kRaises));

// A page's process ending, the process one page's own or shared by the
// pages of both views: every page on it is told as gone, the page shown
// first, and nothing is lost in silence.
const Row kProcessEnds[] = {
    {"a prepared page shown whose process ends before it comes in front cannot be shown", "P:a E1:a SP G1",
     "load1:a | prepared:a | cur | cur failed:a || 0=empty 1=gone:a"},
    {"likewise while its proof is under way", "P:a E1:a SP S G1",
     "load1:a | prepared:a | cur | prove1 | cur failed:a || 0=empty 1=gone:a"},
    {"a prepared page not yet shown goes quietly: the owner navigates when it asks to show it", "P:a E1:a G1 SP",
     "load1:a | prepared:a |  | failed:SP || 0=empty 1=gone:a"},
    {"a shared process gone while the next page loads: the page shown first, then the load fails",
     "N:a E1:a S X N:b G01",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur frontgone1 failed:b || 0=gone:b 1=gone:a"},
    {"whatever order the browser tells the pages in", "N:a E1:a S X N:b G10",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur frontgone1 failed:b || 0=gone:b 1=gone:a"},
    {"a shared process gone with a page loaded, not yet shown: the page shown first", "N:a E1:a S X N:b E0:b G01",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur loaded:b | frontgone1 cur failed:b || 0=gone:b 1=gone:a"},
    {"a shared process gone with a prepared page under the page shown: it goes quietly", "N:a E1:a S X P:b E0:b G01",
     "load1:a | cur loaded:a | prove1 |  | load0:b | prepared:b | cur frontgone1 || 0=gone:b 1=gone:a"},
    {"a shared process gone with a prepared page shown, not yet in front: both told", "N:a E1:a S X P:b E0:b SP G10",
     "load1:a | cur loaded:a | prove1 |  | load0:b | prepared:b | cur | frontgone1 cur failed:b || 0=gone:b 1=gone:a"},
    {"a warming view on a shared process gone takes a new page; the page shown is told", TWO_RAISES "G01",
     AFTER_TWO_RAISES "cur frontgone0 new1 || 0=gone:b 1=warming"},
    {"the browser's later reports of the same pages change nothing", "N:a E1:a S X N:b G01 G0 G1 @2 G1",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur frontgone1 failed:b |  |  |  || 0=gone:b 1=gone:a"},
    {"after a shared process gone, the runner's page covers and the next page loads in a new page",
     "N:a E1:a S X N:b G01 RA RR N:c W0 E0:c",
     "load1:a | cur loaded:a | prove1 |  | load0:b | cur frontgone1 failed:b |  | cur new0 new1 |  | load0:c | "
     "cur loaded:c || 0=loaded:c 1=warming"},
};
INSTANTIATE_TEST_SUITE_P(ProcessEnds, PageLoadsTable, ::testing::ValuesIn(kProcessEnds));

// Long runs of the owner's requests and the browser's reports in any order
// (a fixed seed, so that a failure is met again): the page the owner waits
// for (asked for, or a prepared page shown) ends in front or is told as a
// page that cannot be shown, and never goes in silence; and a report of a
// page that no view holds any more changes nothing.
TEST(PageLoads, NoPageTheOwnerWaitsForGoesUntold) {
    std::uint32_t seed = 20261215u;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char* const paths[] = {"a", "b", "c"};
    for (int run = 0; run < 3000; ++run) {
        PageLoads loads;
        loads.Start();
        std::uint64_t showing = 0;
        // The number the owner waits for, until it comes in front or is told
        // as failed; 0 for none.
        std::uint64_t awaited = 0;
        std::string trace;
        for (int step = 0; step < 60; ++step) {
            PageLoads::Steps steps;
            const int view = static_cast<int>(next(2));
            const std::uint64_t page = next(8) == 0 ? loads.GetView(view).page - 1 : loads.GetView(view).page;
            const std::string path = paths[next(3)];
            std::string event;
            switch (next(12)) {
                case 0:
                    steps = loads.Navigate(path, ++showing);
                    awaited = showing;
                    event = "N:" + path;
                    break;
                case 1:
                    steps = loads.Prepare(path);
                    event = "P:" + path;
                    break;
                case 2:
                    if (loads.ShowPrepared(showing + 1, &steps)) awaited = ++showing;
                    event = "SP";
                    break;
                case 3:
                    steps = loads.Show();
                    event = "S";
                    break;
                case 4:
                    steps = loads.Raise();
                    event = "X";
                    break;
                case 5:
                    steps = loads.RunnerAsked();
                    awaited = 0;
                    event = "RA";
                    break;
                case 6: {
                    bool raise = false;
                    steps = loads.RunnerRaised(&raise);
                    event = "RR";
                    break;
                }
                case 7:
                    steps = loads.Warmed(page, next(4) != 0);
                    event = "W" + std::to_string(view);
                    break;
                case 8:
                    steps = loads.LoadEnded(page, next(4) == 0 ? std::string() : loads.GetView(view).path);
                    event = "E" + std::to_string(view);
                    break;
                case 9:
                    steps = loads.Moving(page);
                    event = "M" + std::to_string(view);
                    break;
                case 10:
                    steps = loads.ProcessGone(page);
                    event = "G" + std::to_string(view);
                    break;
                default:
                    steps = loads.ProcessGone(
                        std::vector<std::uint64_t>{loads.GetView(1 - view).page, loads.GetView(view).page});
                    event = "G01";
                    break;
            }
            trace += event + " ";
            for (const PageLoads::Step& s : steps)
                if (s.kind == PageLoads::Step::Kind::Failed && s.showing == awaited) awaited = 0;
            if (!awaited) continue;
            // Still on its way: in a view that loads, holds or shows it, or
            // waits to load it.
            bool there = false;
            for (int i = 0; i < 2; ++i) {
                const PageLoads::View& v = loads.GetView(i);
                if (v.waiting && v.waiting->showing == awaited) there = true;
                if (v.showing == awaited && v.holds != PageLoads::Holds::Gone) there = true;
            }
            const int front = loads.FrontIndex();
            if (loads.GetView(front).showing == awaited && loads.GetView(front).holds == PageLoads::Holds::Front)
                awaited = 0;
            ASSERT_TRUE(there || !awaited) << "page " << awaited << " went untold after: " << trace;
        }
    }
}

TEST(PageLoads, CommandsWaitForThePageAskedForToShow) {
    PageLoads loads;
    Drive("N:a E1:a", &loads);
    const std::uint64_t front = loads.GetView(0).page, back = loads.GetView(1).page;
    EXPECT_TRUE(loads.WaitsToShow(back));
    EXPECT_FALSE(loads.WaitsToShow(front)) << "an empty page commands nothing";
    EXPECT_EQ(loads.ShowingOf(back), 1u);

    Drive("N:a E1:a S X", &loads);
    EXPECT_FALSE(loads.WaitsToShow(loads.GetView(1).page)) << "shown: its commands come at once";
    EXPECT_EQ(loads.ShowingOf(loads.GetView(1).page), 1u);
    Drive("N:a E1:a S X RA RR", &loads);
    EXPECT_TRUE(loads.RunnerCurrent());
}

// The owner hears of its pages by the numbers it gave them: a report of an
// earlier page it has left (a page shown that goes elsewhere or fails) is
// told apart from one of the page it waits for, whatever their paths.
TEST(PageLoads, LoadsAreToldWithTheNumberTheOwnerGaveThePage) {
    const auto told = [](const PageLoads::Steps& steps) {
        std::string out;
        for (const PageLoads::Step& step : steps)
            if (step.kind == PageLoads::Step::Kind::Loaded || step.kind == PageLoads::Step::Kind::Failed)
                out += (step.kind == PageLoads::Step::Kind::Loaded ? "loaded:" : "failed:") + step.path + "#" +
                       std::to_string(step.showing) + " ";
        return out;
    };
    PageLoads loads;
    loads.Start();
    loads.Warmed(loads.GetView(0).page, true);
    loads.Warmed(loads.GetView(1).page, true);
    loads.Navigate("a", 7);
    EXPECT_EQ(told(loads.LoadEnded(loads.GetView(1).page, "a")), "loaded:a#7 ");
    loads.Show();
    loads.Raise();
    // The page shown goes to another document of its own: still page 7.
    loads.Moving(loads.GetView(1).page);
    EXPECT_EQ(told(loads.LoadEnded(loads.GetView(1).page, "b")), "loaded:b#7 ");
    // The next page, same path, fails; the page shown then goes to nothing.
    loads.Navigate("b", 8);
    EXPECT_EQ(told(loads.ProcessGone(loads.GetView(0).page)), "failed:b#8 ");
    EXPECT_EQ(told(loads.LoadEnded(loads.GetView(1).page, "")), "failed:b#7 ");
    // A load that waited for a page that never got warm.
    loads.Navigate("c", 9);
    std::string last;
    for (int i = 0; i <= PageLoads::MAX_WARM_FAILURES; ++i) last = told(loads.ProcessGone(loads.GetView(0).page));
    EXPECT_EQ(last, "failed:c#9 ");
}

TEST(PageLoads, PreparedPagesTakeTheNumberTheyAreShownWith) {
    PageLoads loads;
    Drive("N:a E1:a S X P:b W0 E0:b SP", &loads);
    EXPECT_EQ(loads.ShowingOf(loads.GetView(0).page), 2u);
    EXPECT_EQ(loads.LastPath(), "b");
    EXPECT_EQ(loads.CurrentView(), 0);
}

// What a load ended with, as the browser shows it: a document of the
// folders (whole, or as far as its own stop let it load), or nothing to show.
TEST(PageLoads, ALoadEndsWithAPageOnlyWhenADocumentOfTheFoldersIsThere) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("pages");
    std::filesystem::create_directories(folder);
    testsupport::WriteAll(folder + "/a b.htm", "<p>a</p>");
    const PageFileRule rule({folder});
    const std::string address = "file://" + folder + "/a%20b.htm";
    struct Case {
        std::string address;
        bool errorPage;
        std::string path;
    } cases[] = {
        {address, false, folder + "/a b.htm"},
        {address, true, ""},
        {"file://" + dir.file("empty.htm"), false, ""},
        {"about:blank", false, ""},
        {"data:text/html,x", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PageLoads::DocumentPath(c.address, c.errorPage, rule), c.path) << c.address;
}

}  // namespace
