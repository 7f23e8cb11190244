/*
 * Records the page now in the window (m_page) and moves the views to match: ShowFront makes the
 * front experiment view the one shown, while ShowRunner only records the runner's page until
 * RaiseRunnerView brings its view over. Focus and Owns pick the runner's view when m_page is the
 * runner's page, else the front view.
 */
#include "ShownView.h"

#include <QWidget>

#include "HtmlPage.h"
#include "PageView.h"
#include "PageViewPair.h"
#include "RunnerPageView.h"

ShownView::ShownView(QWidget& window, PageViewPair& views, const RunnerPageView& runner)
    : m_window(window), m_views(views), m_runner(runner) {}

// False while no page is shown, even if the runner's page is not made yet.
bool ShownView::RunnersShown() const { return m_page && m_page == m_runner.Page(); }

void ShownView::Forget(const HtmlPage* page) {
    if (m_page == page) m_page = nullptr;
}

void ShownView::ShowFront() {
    PageViewPair::Slot& front = m_views.Front();
    m_page = front.page;
    front.view->raise();
    front.page->setAudioMuted(false);
    m_views.Back().page->setAudioMuted(true);
    // Under the others, not hidden: it keeps its frame, so that it shows at
    // once when it comes again.
    if (m_runner.View()) m_runner.View()->lower();
}

void ShownView::ShowRunner() { m_page = m_runner.Page(); }

void ShownView::RaiseRunnerView() {
    // Sized to the whole window each time, so that it covers both experiment views.
    m_runner.View()->setGeometry(m_window.rect());
    m_runner.View()->show();
    m_runner.View()->raise();
}

void ShownView::Focus() {
    QWidget* view = m_page == m_runner.Page() ? static_cast<QWidget*>(m_runner.View())
                                              : static_cast<QWidget*>(m_views.Front().view);
    QWidget* proxy = view->focusProxy() ? view->focusProxy() : view;
    m_window.setFocusProxy(proxy);
    if (m_window.isVisible()) proxy->setFocus();
}

bool ShownView::Owns(const QObject* watched) const {
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    const QWidget* shown = m_page == m_runner.Page() ? static_cast<const QWidget*>(m_runner.View())
                                                     : static_cast<const QWidget*>(m_views.Front().view);
    // A child of the shown view counts too, such as the widget that draws its page.
    return widget == shown || widget->parentWidget() == shown || widget == &m_window;
}
