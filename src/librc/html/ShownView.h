#pragma once
// Which of the page window's views is in front, and the keyboard that
// follows it: one of the experiment's two views (its page heard, the other
// muted), or the runner's page over both. Raising a view here changes what
// the subject sees and hears and where keys go; what leaving the screen
// does to a page (its document ends, its commands go or come) stays the
// window's.
//
// Everything here runs on the GUI thread.
class HtmlPage;
class PageViewPair;
class QObject;
class QWidget;
class RunnerPageView;

class ShownView {
public:
    // window: the page window, whose focus proxy follows the view shown.
    ShownView(QWidget& window, PageViewPair& views, const RunnerPageView& runner);
    ShownView(const ShownView&) = delete;
    ShownView& operator=(const ShownView&) = delete;

    // The page in the window: an experiment's, the runner's, or none once
    // it went.
    HtmlPage* Page() const { return m_page; }
    bool RunnersShown() const;
    // The page went: it is shown no more.
    void Forget(const HtmlPage* page);

    // The view in front, with its page heard, is the one shown, over the
    // other; the runner's page leaves the screen, under both.
    void ShowFront();
    // The runner's page is the page shown; its view comes over the others
    // with RaiseRunnerView.
    void ShowRunner();
    void RaiseRunnerView();

    // The keyboard and the window's focus proxy follow the view shown.
    void Focus();
    // The widget (a view, or the widget that draws a view's page) belongs
    // to the view shown, or is the window.
    bool Owns(const QObject* watched) const;

private:
    QWidget& m_window;
    PageViewPair& m_views;
    const RunnerPageView& m_runner;
    HtmlPage* m_page = nullptr;
};
