#pragma once
// The page window's own page, in the third view: the runner's texts (the
// start of a phase, the end, the cancel page), a document of another
// profile, so of another process, that no page script can reach or change
// and that a page whose script never returns cannot hold up. It loads one
// text at a time and tells the window when a text the owner asked for has
// loaded, so that it comes in front; a text lost with its process comes
// again. Which page is in front stays the window's to decide.
//
// One text, the ready one (the cancel page), is kept loaded whenever the
// page is out of sight, in its view under the experiment's: asked for, it
// only comes in front. On a busy machine a text's load took 90 to 190 ms
// beside a large page loading, where the subject's way out must show
// within a tenth of a second.
//
// Everything here runs on the GUI thread.
#include <functional>
#include <optional>
#include <string>

#include "HtmlPage.h"

class HtmlBrowser;
class PageFileRule;
class PageView;
class QWebEngineProfile;

class RunnerPageView {
public:
    using BodyWrite = std::function<void(bool ok)>;

    // The page, in the runner's own profile; its view comes with MakeView.
    // shown tells whether the runner's page is the one in the window; loaded
    // is called when a text the owner asked for has loaded, before its
    // answer: the page is then to come in front.
    RunnerPageView(HtmlPage::Owner& owner, HtmlBrowser* window, QWebEngineProfile* profile, const PageFileRule& files,
                   std::function<bool()> shown, std::function<void()> loaded);
    RunnerPageView(const RunnerPageView&) = delete;
    RunnerPageView& operator=(const RunnerPageView&) = delete;
    ~RunnerPageView();

    // The view over the window, shown under the experiment's views until its
    // page comes, so that it keeps taking its page's frames. Made once the
    // experiment's views are.
    void MakeView(HtmlBrowser* window);
    // The page is made ready now, with its own process, so that a cancel
    // page never waits for one to start.
    void MakeReady() { LoadText(std::string(), nullptr); }
    // The text to keep loaded while the page is out of sight; loaded now if
    // it is.
    void SetReadyText(const std::string& html);
    // The page went out of sight (an experiment's page came in front): the
    // ready text is loaded again if another one took its place.
    void LeftScreen() { LoadReady(); }
    // The owner writes into the text shown: the document no longer holds
    // the ready text, if it did.
    void BodyWritten() { m_readyLoaded = false; }

    HtmlPage* Page() const { return m_page; }
    PageView* View() const { return m_view; }
    // A text of the owner's has loaded, and its process has not gone since.
    bool HasDocument() const { return m_hasDocument; }

    // The owner's text as the page's body; done(true) once it has loaded
    // (and loaded() has brought it in front). The ready text, loaded, comes
    // in front at once, before the call returns.
    void ShowText(const std::string& html, BodyWrite done);

    // The window closes: nothing the browser does with the page counts any
    // more.
    void WindowClosing() { m_closing = true; }
    // The answers still owed are "failed"; the view and the page go (before
    // their profile).
    void Destroy();

private:
    void LoadText(const std::string& html, BodyWrite done);
    // The owner's text that waited for the one loading.
    void LoadNext();
    void LoadReady();
    void OnLoadFinished(bool ok);
    void OnProcessTerminated(int status);

    HtmlPage* m_page = nullptr;
    PageView* m_view = nullptr;
    std::function<bool()> m_shown;
    std::function<void()> m_loaded;
    // The text loading (with its answer), the one that waits for it, and the
    // one last asked for (shown again after a crash).
    struct Text {
        std::string html;
        BodyWrite done;
    };
    bool m_loading = false;
    std::string m_loadingHtml;
    BodyWrite m_done;
    std::optional<Text> m_next;
    std::string m_html;
    // The ready text, and whether the page's document holds it.
    std::string m_ready;
    bool m_readyLoaded = false;
    bool m_hasDocument = false;
    bool m_closing = false;
};
