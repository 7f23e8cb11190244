#pragma once
// The page window's two views of the experiment's pages, as a value: what each
// holds, which one is in front, which page the owner's body calls act on,
// and what the window must do at each request of its owner and each report
// of the browser. The window carries the steps out; it decides none of them.
//
// No time decides anything here. A load is waited for as long as it takes;
// each way a load can end without its page (an error page, nothing but an
// empty document, the page's process ending) is a report of its own, and the
// owner is told that the page it asked for cannot be shown. A load that ends
// with the page's document there but not whole (the page stopped its own
// load, or a navigation it started was refused) shows the page as far as it
// loaded.
//
// Each page the owner asks for loads in a page of the browser that has
// loaded nothing of the experiment's: when a page leaves the screen, or the
// runner's own page covers the views, its view takes a new page. A new page
// first loads the window's own empty page ("warming": it joins the process
// of the pages, or starts one when there is none, so the owner's page then
// loads as fast as in a page that had one), and the
// owner's load starts only when that one has ended: one load at a time in a
// page, so that no load's end is ever taken for another's. A page that goes
// back in its history finds only that empty page, which the window refuses.
//
// The view in front shows the page shown; the other one, covered, loads the
// next page the owner asks for (Navigate) or prepares (Prepare). A covered
// page comes in front only when the proof of its frame says so (Raise).
//
// The pages may share one process: its end is the end of every page on it,
// each told as its own process's end would be.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PageFileRule;

class PageLoads {
public:
    enum class Holds {
        Warming,   // a new page loads the window's empty page
        Empty,     // a new page, ready for a load
        Loading,   // the page the owner asked for, or prepares, loads
        Loaded,    // the owner's page has loaded: out of sight until raised
        Prepared,  // a prepared page has loaded: out of sight until shown
        Front,     // the page shown
        Gone,      // a page that counts no more (it failed, it left, or
                   // another was asked for): the next load takes a new page
    };
    static const char* HoldsName(Holds holds);

    struct View {
        Holds holds = Holds::Warming;
        // The browser's page in the view; a report of an earlier one finds
        // another number and is stale.
        std::uint64_t page = 0;
        std::string path;  // asked for (Loading, Loaded, Prepared, Front)
        // The local path of the document there, as the browser names it
        // (the path asked for may be spelled otherwise: "..", "//").
        std::string document;
        bool prepares = false;  // Loading for a Prepare
        // The page is on its way to another document of its own (a link, a
        // script): its load's end tells what it came to.
        bool moving = false;
        // The owner asked for the page (Loaded) to be shown while it was on
        // its way: it is proven once there.
        bool showAsked = false;
        // The owner's number of the page, given with Navigate and
        // ShowPrepared: commands of the page carry it.
        std::uint64_t showing = 0;
        // Asked for while the view still warms: loads once it is warm.
        struct Request {
            std::string path;
            bool prepares = false;
            std::uint64_t showing = 0;
        };
        std::optional<Request> waiting;
        // New pages whose process ended before they were warm, in a row.
        int warmFailures = 0;
    };

    // What the window must do, in order.
    struct Step {
        enum class Kind {
            NewPage,    // view: a new page replaces the view's (its document goes), and loads the empty page
            Load,       // view, path: the page loads there
            Loaded,     // path: tell the owner its page has loaded
            Prepared,   // path: tell the owner its prepared page has loaded
            Failed,     // path: tell the owner its page cannot be shown
            Current,    // the page last loaded changed: what was proven of it counts no more
            Prove,      // the covered page, loaded and last loaded, is to be proven and raised
            Redrawn,    // view: the covered page changed by itself: a proof under way begins again
            FrontGone,  // the page shown went with its process
        };
        Kind kind = Kind::NewPage;
        int view = -1;
        std::string path;
        // Loaded, Failed: the owner's number of the page (0 for a page it
        // did not number).
        std::uint64_t showing = 0;
        bool operator==(const Step&) const = default;
    };
    using Steps = std::vector<Step>;

    // A warm page's process ended this many times in a row: the load that
    // waited for it fails.
    static constexpr int MAX_WARM_FAILURES = 3;

    // Both views take new pages; pages are numbered from first.
    explicit PageLoads(std::uint64_t firstPage = 1);
    // The first steps: the two views' new pages.
    Steps Start();

    // ---- The owner's requests ----
    // The page at path loads under the page shown; showing: its number.
    Steps Navigate(const std::string& path, std::uint64_t showing);
    // The page at path loads under the page shown, out of sight until
    // ShowPrepared; while the owner's own page waits there to be shown, it
    // waits for that one to come in front.
    Steps Prepare(const std::string& path);
    // The prepared page becomes the page last loaded, numbered showing;
    // false (nothing done) when none has loaded.
    bool ShowPrepared(std::uint64_t showing, Steps* steps);
    // The covered page, loaded and last loaded, is to come in front (once
    // there, when it is on its way to another document of its own).
    Steps Show();
    // The covered page, loaded and last loaded, was asked to come in front
    // while it was on its way to another document: it is proven once there.
    bool ShowPending() const;
    // The runner's own page is asked for: no load asked before brings a page
    // of the experiment's in front any more.
    Steps RunnerAsked();
    // The runner's page has loaded: it comes in front over both views (raise
    // true), and the pages that left the screen go, unless the owner has
    // asked for a page of the experiment's since (raise false: that page is
    // the one to come, and the runner's text is late).
    Steps RunnerRaised(bool* raise);
    // The covered page, proven, comes in front; the page in front leaves the
    // screen and its view takes a new page. Nothing is raised but a loaded
    // page that stays where it is: one on its way to another document is
    // proven again once there (ShowPending).
    Steps Raise();

    // ---- The browser's reports, of the page numbered page ----
    // The empty page has loaded (ok: it did).
    Steps Warmed(std::uint64_t page, bool ok);
    // The page started to load another document of its own (a navigation
    // of its main frame went ahead).
    Steps Moving(std::uint64_t page);
    // Whether a load's end, with that path, brings the page a document: the
    // end of its own load, or of a document it went to, or another document
    // than the one it showed (an empty one it went to unasked). Else it
    // ended a navigation that never came (one the window refused), and the
    // page's document stays as it was.
    bool EndsWithDocument(std::uint64_t page, const std::string& path) const;
    // The path a load ended with, as LoadEnded takes it: the local path of
    // a file of the rule's folders, unless the browser put an error page in
    // its place; "" for anything else (an empty document, the window's own
    // empty page, another scheme).
    static std::string DocumentPath(std::string_view address, bool errorPage, const PageFileRule& rule);
    // A load of the page ended (one that EndsWithDocument; any other end
    // changes nothing). path: the local path of the document there,
    // a file of the experiment's folders, whole or as far as it loaded; ""
    // when none is (an error page, an empty document, anything else).
    Steps LoadEnded(std::uint64_t page, const std::string& path);
    // The page's process ended abnormally.
    Steps ProcessGone(std::uint64_t page);
    // A process that several pages shared ended abnormally: each of them is
    // gone as above, the page shown first, whatever order the browser tells
    // them in (a page it tells later is then of no view, or gone, and
    // changes nothing).
    Steps ProcessGone(const std::vector<std::uint64_t>& pages);

    // ---- What the window asks ----
    const View& GetView(int view) const { return m_views[view]; }
    int FrontIndex() const { return m_front; }
    int BackIndex() const { return 1 - m_front; }
    // The view of a page; -1 for none (the runner's, or a page gone).
    int ViewOf(std::uint64_t page) const;
    // The view whose page the owner's body calls act on (the page last
    // loaded); -1 for none, or when it is the runner's page.
    int CurrentView() const { return m_current >= 0 ? m_current : -1; }
    bool RunnerCurrent() const { return m_current == RUNNER; }
    bool RunnersShown() const { return m_runnerShown; }
    // The local path of the page last loaded; "" before the first.
    const std::string& LastPath() const { return m_lastPath; }
    // The owner's number of the page (its view's), 0 for none.
    std::uint64_t ShowingOf(std::uint64_t page) const;
    // A page under the one shown whose commands wait until it comes in
    // front: the owner's page loaded there, or prepared.
    bool WaitsToShow(std::uint64_t page) const;

private:
    View& Back() { return m_views[1 - m_front]; }
    // The view takes a new page, which warms.
    void Renew(int view, Steps& steps);
    // The request loads in the view, once it is warm.
    void Ask(int view, View::Request request, Steps& steps);
    void StartLoad(int view, Steps& steps);
    void CurrentGoes(int view, Steps& steps);
    void MakeCurrent(int view, Steps& steps);

    static constexpr int NONE = -1;
    static constexpr int RUNNER = -2;
    View m_views[2];
    int m_front = 0;
    std::uint64_t m_nextPage;
    // Which view the body calls act on, NONE or RUNNER.
    int m_current = NONE;
    bool m_runnerShown = false;
    // The runner's page was asked for, and no page of the experiment's since.
    bool m_runnerAsked = false;
    std::string m_lastPath;
    // A Prepare that waits for the owner's page under the one shown to come
    // in front.
    std::optional<std::string> m_prepareNext;
};
