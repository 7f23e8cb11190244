/*
 * A web view whose right click opens the owner's font-size menu at the pointer, and whose child
 * widgets pass their events to the owner's event filter first.
 */
#include "HtmlChildView.h"

#include <QChildEvent>
#include <QContextMenuEvent>

#include "HtmlBrowser.h"

HtmlChildView::HtmlChildView(HtmlBrowser* owner) : QWebEngineView(owner), m_owner(owner) {
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void HtmlChildView::childEvent(QChildEvent* event) {
    // Top-level windows among the children are left unfiltered.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType() &&
        !static_cast<QWidget*>(event->child())->isWindow())
        event->child()->installEventFilter(m_owner);
    QWebEngineView::childEvent(event);
}

void HtmlChildView::contextMenuEvent(QContextMenuEvent* event) {
    m_owner->PopUpFontSizeMenu(event->globalPos());
    event->accept();
}
