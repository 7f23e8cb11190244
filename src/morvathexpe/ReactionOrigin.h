#pragma once
// Where the reaction time of a trial timed by START_CHRONO without param
// begins, decided by times alone, never by which of the window's reports
// reached the engine first. The page's frame and the subject's act are
// both read on the display server's clock where it can tell them (the act's
// stamp, and the server's time of a request queued right after the frame's
// flush: FrameTime), so that an answer to a page on screen gets its time
// however late the page's proof came, and goes without one (n.a.) only when
// the act was made before the page was on screen.
//
// An answer that reaches the engine before its page's frame waits for it
// (the engine holds it; only the run's stop ends that wait): the decision is
// made once the frame is known, or known never to come.
#include <cstdint>
#include <optional>

class ReactionOrigin {
public:
    enum class Kind {
        Command,        // START_CHRONO's instant: no frame of the page could come
        Click,          // the act that started an armed clock (WITHCOMMAND)
        Frame,          // the first frame proven by its pixels to show the page
        CommandShown,   // START_CHRONO's instant: the page was on screen before it
        FrameUnproven,  // the first frame that painted the page, its marker hidden
        BeforeFrame,    // none (n.a.): the act came before the page was on screen
    };
    struct Facts {
        bool armed = false;        // START_CHRONO<WITHCOMMAND>
        std::int64_t startNs = 0;  // the clock's start: the command, or the arming act
        // The page's frame, where one came; shownBefore: it came before the
        // list last paused ahead of START_CHRONO (frameNs is then the
        // command's instant).
        std::optional<std::int64_t> frameNs;
        bool frameProven = true;
        bool shownBefore = false;
        // No frame came, and the page was not on screen when the subject
        // acted (a frame was still awaited for a page yet to be shown).
        bool notShownAtAct = false;
        // The subject's first act since START_CHRONO, or the answer's own
        // instant when no act came before it.
        std::int64_t actNs = 0;
    };
    struct Decision {
        Kind kind = Kind::Command;
        // Where the reaction time runs from; none for BeforeFrame (a time
        // of 0, written n.a.).
        std::optional<std::int64_t> originNs;
    };
    static Decision Decide(const Facts& facts);
};
