#include "PreparedProof.h"

void PreparedProof::Begin(std::uint64_t marker, std::int64_t nowNs) {
    m_proven = false;
    m_proof.Begin(FrameProof::Where::Covered, marker, nowNs);
}

void PreparedProof::Cancel() {
    m_proof.Cancel();
    m_proven = false;
}

PreparedProof::Grab PreparedProof::Grabbed(bool marked, std::int64_t nowNs) {
    Grab grab;
    const FrameProof::Step step = m_proof.Grabbed(marked);
    grab.takeMarkerAway = step == FrameProof::Step::TakeMarkerAway;
    // Proven without its marker: it waits for the page to be shown.
    if (step == FrameProof::Step::Raise) {
        m_proven = true;
        m_proof.Cancel();
    }
    // Unproven ahead: showing the page proves it then.
    if (m_proof.Tick(nowNs) == FrameProof::Step::Unproven) {
        grab.unproven = true;
        m_proof.Cancel();
    }
    return grab;
}

bool PreparedProof::TakeProven() {
    const bool proven = m_proven && !m_proof.Active();
    Cancel();
    return proven;
}
