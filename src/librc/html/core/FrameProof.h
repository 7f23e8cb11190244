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
// grabbed until its view shows the page's own paint (a pixel other than
// the view's empty background: on a busy machine the view may still hold
// no frame of the page when it says so), then raised as it is, and the
// first flush that paints it is its stamp, not proven by its pixels; a page
// in front is stamped, likewise, at the first flush that paints it.
#include <cstddef>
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
    // The covered view is to be grabbed: for the marker's pixels, or for
    // the page's own paint (AwaitsPaint).
    bool GrabsCovered() const {
        return m_phase == Phase::MarkerComing || m_phase == Phase::MarkerGoing || m_phase == Phase::PaintComing;
    }
    // A covered page that cannot show its marker waits to be raised until
    // its view shows the page's own paint.
    bool AwaitsPaint() const { return m_phase == Phase::PaintComing; }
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
    // taken as it is, once it is drawn. A covered page still grabbing waits
    // for its own paint (PaintGrabbed); a page in front is stamped at the
    // first flush that paints it. None.
    Step Unprovable(std::uint64_t marker);
    // A grab of the covered view of a page that awaits its paint: whether
    // it shows the page's own paint (ShowsOwnPaint). Raise once it does.
    Step PaintGrabbed(bool ownPaint);

    // The two colours (0xRRGGBB) of a serial's marker, and whether two
    // pixels read back show it (tolerant of a rounding of each channel by up
    // to 3). A marker is read as its own serial alone among the 16 serials
    // on either side of it, and no serial repeats its colours before 2^21
    // others.
    static std::pair<std::uint32_t, std::uint32_t> MarkerColours(std::uint64_t serial);
    static bool ShowsMarker(std::uint32_t first, std::uint32_t second, std::uint64_t serial);
    // Whether pixels of a grab (0xRRGGBB, any bits above ignored) hold the
    // page's own paint: one pixel at least that is not the view's empty
    // background (the empty page a new page loads first, or no frame at
    // all), beyond a rounding of each channel by up to 3. A page that paints
    // nothing but that colour cannot be told from no frame.
    static bool ShowsOwnPaint(const std::uint32_t* pixels, std::size_t count, std::uint32_t background);

private:
    enum class Phase { Idle, MarkerComing, MarkerGoing, PaintComing, Raised, FrontMarker, Done };
    Phase m_phase = Phase::Idle;
    Where m_where = Where::Covered;
    std::uint64_t m_marker = 0;
    std::optional<std::int64_t> m_stamp;
    bool m_proven = true;
};
