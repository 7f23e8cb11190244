/*
 * Runs a covered FrameProof ahead of showing and keeps whether it reached its raise; TakeProven
 * reads that once and ends the proof.
 */
#include "PreparedProof.h"

void PreparedProof::Begin(std::uint64_t marker) {
    m_proven = false;
    m_proof.Begin(FrameProof::Where::Covered, marker);
}

void PreparedProof::Cancel() {
    m_proof.Cancel();
    m_proven = false;
}

bool PreparedProof::Grabbed(bool marked) {
    const FrameProof::Step step = m_proof.Grabbed(marked);
    // Proven without its marker: it waits for the page to be shown.
    if (step == FrameProof::Step::Raise) {
        m_proven = true;
        // Stopping only the inner proof keeps m_proven set and makes Active false, as TakeProven
        // requires.
        m_proof.Cancel();
    }
    return step == FrameProof::Step::TakeMarkerAway;
}

void PreparedProof::Unprovable(std::uint64_t marker) {
    if (m_proof.Active() && marker == m_proof.Marker()) Cancel();
}

bool PreparedProof::TakeProven() {
    const bool proven = m_proven && !m_proof.Active();
    Cancel();
    return proven;
}
