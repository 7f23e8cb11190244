#include "PageLoads.h"

#include <algorithm>
#include <utility>

#include "PageFileRule.h"

const char* PageLoads::HoldsName(Holds holds) {
    switch (holds) {
        case Holds::Warming:
            return "warming";
        case Holds::Empty:
            return "empty";
        case Holds::Loading:
            return "loading";
        case Holds::Loaded:
            return "loaded";
        case Holds::Prepared:
            return "prepared";
        case Holds::Front:
            return "front";
        case Holds::Gone:
            return "gone";
    }
    return "";
}

std::string PageLoads::DocumentPath(std::string_view address, bool errorPage, const PageFileRule& rule) {
    if (errorPage || !rule.Allows(address)) return {};
    return PageFileRule::LocalPath(address).value_or(std::string());
}

PageLoads::PageLoads(std::uint64_t firstPage) : m_nextPage(firstPage) {}

PageLoads::Steps PageLoads::Start() {
    Steps steps;
    Renew(0, steps);
    Renew(1, steps);
    return steps;
}

int PageLoads::ViewOf(std::uint64_t page) const {
    for (int i = 0; i < 2; ++i)
        if (m_views[i].page == page) return i;
    return -1;
}

std::uint64_t PageLoads::ShowingOf(std::uint64_t page) const {
    const int view = ViewOf(page);
    return view < 0 ? 0 : m_views[view].showing;
}

bool PageLoads::WaitsToShow(std::uint64_t page) const {
    const int view = ViewOf(page);
    return view >= 0 && (m_views[view].holds == Holds::Loaded || m_views[view].holds == Holds::Prepared);
}

void PageLoads::Renew(int view, Steps& steps) {
    CurrentGoes(view, steps);
    const int failures = m_views[view].warmFailures;
    m_views[view] = View{};
    m_views[view].page = m_nextPage++;
    m_views[view].warmFailures = failures;
    steps.push_back({Step::Kind::NewPage, view, {}});
}

void PageLoads::CurrentGoes(int view, Steps& steps) {
    if (m_current != view) return;
    m_current = NONE;
    steps.push_back({Step::Kind::Current, -1, {}});
}

void PageLoads::MakeCurrent(int view, Steps& steps) {
    m_current = view;
    steps.push_back({Step::Kind::Current, -1, {}});
}

void PageLoads::Ask(int view, View::Request request, Steps& steps) {
    View& v = m_views[view];
    switch (v.holds) {
        case Holds::Warming:
            v.waiting = std::move(request);
            return;
        case Holds::Empty:
            v.path = std::move(request.path);
            v.prepares = request.prepares;
            v.showing = request.showing;
            StartLoad(view, steps);
            return;
        default:
            // What the view held goes with its page: the load starts in a
            // page of its own.
            Renew(view, steps);
            m_views[view].warmFailures = 0;
            m_views[view].waiting = std::move(request);
            return;
    }
}

void PageLoads::StartLoad(int view, Steps& steps) {
    View& v = m_views[view];
    v.holds = Holds::Loading;
    v.moving = false;
    steps.push_back({Step::Kind::Load, view, v.path});
}

PageLoads::Steps PageLoads::Navigate(const std::string& path, std::uint64_t showing) {
    Steps steps;
    m_runnerAsked = false;
    const int back = BackIndex();
    View& v = m_views[back];
    // The page being prepared is the one asked for: its load goes on.
    if (v.holds == Holds::Loading && v.prepares && v.path == path) {
        v.prepares = false;
        v.showing = showing;
        return steps;
    }
    if (v.holds == Holds::Warming && v.waiting && v.waiting->prepares && v.waiting->path == path) {
        v.waiting->prepares = false;
        v.waiting->showing = showing;
        return steps;
    }
    CurrentGoes(back, steps);
    Ask(back, {path, false, showing}, steps);
    return steps;
}

PageLoads::Steps PageLoads::Prepare(const std::string& path) {
    Steps steps;
    const int back = BackIndex();
    const View& v = m_views[back];
    // The owner's page, not yet in front, keeps the covered view: the next
    // page is prepared once it has come in front, in the view it leaves.
    const bool ownersWaits = (v.holds == Holds::Loading && !v.prepares) || v.holds == Holds::Loaded ||
                             (v.holds == Holds::Warming && v.waiting && !v.waiting->prepares);
    if (ownersWaits) {
        m_prepareNext = path;
        return steps;
    }
    m_prepareNext.reset();
    Ask(back, {path, true, 0}, steps);
    return steps;
}

bool PageLoads::ShowPrepared(std::uint64_t showing, Steps* steps) {
    const int back = BackIndex();
    View& v = m_views[back];
    if (v.holds != Holds::Prepared || v.moving) return false;
    m_runnerAsked = false;
    v.holds = Holds::Loaded;
    // The owner's page now: what becomes of it from here is told as of any
    // page it asked for.
    v.prepares = false;
    v.showing = showing;
    m_lastPath = v.path;
    MakeCurrent(back, *steps);
    return true;
}

PageLoads::Steps PageLoads::Show() {
    Steps steps;
    const int back = BackIndex();
    View& v = m_views[back];
    if (v.holds != Holds::Loaded || m_current != back) return steps;
    // A page on its way elsewhere shows what it came to, once there.
    if (v.moving)
        v.showAsked = true;
    else
        steps.push_back({Step::Kind::Prove, back, v.path});
    return steps;
}

bool PageLoads::ShowPending() const {
    const int back = BackIndex();
    const View& v = m_views[back];
    return v.holds == Holds::Loaded && m_current == back && v.showAsked;
}

PageLoads::Steps PageLoads::RunnerAsked() {
    Steps steps;
    m_runnerAsked = true;
    m_prepareNext.reset();
    for (int i = 0; i < 2; ++i) {
        View& v = m_views[i];
        v.waiting.reset();
        if (v.holds == Holds::Loading || v.holds == Holds::Loaded || v.holds == Holds::Prepared) {
            CurrentGoes(i, steps);
            v.holds = Holds::Gone;
        }
    }
    return steps;
}

PageLoads::Steps PageLoads::RunnerRaised(bool* raise) {
    Steps steps;
    *raise = m_runnerAsked;
    if (!m_runnerAsked) return steps;
    m_runnerAsked = false;
    m_runnerShown = true;
    m_current = RUNNER;
    steps.push_back({Step::Kind::Current, -1, {}});
    // The pages that left the screen go with their documents; a view
    // already warm, or warming, stays as it is.
    for (int i = 0; i < 2; ++i)
        if (m_views[i].holds == Holds::Front || m_views[i].holds == Holds::Gone) Renew(i, steps);
    return steps;
}

PageLoads::Steps PageLoads::Raise() {
    Steps steps;
    const int back = BackIndex();
    View& v = m_views[back];
    if (v.holds != Holds::Loaded) return steps;
    if (v.moving) {
        // What was proven was the document it leaves.
        v.showAsked = true;
        return steps;
    }
    v.showAsked = false;
    const int old = m_front;
    v.holds = Holds::Front;
    m_front = back;
    m_runnerShown = false;
    // The page that left the screen goes with its document.
    const Holds left = m_views[old].holds;
    if (left != Holds::Warming && left != Holds::Empty) Renew(old, steps);
    if (m_prepareNext) {
        const std::string path = std::exchange(m_prepareNext, std::nullopt).value();
        Ask(old, {path, true, 0}, steps);
    }
    return steps;
}

PageLoads::Steps PageLoads::Warmed(std::uint64_t page, bool ok) {
    Steps steps;
    const int view = ViewOf(page);
    if (view < 0 || m_views[view].holds != Holds::Warming) return steps;
    if (!ok) return ProcessGone(page);
    View& v = m_views[view];
    v.holds = Holds::Empty;
    v.warmFailures = 0;
    if (v.waiting) {
        View::Request request = std::move(*v.waiting);
        v.waiting.reset();
        v.path = std::move(request.path);
        v.prepares = request.prepares;
        v.showing = request.showing;
        StartLoad(view, steps);
    }
    return steps;
}

PageLoads::Steps PageLoads::Moving(std::uint64_t page) {
    const int view = ViewOf(page);
    if (view >= 0) {
        View& v = m_views[view];
        if (v.holds == Holds::Loaded || v.holds == Holds::Prepared || v.holds == Holds::Front) v.moving = true;
    }
    return {};
}

bool PageLoads::EndsWithDocument(std::uint64_t page, const std::string& path) const {
    const int view = ViewOf(page);
    if (view < 0) return false;
    const View& v = m_views[view];
    switch (v.holds) {
        case Holds::Loading:
            return true;
        case Holds::Loaded:
        case Holds::Prepared:
        case Holds::Front:
            return v.moving || path != v.document;
        default:
            return false;
    }
}

PageLoads::Steps PageLoads::LoadEnded(std::uint64_t page, const std::string& path) {
    Steps steps;
    if (!EndsWithDocument(page, path)) return steps;
    const int view = ViewOf(page);
    View& v = m_views[view];
    const bool there = !path.empty();
    switch (v.holds) {
        case Holds::Loading:
            v.document = path;
            if (!there) {
                // Nothing of the page is there to show.
                v.holds = Holds::Gone;
                if (!v.prepares) steps.push_back({Step::Kind::Failed, -1, v.path, v.showing});
            } else if (v.prepares) {
                v.holds = Holds::Prepared;
                steps.push_back({Step::Kind::Prepared, -1, v.path});
            } else {
                v.holds = Holds::Loaded;
                m_lastPath = v.path;
                MakeCurrent(view, steps);
                steps.push_back({Step::Kind::Loaded, -1, v.path, v.showing});
            }
            return steps;
        case Holds::Loaded:
        case Holds::Prepared:
        case Holds::Front:
            // The page went to another document of its own (with or without
            // a start told before), or left its own for nothing.
            v.moving = false;
            v.document = path;
            if (!there) {
                const Holds was = v.holds;
                const bool current = m_current == view;
                v.holds = Holds::Gone;
                CurrentGoes(view, steps);
                // The owner hears of the page it acts on, or waits to see;
                // a page shown that a later one is to replace goes quietly.
                if (was == Holds::Loaded || (was == Holds::Front && current))
                    steps.push_back({Step::Kind::Failed, -1, v.path, v.showing});
            } else if (v.holds == Holds::Front) {
                // The page shown is where it went: the page last loaded,
                // unless the owner has asked for a later one.
                v.path = path;
                if (m_current == view) {
                    m_lastPath = path;
                    MakeCurrent(view, steps);
                    steps.push_back({Step::Kind::Loaded, -1, path, v.showing});
                }
            } else {
                steps.push_back({Step::Kind::Redrawn, view, v.path});
                if (std::exchange(v.showAsked, false)) steps.push_back({Step::Kind::Prove, view, v.path});
            }
            return steps;
        default:
            return steps;
    }
}

PageLoads::Steps PageLoads::ProcessGone(const std::vector<std::uint64_t>& pages) {
    // The page shown first: the owner ends the run on it before it hears of
    // a page under it that cannot be shown, and shows no box for that one.
    Steps steps;
    const std::uint64_t front = m_views[m_front].page;
    if (std::find(pages.begin(), pages.end(), front) != pages.end()) steps = ProcessGone(front);
    for (const std::uint64_t page : pages) {
        if (page == front) continue;
        Steps more = ProcessGone(page);
        steps.insert(steps.end(), more.begin(), more.end());
    }
    return steps;
}

PageLoads::Steps PageLoads::ProcessGone(std::uint64_t page) {
    Steps steps;
    const int view = ViewOf(page);
    if (view < 0) return steps;
    View& v = m_views[view];
    switch (v.holds) {
        case Holds::Warming:
        case Holds::Empty: {
            std::optional<View::Request> waiting = std::move(v.waiting);
            const int failures = v.warmFailures + 1;
            if (failures > MAX_WARM_FAILURES) {
                // No page can start here: what waited for one fails.
                v.holds = Holds::Gone;
                v.waiting.reset();
                v.warmFailures = 0;
                if (waiting && !waiting->prepares)
                    steps.push_back({Step::Kind::Failed, -1, waiting->path, waiting->showing});
                return steps;
            }
            Renew(view, steps);
            m_views[view].warmFailures = failures;
            m_views[view].waiting = std::move(waiting);
            return steps;
        }
        case Holds::Loading:
        case Holds::Loaded:
            v.holds = Holds::Gone;
            CurrentGoes(view, steps);
            if (!v.prepares) steps.push_back({Step::Kind::Failed, -1, v.path, v.showing});
            return steps;
        case Holds::Prepared:
            v.holds = Holds::Gone;
            return steps;
        case Holds::Front:
            v.holds = Holds::Gone;
            CurrentGoes(view, steps);
            steps.push_back({Step::Kind::FrontGone, view, v.path});
            return steps;
        case Holds::Gone:
            return steps;
    }
    return steps;
}
