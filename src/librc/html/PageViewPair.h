#pragma once
// The two views of the page window that take the experiment's pages in
// turn: the one in front shows the page shown; the one under it, shown but
// covered, loads the next page and is proven before it comes in front. This
// pair knows which one is in front, what each holds, and which view a
// widget draws for; when a view comes in front is the window's to decide.
#include <QUrl>
#include <cstdint>

class HtmlPage;
class PageView;
class QObject;

class PageViewPair {
public:
    // One of the two experiment's views, with what it holds.
    struct Slot {
        PageView* view = nullptr;
        HtmlPage* page = nullptr;
        enum class Holds {
            Nothing,    // no document (or one that counts no more)
            Clearing,   // the page that left the screen goes: an empty page loads
            Loading,    // the page the owner asked for
            Loaded,     // that page, loaded (out of sight unless in front)
            Preparing,  // the page of a Prepare
            Prepared,   // that page, loaded
            Front,      // the page shown
        };
        Holds holds = Holds::Nothing;
        QUrl url;                  // asked for (Loading, Preparing) or waiting for the empty page
        bool waitsToLoad = false;  // url loads once the empty page has
        bool prepares = false;     // what waits is a Prepare
        int retries = 0;
        // Of the view's last load, or of its last empty page: a timer of
        // an earlier one finds another serial.
        std::uint64_t loadSerial = 0;
    };

    Slot& Front() { return m_slots[m_front]; }
    Slot& Back() { return m_slots[1 - m_front]; }
    const Slot& Front() const { return m_slots[m_front]; }
    const Slot& Back() const { return m_slots[1 - m_front]; }
    int FrontIndex() const { return m_front; }
    // The view under the page shown is now the one in front.
    void Swap() { m_front = 1 - m_front; }
    // The slot of a page; none for the runner's.
    Slot* Of(const HtmlPage* page);
    // The slot whose page the widget draws; -1 for none.
    int Drawing(const QObject* watched) const;

    Slot* begin() { return m_slots; }
    Slot* end() { return m_slots + 2; }

private:
    Slot m_slots[2];
    int m_front = 0;
};
