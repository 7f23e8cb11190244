#pragma once
// When a page, as the runner's commands left it, reached the screen, proven
// by what the page's view will draw: its pixels, never a page's word nor the
// order of two queues. The page carries a small marker of two colours that
// name a serial, at its top left corner and outside its body; a grab of the
// view's pixels there reads the image its next paint draws (Qt's software
// scene graph keeps one per view), and the browser hands a view its frames
// in order, so the first image that shows the marker shows every change made
// before it.
//
// A page that comes in front: it is loaded in a view that is shown but
// covered by the view in front, which keeps taking its frames. The marker is
// written, the view grabbed until it shows it; the marker is taken away, the
// view grabbed until it is gone; the view is raised, and the first flush of
// the window that paints it is the page's frame on screen.
//
// A change to the page already in front: the marker is written in the same
// task as the change. The first flush of the window that paints the view
// while the view's image shows the marker is the change's frame on screen;
// the marker is then taken away.
//
// A flush of an older image (the template before its text was written, a
// frame the browser was still drawing) proves nothing; once proven, no later
// repaint (a caret blinking, the pointer over a button) moves the stamp.
//
// No time ends a proof: a page is held out of sight until its marker has
// come and gone, however long its pictures, its fonts or a busy machine
// take. Only a page that says its marker cannot be shown (no document to
// put it in, or the page itself hides it) is unprovable: a covered one is
// raised as it is, and the first flush that paints it is its stamp, not
// proven by its pixels; a page in front is stamped, likewise, at the first
// flush that paints it.
#include <cstdint>
#include <optional>
#include <utility>

class FrameProof {
public:
    enum class Where {
        Covered,  // in a view under the one in front; raised once proven
        Front,    // the view in front; written with its marker
    };
    // What the window must do now.
    enum class Step {
        None,
        TakeMarkerAway,  // the marker was seen: it goes
        Raise,           // the page, proven without its marker, comes in front
        Stamp,           // the proof is done: Stamp() is the instant
    };

    // A proof for the page as it is now, under the marker's serial; an
    // earlier one is replaced.
    void Begin(Where where, std::uint64_t marker);
    // A covered page already proven (its marker came and went while it was
    // prepared, and nothing changed it since) is raised now: the first
    // flush that paints it is its frame.
    void BeginRaised();
    void Cancel() { m_phase = Phase::Idle; }
    bool Active() const { return m_phase != Phase::Idle && m_phase != Phase::Done; }
    bool Done() const { return m_phase == Phase::Done; }
    Where GetWhere() const { return m_where; }
    std::uint64_t Marker() const { return m_marker; }
    // The marker's pixels are to be grabbed from the covered view.
    bool GrabsCovered() const { return m_phase == Phase::MarkerComing || m_phase == Phase::MarkerGoing; }
    // Its first flush that paints it is its stamp, marker or not.
    bool Raised() const { return m_phase == Phase::Raised; }
    // The stamp of a proof done, and whether the page's pixels proved it.
    std::optional<std::int64_t> Stamp() const { return m_stamp; }
    bool Proven() const { return m_proven; }

    // A grab of the covered view: whether its pixels show this proof's
    // marker.
    Step Grabbed(bool marked);
    // The window flushed at ns (the display server has it); painted: the
    // proof's view was painted in that flush; marked: a grab of that view
    // right after it shows this proof's marker.
    Step Flushed(std::int64_t ns, bool painted, bool marked);
    // The page's marker cannot be shown (the marker's serial): the page is
    // taken as it is. Raise for a covered page still grabbing; None else
    // (the first flush that paints it stamps it).
    Step Unprovable(std::uint64_t marker);

    // The two colours (0xRRGGBB) of a serial's marker, and whether two
    // pixels read back show it (tolerant of a rounding of each channel by up
    // to 3). A marker is read as its own serial alone among the 16 serials
    // on either side of it, and no serial repeats its colours before 2^21
    // others.
    static std::pair<std::uint32_t, std::uint32_t> MarkerColours(std::uint64_t serial);
    static bool ShowsMarker(std::uint32_t first, std::uint32_t second, std::uint64_t serial);

private:
    enum class Phase { Idle, MarkerComing, MarkerGoing, Raised, FrontMarker, Done };
    Phase m_phase = Phase::Idle;
    Where m_where = Where::Covered;
    std::uint64_t m_marker = 0;
    std::optional<std::int64_t> m_stamp;
    bool m_proven = true;
};
