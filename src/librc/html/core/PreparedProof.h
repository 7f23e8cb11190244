#pragma once
// The proof of a prepared page, made ahead while the subject still reads the
// page shown, so that showing it only raises it. It runs as a covered page's
// FrameProof up to the raise: once the marker has come and gone the page is
// proven as it is, and waits. Shown before that, the page is proven then,
// from the start. A write to the page, or another page, begins it again or
// cancels it.
#include <cstdint>

#include "FrameProof.h"

class PreparedProof {
public:
    void Begin(std::uint64_t marker);
    // No proof, and nothing proven.
    void Cancel();
    bool Active() const { return m_proof.Active(); }
    bool GrabsCovered() const { return m_proof.GrabsCovered(); }
    std::uint64_t Marker() const { return m_proof.Marker(); }
    // A grab of the covered view: whether it shows the marker. True when the
    // marker was seen and is to be taken away.
    bool Grabbed(bool marked);
    // The page says its marker cannot be shown: nothing is proven ahead.
    void Unprovable(std::uint64_t marker);
    // The page is shown: whether it was proven as it is. The proof is over.
    bool TakeProven();

private:
    FrameProof m_proof;
    bool m_proven = false;
};
