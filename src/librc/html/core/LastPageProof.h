#pragma once
// The proof of the page last loaded (the page the owner's calls act on), as
// those calls left it: the FrameProof under way or last done, and whether it
// is still of the page as it is. A change to the page (a write, another page)
// makes what was proven count no more, unless the page is covered and its
// proof is still under way (a write to it begins that proof again). What each
// event asks of the window (a marker taken away, a request answered with
// none, the covered view raised, the marker of a flush read) is decided
// here, so that the window only carries it out.
#include <cstdint>
#include <optional>

#include "FrameProof.h"

class LastPageProof {
public:
    using Where = FrameProof::Where;
    using Step = FrameProof::Step;

    // A proof of the page as it is now (FrameProof's Begin and BeginRaised).
    void Begin(Where where, std::uint64_t marker);
    void BeginRaised();
    bool Active() const { return m_proof.Active(); }
    bool Done() const { return m_proof.Done(); }
    bool GrabsCovered() const { return m_proof.GrabsCovered(); }
    Where GetWhere() const { return m_proof.GetWhere(); }
    std::uint64_t Marker() const { return m_proof.Marker(); }
    // The proof is still of the page as it is.
    bool Valid() const { return m_valid; }
    // What answers a request once the proof is over: its stamp (none when
    // it was cancelled), and whether the page's pixels proved it.
    std::optional<std::int64_t> Result() const { return m_proof.Done() ? m_proof.Stamp() : std::nullopt; }
    bool Proven() const { return m_proof.Proven(); }

    Step Grabbed(bool marked) { return m_proof.Grabbed(marked); }
    Step Flushed(std::int64_t ns, bool painted, bool marked) { return m_proof.Flushed(ns, painted, marked); }
    Step Unprovable(std::uint64_t marker) { return m_proof.Unprovable(marker); }
    bool AwaitsPaint() const { return m_proof.AwaitsPaint(); }
    Step PaintGrabbed(bool ownPaint) { return m_proof.PaintGrabbed(ownPaint); }

    // The page last loaded changed.
    struct Change {
        // The page in front loses the marker of a write's proof: that
        // proof's own, which a later serial (a prepared page's) never is.
        bool unmarkFront = false;
        std::uint64_t marker = 0;
        bool answerNone = false;  // the request waiting is answered with none
    };
    Change PageChanged();
    // The covered view's page goes: the marker of a proof of it that was
    // grabbing it (the marker goes, and the request waiting is answered
    // with none); none when no such proof ran.
    std::optional<std::uint64_t> CoveredGoes();
    // The covered page, loaded and last loaded, is to be shown: whether a
    // proof of it begins (none while one of it as it is is under way).
    bool ProvesCovered() const;
    // The covered page was proven but not raised: it is on its way to
    // another document of its own (showPending: it is proven again once
    // there, and a request waiting waits for that proof), or it counts no
    // more. What was proven shows nothing; true: the request waiting is
    // answered with none.
    bool RaiseRefused(bool showPending);

    // The owner asks for the stamp (once the covered page, if any, was
    // shown). current: the page last loaded is an experiment's page;
    // shownWithDocument: it is also the page in front, with a document;
    // showPending: it is covered, on its way to another document, and
    // proven once there.
    enum class Answer {
        Wait,       // the proof under way answers it
        Stamp,      // Result(), now
        MarkFront,  // a proof of the page in front begins with a new marker
        None,       // none, now
    };
    Answer StampAsked(bool current, bool shownWithDocument, bool showPending = false) const;

    // A flush of the window: painted, the view in front was painted since
    // the flush before; shownInFront, the page shown is the one in that
    // view.
    enum class Flush {
        Ignore,      // it carries no frame of this proof
        ReadMarker,  // a frame of the page in front if its image shows the marker
        Take,        // the raised page's frame: the proof takes it
    };
    Flush OnFlush(bool painted, bool shownInFront) const;

private:
    FrameProof m_proof;
    bool m_valid = false;
};
