// The proof of a prepared page, made ahead of its showing.
#include <gtest/gtest.h>

#include <string>

#include "PreparedProof.h"

namespace {
constexpr std::int64_t MS = 1'000'000;
}

// Each case: grabs at 1 ms steps ('m' shows the marker, '.' does not), then
// whether the page is proven when shown, and which grabs asked for the
// marker to go ('t': it was seen, 'u': the bound passed).
TEST(PreparedProof, ProvenOnlyOnceItsMarkerCameAndWentWithinTheBound) {
    struct Case {
        const char* grabs;
        std::int64_t lateMs;  // added to every grab's time
        bool proven;
        const char* unmarks;
    } cases[] = {
        {"", 0, false, ""},
        {"m", 0, false, "t"},
        {"..m", 0, false, "t"},
        {"m.", 0, true, "t"},
        {"mm.", 0, true, "t"},
        {".", 0, false, ""},
        {"m.m", 0, true, "t"},
        // Past the bound before the marker came: unproven, its marker goes.
        {".", 1000, false, "u"},
        // Seen and past the bound in one grab: the marker goes twice.
        {"m", 1000, false, "tu"},
    };
    for (const Case& c : cases) {
        PreparedProof proof;
        proof.Begin(7, 0);
        EXPECT_TRUE(proof.Active());
        EXPECT_EQ(proof.Marker(), 7u);
        std::string unmarks;
        std::int64_t at = c.lateMs * MS;
        for (const char* g = c.grabs; *g; ++g) {
            at += MS;
            if (!proof.GrabsCovered()) break;
            const PreparedProof::Grab grab = proof.Grabbed(*g == 'm', at);
            if (grab.takeMarkerAway) unmarks += 't';
            if (grab.unproven) unmarks += 'u';
        }
        EXPECT_EQ(unmarks, c.unmarks) << c.grabs << " +" << c.lateMs;
        EXPECT_EQ(proof.TakeProven(), c.proven) << c.grabs << " +" << c.lateMs;
        // Shown once: a second showing finds nothing proven.
        EXPECT_FALSE(proof.TakeProven()) << c.grabs;
        EXPECT_FALSE(proof.Active()) << c.grabs;
    }
}

TEST(PreparedProof, AWriteOrAnotherPageTakesWhatWasProvenAway) {
    PreparedProof proof;
    proof.Begin(1, 0);
    proof.Grabbed(true, MS);
    proof.Grabbed(false, 2 * MS);
    // Written again: a new proof, nothing proven yet.
    proof.Begin(2, 3 * MS);
    EXPECT_FALSE(proof.TakeProven());
    proof.Begin(3, 0);
    proof.Grabbed(true, MS);
    proof.Grabbed(false, 2 * MS);
    proof.Cancel();
    EXPECT_FALSE(proof.TakeProven());
}
