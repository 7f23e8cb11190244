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
    m_view->hide();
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

void RunnerPageView::ShowText(const std::string& html, BodyWrite done) {
    m_html = html;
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
    m_done = std::move(done);
    m_page->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
                    QString::fromStdString(html) + QStringLiteral("</body></html>"));
}

void RunnerPageView::OnLoadFinished(bool ok) {
    if (m_closing || !m_loading) return;
    m_loading = false;
    BodyWrite done = std::exchange(m_done, nullptr);
    if (m_next) {
        Text next = std::move(*m_next);
        m_next.reset();
        if (done) done(false);
        LoadText(next.html, std::move(next.done));
        return;
    }
    // The text made ready at the start is shown to nobody.
    if (!done) return;
    if (ok) {
        m_hasDocument = true;
        if (m_loaded) m_loaded();
    }
    done(ok);
}

void RunnerPageView::OnProcessTerminated(int status) {
    if (m_closing) return;
    m_page->ProcessEnded();
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    // The runner's text comes again, in a process of its own again.
    m_hasDocument = false;
    if (!m_loading && !m_shown()) return;
    BodyWrite done = m_loading ? std::exchange(m_done, nullptr) : BodyWrite([](bool) {});
    if (!done) done = [](bool) {};
    LoadText(m_html, std::move(done));
}
