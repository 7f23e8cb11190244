/*
 * Finds a slot by scanning both: the slot holding a page, or the slot whose view is a widget's
 * parent. Both return -1 when neither slot matches.
 */
#include "PageViewPair.h"

#include <QWidget>

#include "PageView.h"

int PageViewPair::IndexOf(const HtmlPage* page) const {
    for (int i = 0; i < 2; ++i)
        if (page && m_slots[i].page == page) return i;
    return -1;
}

int PageViewPair::Drawing(const QObject* watched) const {
    if (!watched->isWidgetType()) return -1;
    const QWidget* parent = static_cast<const QWidget*>(watched)->parentWidget();
    for (int i = 0; i < 2; ++i)
        if (parent == m_slots[i].view) return i;
    return -1;
}
