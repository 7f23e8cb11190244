#pragma once
// Whether a command that comes from one page of the page window counts. The
// window tells it what the browser does with that page, as named transitions,
// and asks it at each command; it keeps nothing else of the browser.
//
// A page of the experiment commands only while the document it shows (the
// last one whose load finished, never the address of a load still under
// way) is a file of the experiment's folders, no frame of it has shown a
// local document from anywhere else (local documents can script each other,
// and the browser does not say which frame a navigation comes from, so the
// whole document loses its commands), a main-frame load under way would
// bring such a page too, and no page of the runner's covers it. Once the
// runner's page has covered it, only the page its owner asks for next gives
// it back its commands: a hidden page cannot command under the runner's
// text, nor by loading a page of its own.
//
// The runner's own page (its start, end and cancel texts) always commands:
// no page of the experiment can reach it.
//
// Refused commands are counted per document and reported once, with their
// number, when that document goes (or the window closes).
#include <string>
#include <string_view>
#include <vector>

#include "PageFileRule.h"

class PageTrust {
public:
    enum class Owner { Experiment, Runner };

    // rule: which files are the experiment's (it must outlive this value).
    explicit PageTrust(const PageFileRule& rule, Owner owner = Owner::Experiment) : m_rule(rule), m_owner(owner) {}

    // ---- Transitions ----
    // A load of a new document into the main frame has started.
    void MainFrameLoadStarted(std::string_view address);
    // A frame other than the main one navigates to the address.
    void FrameLoad(std::string_view address);
    // The main frame's load finished with the address: its document is the
    // page shown from now on (the same document when no main-frame load had
    // started: its address changed within it). ownerAsked: this is the page
    // the window's owner asked for.
    void Committed(std::string_view address, bool ownerAsked);
    // The load under way ended without a new document: the page shown stays.
    void Abandoned();
    // An error page has replaced the page shown.
    void ErrorPage();
    // The runner's own page is coming over this page.
    void RunnerPageComing();
    // The page's render process has gone, with its document.
    void RenderProcessGone();
    // The window is closing: the refusals of the page shown are reported too.
    void Close();

    // ---- Answers ----
    bool MayCommand() const;
    // A command from this page: whether it counts. One that does not is
    // counted against the document shown.
    bool TakeCommand();

    // The commands refused so far from the document shown (or, before the
    // first, from the one loading).
    int GetRefusedCount() const { return m_refused + m_refusedIncoming; }

    struct Refusals {
        std::string page;  // the document's address ("" before any)
        int count = 0;
    };
    // The refusals of the documents that have gone, each once, oldest first.
    std::vector<Refusals> TakeRefusals();

private:
    bool IsExperimentFile(std::string_view address) const { return m_rule.Allows(address); }
    // A local document from outside the folders, in a frame.
    bool IsForeign(std::string_view address) const {
        return PageFileRule::IsFileAddress(address) && !m_rule.Allows(address);
    }
    // The document shown goes: its refusals are reported.
    void EndShown();

    const PageFileRule& m_rule;
    Owner m_owner;
    // The document shown.
    bool m_hasShown = false;
    std::string m_shown;
    bool m_shownTrusted = false;
    bool m_shownForeign = false;
    int m_refused = 0;
    // A main-frame load under way.
    bool m_hasIncoming = false;
    std::string m_incoming;
    int m_refusedIncoming = 0;  // while no document is shown
    bool m_incomingTrusted = false;
    bool m_incomingForeign = false;
    bool m_covered = false;
    std::vector<Refusals> m_reports;
};
