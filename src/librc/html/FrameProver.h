#pragma once
// The proof of the page window's frames, and its stamp: which frame of the
// page last loaded, as the owner's calls left it, first reached the screen.
// A page loaded under the page shown is proven in its covered view before it
// comes in front (FrameProof); a prepared page is proven ahead, while the
// subject still reads the page shown (PreparedProof); a write to the page in
// front is proven by the first flush that paints its marker. No time ends a
// proof: a page whose marker cannot be shown says so (the marker's script
// finds no document to put it in, or the page hides it), and only then is
// it taken as it is. The prover owns the proofs, their markers, the grab
// timer and the owner's wait for a stamp; which page is where, and what
// raising the covered view does, stay the window's, which it asks through
// Window.
//
// Everything here runs on the GUI thread.
#include <QObject>
#include <cstdint>
#include <functional>

#include "FrameProof.h"
#include "LastPageProof.h"
#include "PageMarker.h"
#include "PreparedProof.h"
#include "StampRequest.h"

class HtmlPage;
class PageViewPair;
class QTimer;

class FrameProver : public QObject {
public:
    // What the prover asks of the page window.
    class Window {
    public:
        // The page in the window (the runner's, when it covers the
        // experiment's), and the page last loaded (the body calls act on it).
        virtual HtmlPage* Shown() const = 0;
        virtual HtmlPage* Current() const = 0;
        virtual bool IsRunners(const HtmlPage* page) const = 0;
        // The window is going: nothing is proven any more.
        virtual bool Closing() const = 0;
        // The covered view comes in front; the page in front leaves the
        // screen.
        virtual void RaiseBack() = 0;
        // The covered page, asked to come in front, is on its way to
        // another document of its own: it is proven once there.
        virtual bool ShowPending() const = 0;

    protected:
        ~Window() = default;
    };

    // views: the experiment's two views, read for which one is in front and
    // what each holds.
    FrameProver(Window& window, const PageViewPair& views);
    FrameProver(const FrameProver&) = delete;
    FrameProver& operator=(const FrameProver&) = delete;

    // The page last loaded changed: what was proven of it counts no more.
    void PageChanged();
    // A proof of the covered view's page as it is, which then comes in
    // front.
    void ProveBack();
    // Show: the covered page, loaded and last loaded, is proven unless a
    // proof of it as it is is under way.
    void Show();
    // The covered page, proven, was not raised (RaiseBack): what was proven
    // of it shows nothing.
    void RaiseRefused();
    // A write to the page in front, under that marker, wrote nothing (the
    // page has no body): the page is on screen as it was, and its proof is
    // this instant, not proven by its pixels.
    void NothingWritten(HtmlPage* page, std::uint64_t marker);
    // The covered page was written: a proof of it as it was begins again.
    void BackWritten();
    // The covered view's page goes (another page loads there): its proof
    // under way ends unproven.
    void BackGoes(HtmlPage* back);
    // A write to the page in front, marked with the marker returned, which
    // the write's script puts in the page in the same task.
    std::uint64_t FrontWritten();

    // The prepared page, as the owner left it, is proven ahead (while the
    // subject still reads the page shown), so that ShowPrepared only raises
    // it.
    void ProvePrepared();
    // The prepared page goes: its marker with it (or not, when the page
    // itself goes).
    void DropPrepared(HtmlPage* back);
    // The page says the marker of that serial cannot be read from its
    // pixels: a proof waiting for it takes the page as it is.
    void MarkerRefused(HtmlPage* page, std::uint64_t marker);
    void ForgetPrepared() { m_preparedProof.Cancel(); }
    // The prepared page, now the page last loaded, comes in front: at once
    // when it was proven ahead as it is, else once proven.
    void ShowPrepared();

    // The owner's request for the stamp of the page last loaded, once Show
    // has run: answered now or once the proof is over. ForgetStamp drops
    // the request waiting, which is never answered.
    void ForgetStamp() { m_stamp.Forget(); }
    void Stamp(StampRequest::Done done);
    // A widget was painted (a grab's paint is none of the window's).
    void Painted(const QObject* widget);
    // The window handed its frame to the display server.
    void WindowFlushed();

    // What a proof of the page last loaded still waits for.
    enum class Awaited {
        MarkerComing,  // the marker in the covered view's pixels (the page's own drawing, or its script)
        MarkerGoing,   // the marker gone from the covered view's pixels
        PageMove,      // the covered page's own move to another document
        RaisedFlush,   // the window's first flush that paints the raised page
        FrontMarker,   // the window's first flush that shows the marker of a write to the page in front
    };
    static constexpr int PROOF_WATCH_MS = 2000;
    // Told once when a proof of the page last loaded has not ended after
    // PROOF_WATCH_MS, with what it waits for. It only tells: it ends, moves
    // or decides nothing.
    void SetLongProofHandler(std::function<void(Awaited)> handler) { m_onLongProof = std::move(handler); }

private:
    void MarkPage(HtmlPage* page, std::uint64_t marker, FrameProof::Where where);
    void UnmarkPage(HtmlPage* page, std::uint64_t marker, bool still = false);
    void OnProofTimer();
    void TakeProofStep(FrameProof::Step step);
    // The proof is over: its stamp answers the request.
    void EndProof();
    // A proof of the page last loaded began: watched, so that one that
    // lasts is told.
    void WatchProof(bool raised = false);
    void OnProofWatch();

    Window& m_window;
    const PageViewPair& m_views;
    // The proof under way or last done, of the page last loaded, with the
    // request it answers.
    LastPageProof m_proof;
    PreparedProof m_preparedProof;
    // The markers' serials, and the grabs that read them.
    PageMarker m_markers;
    QTimer* m_proofTimer = nullptr;  // grabs the covered view
    QTimer* m_proofWatch = nullptr;  // tells a proof that lasts
    std::uint64_t m_watchedMarker = 0;
    // The covered page's marker was seen: the proof waits for it to go.
    bool m_markerSeen = false;
    // The covered page was raised: the proof waits for its first flush.
    bool m_raised = false;
    std::function<void(Awaited)> m_onLongProof;
    // The owner's wait for a stamp, and the views painted since the last
    // flush.
    StampRequest m_stamp;
};
