#include "RunnerPageView.h"

#include <QWebEnginePage>
#include <utility>

#include "HtmlBrowser.h"
#include "PageView.h"

RunnerPageView::RunnerPageView(HtmlPage::Owner& owner, HtmlBrowser* window, QWebEngineProfile* profile,
                               const PageFileRule& files, std::function<bool()> shown, std::function<void()> loaded)
    : m_shown(std::move(shown)), m_loaded(std::move(loaded)) {
    // The runner's page is numbered 0: no load of the experiment's is its.
    m_page = new HtmlPage(owner, window, profile, files, PageTrust::Owner::Runner, 0);
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [this](bool ok) { OnLoadFinished(ok); });
    QObject::connect(
        m_page, &QWebEnginePage::renderProcessTerminated, m_page,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { OnProcessTerminated(status); });
}

RunnerPageView::~RunnerPageView() { Destroy(); }

void RunnerPageView::MakeView(HtmlBrowser* window) {
    m_view = new PageView(window);
    m_view->setPage(m_page);
    m_view->setGeometry(window->rect());
    m_view->lower();
}

void RunnerPageView::Destroy() {
    m_closing = true;
    if (m_done) std::exchange(m_done, nullptr)(false);
    if (m_next && m_next->done) m_next->done(false);
    m_next.reset();
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

void RunnerPageView::SetReadyText(const std::string& html) {
    if (html == m_ready) return;
    m_ready = html;
    m_readyLoaded = false;
    LoadReady();
}

void RunnerPageView::LoadNext() {
    Text next = std::move(*m_next);
    m_next.reset();
    LoadText(next.html, std::move(next.done));
}

void RunnerPageView::LoadReady() {
    // While a text loads, its end loads the ready one if need be; while the
    // page is shown, its text stays.
    if (m_closing || m_ready.empty() || m_readyLoaded || m_loading || m_shown()) return;
    m_hasDocument = false;
    LoadText(m_ready, nullptr);
}

void RunnerPageView::ShowText(const std::string& html, BodyWrite done) {
    m_html = html;
    if (!m_loading && m_readyLoaded && html == m_ready) {
        // Drawn already, under the others: no load on the way.
        m_hasDocument = true;
        if (m_loaded) m_loaded();
        done(true);
        return;
    }
    if (m_loading && !m_done && html == m_loadingHtml) {
        // The ready text on its way is the one asked for: it comes once
        // loaded, and nothing asked before it does.
        if (m_next && m_next->done) m_next->done(false);
        m_next.reset();
        m_done = std::move(done);
        return;
    }
    if (m_loading) {
        // One text at a time: the newest waits for the one loading.
        if (m_next && m_next->done) m_next->done(false);
        m_next = Text{html, std::move(done)};
        return;
    }
    LoadText(html, std::move(done));
}

void RunnerPageView::LoadText(const std::string& html, BodyWrite done) {
    m_loading = true;
    m_loadingHtml = html;
    m_readyLoaded = false;
    m_done = std::move(done);
    m_page->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
                    QString::fromStdString(html) + QStringLiteral("</body></html>"));
}

void RunnerPageView::OnLoadFinished(bool ok) {
    if (m_closing || !m_loading) return;
    m_loading = false;
    BodyWrite done = std::exchange(m_done, nullptr);
    if (m_next) {
        if (done) done(false);
        LoadNext();
        return;
    }
    if (!done) {
        // Loaded for nobody: the ready text, or the empty one that started
        // the process. A ready text that changed meanwhile comes now; one
        // that fails is not tried again.
        if (!m_ready.empty() && m_loadingHtml == m_ready)
            m_readyLoaded = ok;
        else
            LoadReady();
        return;
    }
    if (ok) {
        m_hasDocument = true;
        if (m_loaded) m_loaded();
    }
    done(ok);
    // Loaded too late to come in front (the experiment's next page came
    // first): the ready text goes back under it.
    LoadReady();
}

void RunnerPageView::OnProcessTerminated(int status) {
    if (m_closing) return;
    m_page->ProcessEnded();
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    // The runner's text comes again, in a process of its own again.
    m_hasDocument = false;
    m_readyLoaded = false;
    if (m_loading && !m_done) {
        // A text loading for nobody: the owner's next text, if one waits,
        // or the ready one.
        m_loading = false;
        if (m_next)
            LoadNext();
        else
            LoadReady();
        return;
    }
    if (!m_loading && !m_shown()) return LoadReady();
    BodyWrite done = m_loading ? std::exchange(m_done, nullptr) : BodyWrite([](bool) {});
    if (!done) done = [](bool) {};
    LoadText(m_html, std::move(done));
}
