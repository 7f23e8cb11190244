#pragma once
// The proof of a prepared page, made ahead while the subject still reads the
// page shown, so that showing it only raises it. It runs as a covered page's
// FrameProof up to the raise: once the marker has come and gone the page is
// proven as it is, and waits; past the proof's bound it is unproven, and the
// page is proven again when it is shown. A write to the page, or another
// page, begins it again or cancels it.
#include <cstdint>

#include "FrameProof.h"

class PreparedProof {
public:
    // What one grab asks of the window: each true is one taking away of the
    // proof's marker from the page.
    struct Grab {
        bool takeMarkerAway = false;  // the marker was seen
        bool unproven = false;        // the bound passed first
    };

    void Begin(std::uint64_t marker, std::int64_t nowNs);
    // No proof, and nothing proven.
    void Cancel();
    bool Active() const { return m_proof.Active(); }
    bool GrabsCovered() const { return m_proof.GrabsCovered(); }
    std::uint64_t Marker() const { return m_proof.Marker(); }
    // A grab of the covered view at nowNs: whether it shows the marker.
    Grab Grabbed(bool marked, std::int64_t nowNs);
    // The page is shown: whether it was proven as it is. The proof is over.
    bool TakeProven();

private:
    FrameProof m_proof;
    bool m_proven = false;
};
