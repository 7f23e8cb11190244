#include "LastPageProof.h"

void LastPageProof::Begin(Where where, std::uint64_t marker) {
    m_proof.Begin(where, marker);
    m_valid = true;
}

void LastPageProof::BeginRaised() {
    m_proof.BeginRaised();
    m_valid = true;
}

LastPageProof::Change LastPageProof::PageChanged() {
    Change change;
    // A proof of the page as it was is no proof of the page as it is.
    if (m_proof.Active() && m_proof.GetWhere() == Where::Front) {
        change.unmarkFront = true;
        change.marker = m_proof.Marker();
        m_proof.Cancel();
    }
    if (!(m_proof.Active() && m_proof.GetWhere() == Where::Covered)) {
        m_valid = false;
        change.answerNone = true;
    }
    return change;
}

std::optional<std::uint64_t> LastPageProof::CoveredGoes() {
    if (!m_proof.GrabsCovered()) return std::nullopt;
    const std::uint64_t marker = m_proof.Marker();
    m_proof.Cancel();
    m_valid = false;
    return marker;
}

bool LastPageProof::ProvesCovered() const {
    return !(m_valid && m_proof.Active() && m_proof.GetWhere() == Where::Covered);
}

bool LastPageProof::RaiseRefused(bool showPending) {
    if (!m_proof.Raised() || m_proof.GetWhere() != Where::Covered) return false;
    m_proof.Cancel();
    if (showPending) return false;
    m_valid = false;
    return true;
}

LastPageProof::Answer LastPageProof::StampAsked(bool current, bool shownWithDocument, bool showPending) const {
    if (current && showPending) return Answer::Wait;
    if (m_valid && current) {
        if (m_proof.Active()) return Answer::Wait;
        if (m_proof.Done()) return Answer::Stamp;
    }
    // The page in front, changed with no proof of it (it went to a page of
    // its own).
    if (current && shownWithDocument) return Answer::MarkFront;
    return Answer::None;
}

LastPageProof::Flush LastPageProof::OnFlush(bool painted, bool shownInFront) const {
    // A covered proof still grabbing waits for its view's pixels, not for a
    // flush: the page in front repainting meanwhile (a caret, an animation)
    // is no frame of it, and is not worth a round trip to the server.
    if (!m_proof.Active() || m_proof.GrabsCovered() || !painted || !shownInFront) return Flush::Ignore;
    // A page in front whose marker cannot be shown is taken at its first
    // paint, as a raised one.
    return m_proof.GetWhere() == Where::Front && !m_proof.Raised() ? Flush::ReadMarker : Flush::Take;
}
