#pragma once
// The two views of the page window that take the experiment's pages in
// turn, and the browser's page each holds now: the one in front shows the
// page shown; the one under it, shown but covered, loads the next page and
// is proven before it comes in front. Which one is in front, and what each
// holds, are the loads' (PageLoads) to say; this pair only finds the widgets
// and pages, and which view a widget draws for.
#include <cstdint>

#include "PageLoads.h"

class HtmlPage;
class PageView;
class QObject;

class PageViewPair {
public:
    struct Slot {
        PageView* view = nullptr;
        HtmlPage* page = nullptr;
    };

    explicit PageViewPair(const PageLoads& loads) : m_loads(loads) {}

    Slot& At(int index) { return m_slots[index]; }
    const Slot& At(int index) const { return m_slots[index]; }
    Slot& Front() { return m_slots[m_loads.FrontIndex()]; }
    Slot& Back() { return m_slots[m_loads.BackIndex()]; }
    const Slot& Front() const { return m_slots[m_loads.FrontIndex()]; }
    const Slot& Back() const { return m_slots[m_loads.BackIndex()]; }
    int FrontIndex() const { return m_loads.FrontIndex(); }
    // What the covered view holds.
    PageLoads::Holds BackHolds() const { return m_loads.GetView(m_loads.BackIndex()).holds; }
    // The index of the view holding a page; -1 for none (the runner's).
    int IndexOf(const HtmlPage* page) const;
    // The slot whose page the widget draws; -1 for none.
    int Drawing(const QObject* watched) const;

    Slot* begin() { return m_slots; }
    Slot* end() { return m_slots + 2; }

private:
    const PageLoads& m_loads;
    Slot m_slots[2];
};
