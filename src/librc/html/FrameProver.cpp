#include "FrameProver.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

#include "Clock.h"
#include "DisplaySync.h"
#include "FrameTime.h"
#include "HtmlPage.h"
#include "PageViewPair.h"

FrameProver::FrameProver(Window& window, const PageViewPair& views) : m_window(window), m_views(views) {
    m_proofTimer = new QTimer(this);
    m_proofTimer->setTimerType(Qt::PreciseTimer);
    m_proofTimer->setInterval(1);
    connect(m_proofTimer, &QTimer::timeout, this, [this] { OnProofTimer(); });
    m_proofWatch = new QTimer(this);
    m_proofWatch->setSingleShot(true);
    m_proofWatch->setInterval(PROOF_WATCH_MS);
    connect(m_proofWatch, &QTimer::timeout, this, [this] { OnProofWatch(); });
}

void FrameProver::WatchProof(bool raised) {
    m_markerSeen = false;
    m_raised = raised;
    m_watchedMarker = m_proof.Marker();
    m_proofWatch->start();
}

void FrameProver::OnProofWatch() {
    // The same proof, still under way: a lab reading the log knows why the
    // run waits. Nothing else changes.
    if (m_window.Closing() || !m_proof.Active() || m_proof.Marker() != m_watchedMarker || !m_onLongProof) return;
    Awaited awaited = Awaited::FrontMarker;
    if (m_raised)
        awaited = Awaited::RaisedFlush;
    else if (m_proof.GetWhere() == FrameProof::Where::Covered && m_window.ShowPending())
        awaited = Awaited::PageMove;
    else if (m_proof.GetWhere() == FrameProof::Where::Covered)
        awaited = m_markerSeen ? Awaited::MarkerGoing : Awaited::MarkerComing;
    m_onLongProof(awaited);
}

void FrameProver::PageChanged() {
    // A proof of the page as it was is no proof of the page as it is; a
    // request waiting on it is answered with none.
    const LastPageProof::Change change = m_proof.PageChanged();
    if (change.unmarkFront) UnmarkPage(m_window.Shown(), change.marker);
    if (change.answerNone) m_stamp.Answer(std::nullopt);
}

void FrameProver::Show() {
    if (m_proof.ProvesCovered()) ProveBack();
}

void FrameProver::RaiseRefused() {
    if (m_proof.RaiseRefused(m_window.ShowPending())) m_stamp.Answer(std::nullopt);
}

void FrameProver::BackWritten() {
    if (m_proof.Valid()) ProveBack();
}

void FrameProver::BackGoes(HtmlPage* back) {
    const std::optional<std::uint64_t> marker = m_proof.CoveredGoes();
    if (!marker) return;
    UnmarkPage(back, *marker);
    EndProof();
}

std::uint64_t FrameProver::FrontWritten() {
    const std::uint64_t marker = m_markers.Next();
    m_proof.Begin(FrameProof::Where::Front, marker);
    WatchProof();
    return marker;
}

void FrameProver::DropPrepared(HtmlPage* back) {
    // Its proof now comes with the raise, if it does: until then it stays
    // as it will come.
    if (m_preparedProof.Active()) UnmarkPage(back, m_preparedProof.Marker(), true);
    m_preparedProof.Cancel();
}

void FrameProver::ShowPrepared() {
    const bool proven = m_preparedProof.TakeProven();
    if (!proven) {
        // Its proof ahead did not end: the page is proven from the start.
        ProveBack();
        return;
    }
    // Proven ahead as it is: it comes in front now, and the first flush that
    // paints it is its frame.
    m_proof.BeginRaised();
    WatchProof(true);
    m_window.RaiseBack();
}

void FrameProver::ProveBack() {
    HtmlPage* back = m_views.Back().page;
    // A grab of an earlier marker of the prepared page would be taken for
    // this one's: it goes.
    DropPrepared(back);
    const std::uint64_t marker = m_markers.Next();
    m_proof.Begin(FrameProof::Where::Covered, marker);
    WatchProof();
    MarkPage(back, marker, FrameProof::Where::Covered);
    m_proofTimer->start();
}

void FrameProver::MarkPage(HtmlPage* page, std::uint64_t marker, FrameProof::Where where) {
    if (!page) return;
    // A page that has no document to put the marker in cannot be proven by
    // its pixels: it is taken as it is. A covered page may have its root's
    // effects held off while its marker is there; a page seen may not.
    QPointer<HtmlPage> guarded(page);
    PageMarker::Mark(page, marker, where, [this, guarded, marker](bool placed) {
        if (!placed && guarded && !m_window.Closing()) MarkerRefused(guarded, marker);
    });
}

void FrameProver::UnmarkPage(HtmlPage* page, std::uint64_t marker, bool still) {
    if (page && !m_window.IsRunners(page)) PageMarker::Unmark(page, marker, still);
}

void FrameProver::MarkerRefused(HtmlPage* page, std::uint64_t marker) {
    if (page == m_views.Back().page && m_preparedProof.Active() && m_preparedProof.Marker() == marker) {
        // Proven when shown, not ahead.
        m_preparedProof.Unprovable(marker);
        return;
    }
    if (!m_proof.Active() || m_proof.Marker() != marker) return;
    const bool covered = m_proof.GetWhere() == FrameProof::Where::Covered;
    if (page != (covered ? m_views.Back().page : m_window.Shown())) return;
    UnmarkPage(page, marker);
    TakeProofStep(m_proof.Unprovable(marker));
    // A covered page is grabbed until its view holds its own paint.
    if (m_proof.AwaitsPaint()) m_proofTimer->start();
}

void FrameProver::NothingWritten(HtmlPage* page, std::uint64_t marker) {
    if (!m_proof.Active() || m_proof.Marker() != marker || m_proof.GetWhere() != FrameProof::Where::Front ||
        page != m_window.Shown())
        return;
    UnmarkPage(page, marker);
    // No paint would come of a page that did not change.
    m_proof.Unprovable(marker);
    TakeProofStep(m_proof.Flushed(platform::GetClock().NowNs(), true, false));
}

void FrameProver::OnProofTimer() {
    if (m_window.Closing() || (!m_proof.GrabsCovered() && !m_preparedProof.GrabsCovered())) {
        m_proofTimer->stop();
        return;
    }
    const PageViewPair::Slot& back = m_views.Back();
    if (m_preparedProof.GrabsCovered()) {
        // Proven without its marker, it waits for ShowPrepared.
        // It stays out of sight until ShowPrepared, held at its start.
        if (m_preparedProof.Grabbed(m_markers.Shows(back.view, m_preparedProof.Marker())))
            UnmarkPage(back.page, m_preparedProof.Marker(), true);
        return;
    }
    if (m_proof.AwaitsPaint()) {
        // Not the view's empty background: a frame of the page's own.
        TakeProofStep(m_proof.PaintGrabbed(
            back.page && m_markers.ShowsOwnPaint(back.view, back.page->backgroundColor().rgb() & 0xFFFFFFu)));
        return;
    }
    TakeProofStep(m_proof.Grabbed(m_markers.Shows(back.view, m_proof.Marker())));
}

void FrameProver::ProvePrepared() {
    const std::uint64_t marker = m_markers.Next();
    m_preparedProof.Begin(marker);
    MarkPage(m_views.Back().page, marker, FrameProof::Where::Covered);
    m_proofTimer->start();
}

void FrameProver::TakeProofStep(FrameProof::Step step) {
    switch (step) {
        case FrameProof::Step::None:
            return;
        case FrameProof::Step::TakeMarkerAway:
            m_markerSeen = true;
            UnmarkPage(m_views.Back().page, m_proof.Marker());
            return;
        case FrameProof::Step::Raise:
            // The grabs stop by themselves once nothing is to be grabbed (a
            // prepared page may still be).
            m_raised = true;
            m_window.RaiseBack();
            return;
        case FrameProof::Step::Stamp:
            if (m_proof.GetWhere() == FrameProof::Where::Front) UnmarkPage(m_window.Shown(), m_proof.Marker());
            EndProof();
            return;
    }
}

void FrameProver::EndProof() { m_stamp.Answer(m_proof.Result(), m_proof.Proven()); }

void FrameProver::Stamp(StampRequest::Done done) {
    HtmlPage* current = m_window.Current();
    const bool experiments = current && !m_window.IsRunners(current);
    const bool shownWithDocument = current && current == m_window.Shown() && current->HasDocument();
    switch (m_proof.StampAsked(experiments, shownWithDocument, experiments && m_window.ShowPending())) {
        case LastPageProof::Answer::Wait:
            // The page last loaded, as it is, is being proven.
            m_stamp.Wait(std::move(done));
            return;
        case LastPageProof::Answer::Stamp:
            done(m_proof.Result(), m_proof.Proven());
            return;
        case LastPageProof::Answer::MarkFront: {
            // The page in front, changed with no proof of it (it went to a
            // page of its own): its marker, written now, proves a frame of
            // it as it is.
            const std::uint64_t marker = m_markers.Next();
            m_proof.Begin(FrameProof::Where::Front, marker);
            WatchProof();
            m_stamp.Wait(std::move(done));
            MarkPage(current, marker, FrameProof::Where::Front);
            return;
        }
        case LastPageProof::Answer::None:
            // The runner's page runs no script, and a page not loaded draws
            // nothing.
            done(std::nullopt, false);
            return;
    }
}

void FrameProver::Painted(const QObject* widget) {
    // A widget that draws an experiment's page is painted (not for a grab):
    // its image goes to the screen with the window's flush that follows.
    if (m_markers.Grabbing()) return;
    if (const int slot = m_views.Drawing(widget); slot >= 0) m_stamp.Painted(slot);
}

void FrameProver::WindowFlushed() {
    const bool painted = m_stamp.Flushed(m_views.FrontIndex());
    const LastPageProof::Flush flush = m_proof.OnFlush(painted, m_window.Shown() == m_views.Front().page);
    if (flush == LastPageProof::Flush::Ignore) return;
    // The covered page raised: its first paint is the frame. A write to the
    // page in front: the first paint whose image shows the write's marker.
    const bool marked =
        flush == LastPageProof::Flush::ReadMarker && m_markers.Shows(m_views.Front().view, m_proof.Marker());
    if (flush == LastPageProof::Flush::ReadMarker && !marked) return;
    // The frame's time is the server's, read as it came to a request right
    // after the flush: a late wake-up of this thread does not move it.
    const std::optional<std::uint64_t> serverMs = ServerTimeAfterFlush();
    const platform::ActInstant at = FrameTime::Of(serverMs, platform::GetClock().NowNs());
    TakeProofStep(m_proof.Flushed(at.ns, true, marked));
}
