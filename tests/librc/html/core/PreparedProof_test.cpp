// The proof of a prepared page, made ahead of its showing.
#include <gtest/gtest.h>

#include <string>

#include "PreparedProof.h"

// Each case: grabs in turn ('m' shows the marker, '.' does not), then
// whether the page is proven when shown, and which grabs asked for the
// marker to go ('t': it was seen). However long the grabs go on, nothing
// but the marker's coming and going proves the page.
TEST(PreparedProof, ProvenOnlyOnceItsMarkerCameAndWent) {
    struct Case {
        const char* grabs;
        bool proven;
        const char* unmarks;
    } cases[] = {
        {"", false, ""},    {"m", false, "t"},    {"..m", false, "t"}, {"m.", true, "t"},
        {"mm.", true, "t"}, {"mmmm", false, "t"}, {".", false, ""},    {"................................", false, ""},
        {"m.m", true, "t"},
    };
    for (const Case& c : cases) {
        PreparedProof proof;
        proof.Begin(7);
        EXPECT_TRUE(proof.Active());
        EXPECT_EQ(proof.Marker(), 7u);
        std::string unmarks;
        for (const char* g = c.grabs; *g; ++g) {
            if (!proof.GrabsCovered()) break;
            if (proof.Grabbed(*g == 'm')) unmarks += 't';
        }
        EXPECT_EQ(unmarks, c.unmarks) << c.grabs;
        EXPECT_EQ(proof.TakeProven(), c.proven) << c.grabs;
        // Shown once: a second showing finds nothing proven.
        EXPECT_FALSE(proof.TakeProven()) << c.grabs;
        EXPECT_FALSE(proof.Active()) << c.grabs;
    }
}

TEST(PreparedProof, AWriteAnotherPageOrAnUnprovablePageTakesWhatWasProvenAway) {
    PreparedProof proof;
    proof.Begin(1);
    proof.Grabbed(true);
    proof.Grabbed(false);
    // Written again: a new proof, nothing proven yet.
    proof.Begin(2);
    EXPECT_FALSE(proof.TakeProven());
    proof.Begin(3);
    proof.Grabbed(true);
    proof.Grabbed(false);
    proof.Cancel();
    EXPECT_FALSE(proof.TakeProven());
    // A page that cannot show its marker is proven when shown, not ahead;
    // a word of an older marker changes nothing.
    proof.Begin(4);
    proof.Unprovable(3);
    EXPECT_TRUE(proof.Active());
    proof.Unprovable(4);
    EXPECT_FALSE(proof.Active());
    EXPECT_FALSE(proof.TakeProven());
}
