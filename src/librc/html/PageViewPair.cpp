#include "PageViewPair.h"

#include <QWidget>

#include "PageView.h"

PageViewPair::Slot* PageViewPair::Of(const HtmlPage* page) {
    for (Slot& slot : m_slots)
        if (slot.page == page) return &slot;
    return nullptr;
}

int PageViewPair::Drawing(const QObject* watched) const {
    if (!watched->isWidgetType()) return -1;
    const QWidget* parent = static_cast<const QWidget*>(watched)->parentWidget();
    for (int i = 0; i < 2; ++i)
        if (parent == m_slots[i].view) return i;
    return -1;
}
