#include "HtmlFrameWnd.h"

#include <QCloseEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "HtmlBrowser.h"
#include "SubjectWindow.h"

HtmlFrameWnd::HtmlFrameWnd() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_browser = new HtmlBrowser(this);
    layout->addWidget(m_browser);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect rect = PageRect(screen ? screen->geometry() : QRect(0, 0, 800, 600));
    resize(rect.size());
    move(rect.topLeft());
}

HtmlFrameWnd::~HtmlFrameWnd() { platform::ClearSubjectWindow(m_shownId); }

QRect HtmlFrameWnd::PageRect(const QRect& screen) {
    return QRect(0, 0, screen.width(), std::max(1, screen.height() - STRIP_HEIGHT));
}

void HtmlFrameWnd::ShowPage() {
    show();
    m_browser->WatchWindowKeys(windowHandle());
    raise();
    activateWindow();
    m_browser->setFocus();
    // The subject looks at it, and it stays above: boxes go above it too.
    m_shownId = static_cast<unsigned long>(winId());
    platform::SetSubjectWindow(m_shownId, true);
}

bool HtmlFrameWnd::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // An update request is where the window paints its widgets and flushes
    // them to the display.
    if (event->type() == QEvent::UpdateRequest && m_browser) m_browser->WindowFlushed();
    return handled;
}

void HtmlFrameWnd::closeEvent(QCloseEvent* event) {
    // Spontaneous: the window system's (the close box, Alt+F4), not a
    // close() of the program's.
    if (event->spontaneous() && m_onCloseRequest && m_onCloseRequest()) {
        event->ignore();
        return;
    }
    event->accept();
    platform::ClearSubjectWindow(m_shownId);
    emit closed();
}
