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
// Where no proof comes within BOUND_NS of its start, the proof ends
// unproven: the page still comes in front (a page never stays out of sight)
// and the runner keeps the instant of its command.
#include <cstdint>
#include <optional>
#include <utility>

class FrameProof {
public:
    // Long enough for a loaded machine's frames (a next page's first frame
    // took up to 130 ms beside a busy loop per core, rarely 700 ms), short
    // enough that a page whose frames never come is not held out of sight.
    static constexpr std::int64_t BOUND_NS = 1'000'000'000;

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
        Unproven,        // no proof within the bound: in front, without a stamp
    };

    // A proof for the page as it is now, under the marker's serial; an
    // earlier one is replaced.
    void Begin(Where where, std::uint64_t marker, std::int64_t nowNs);
    // A covered page already proven (its marker came and went while it was
    // prepared, and nothing changed it since) is raised now: the first
    // flush that paints it is its frame.
    void BeginRaised(std::int64_t nowNs);
    void Cancel() { m_phase = Phase::Idle; }
    bool Active() const { return m_phase != Phase::Idle && m_phase != Phase::Done; }
    bool Done() const { return m_phase == Phase::Done; }
    Where GetWhere() const { return m_where; }
    std::uint64_t Marker() const { return m_marker; }
    // The marker's pixels are to be grabbed from the covered view.
    bool GrabsCovered() const { return m_phase == Phase::MarkerComing || m_phase == Phase::MarkerGoing; }
    // The stamp of a proof done; none when it ended unproven.
    std::optional<std::int64_t> Stamp() const { return m_stamp; }

    // A grab of the covered view: whether its pixels show this proof's
    // marker.
    Step Grabbed(bool marked);
    // The window flushed at ns (the display server has it); painted: the
    // proof's view was painted in that flush; marked: a grab of that view
    // right after it shows this proof's marker.
    Step Flushed(std::int64_t ns, bool painted, bool marked);
    // The clock: past the bound, the proof ends unproven.
    Step Tick(std::int64_t nowNs);

    // The two colours (0xRRGGBB) of a serial's marker, and whether two
    // pixels read back show it (tolerant of a small rounding of each
    // channel).
    static std::pair<std::uint32_t, std::uint32_t> MarkerColours(std::uint64_t serial);
    static bool ShowsMarker(std::uint32_t first, std::uint32_t second, std::uint64_t serial);

private:
    enum class Phase { Idle, MarkerComing, MarkerGoing, Raised, FrontMarker, Done };
    Phase m_phase = Phase::Idle;
    Where m_where = Where::Covered;
    std::uint64_t m_marker = 0;
    std::int64_t m_startNs = 0;
    std::optional<std::int64_t> m_stamp;
};
