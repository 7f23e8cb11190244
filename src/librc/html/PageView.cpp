#include "PageView.h"

#include <QChildEvent>
#include <QContextMenuEvent>

#include "HtmlBrowser.h"

PageView::PageView(HtmlBrowser* owner) : QWebEngineView(owner), m_owner(owner) {
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installEventFilter(owner);
}

void PageView::childEvent(QChildEvent* event) {
    // The widget that draws the page and takes its keys is made by the
    // engine when a page first comes. A pop-up of the view (the text-size
    // menu) is a window of its own, whose keys are its own.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType() &&
        !static_cast<QWidget*>(event->child())->isWindow())
        event->child()->installEventFilter(m_owner);
    QWebEngineView::childEvent(event);
}

void PageView::contextMenuEvent(QContextMenuEvent* event) {
    m_owner->PopUpFontSizeMenu(event->globalPos());
    event->accept();
}
