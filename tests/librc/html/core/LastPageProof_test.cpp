// The proof of the page last loaded, and what each event of the page window
// asks of the window while it runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "LastPageProof.h"

namespace {

constexpr std::int64_t MS = 1'000'000;
using Where = LastPageProof::Where;

// A proof brought to a state: '-' none ever begun, 'c' a covered proof
// grabbing (its marker coming), 'g' its marker going, 'r' raised, waiting
// for its flush, 'f' a proof of a write to the page in front, 'C' a covered
// proof done, 'F' a front proof done, 'U' a covered proof ended unproven,
// 'x' a covered proof cancelled by its page going.
LastPageProof Brought(char state) {
    LastPageProof proof;
    switch (state) {
        case '-':
            break;
        case 'c':
            proof.Begin(Where::Covered, 1);
            break;
        case 'g':
            proof.Begin(Where::Covered, 1);
            proof.Grabbed(true);
            break;
        case 'r':
            proof.BeginRaised();
            break;
        case 'f':
            proof.Begin(Where::Front, 1);
            break;
        case 'p':
            // A write's proof of the page in front (7), then later serials
            // handed out (a prepared page's proof), which it never sees.
            proof.Begin(Where::Front, 7);
            break;
        case 'C':
            proof.BeginRaised();
            proof.Flushed(5 * MS, true, false);
            break;
        case 'F':
            proof.Begin(Where::Front, 1);
            proof.Flushed(5 * MS, true, true);
            break;
        case 'U':
            proof.Begin(Where::Covered, 1);
            proof.Unprovable(1);
            proof.PaintGrabbed(true);
            proof.Flushed(5 * MS, true, false);
            break;
        case 'x':
            proof.Begin(Where::Covered, 1);
            proof.CoveredGoes();
            break;
    }
    return proof;
}

const char* Name(LastPageProof::Answer answer) {
    switch (answer) {
        case LastPageProof::Answer::Wait:
            return "wait";
        case LastPageProof::Answer::Stamp:
            return "stamp";
        case LastPageProof::Answer::MarkFront:
            return "mark front";
        case LastPageProof::Answer::None:
            return "none";
    }
    return "?";
}

const char* Name(LastPageProof::Flush flush) {
    switch (flush) {
        case LastPageProof::Flush::Ignore:
            return "ignore";
        case LastPageProof::Flush::ReadMarker:
            return "read marker";
        case LastPageProof::Flush::Take:
            return "take";
    }
    return "?";
}

}  // namespace

// A change to the page last loaded: a write's proof of the page in front is
// cancelled and its marker goes; a covered proof still grabbing or raised
// goes on (a write to the covered page begins it again); anything else
// counts no more and a request waiting is answered with none.
TEST(LastPageProof, AChangeKeepsOnlyACoveredProofUnderWay) {
    struct Case {
        char state;
        bool unmarkFront;
        bool answerNone;
        bool validAfter;
        bool activeAfter;
    } cases[] = {
        {'-', false, true, false, false}, {'c', false, false, true, true},  {'g', false, false, true, true},
        {'r', false, false, true, true},  {'f', true, true, false, false},  {'C', false, true, false, false},
        {'F', false, true, false, false}, {'U', false, true, false, false}, {'x', false, true, false, false},
        {'p', true, true, false, false},
    };
    for (const Case& c : cases) {
        LastPageProof proof = Brought(c.state);
        const LastPageProof::Change change = proof.PageChanged();
        EXPECT_EQ(change.unmarkFront, c.unmarkFront) << c.state;
        if (change.unmarkFront) {
            EXPECT_EQ(change.marker, c.state == 'p' ? 7u : 1u) << c.state;
        }
        EXPECT_EQ(change.answerNone, c.answerNone) << c.state;
        EXPECT_EQ(proof.Valid(), c.validAfter) << c.state;
        EXPECT_EQ(proof.Active(), c.activeAfter) << c.state;
        // A second change finds no front proof left to unmark.
        EXPECT_FALSE(proof.PageChanged().unmarkFront) << c.state;
    }
}

// The covered page's proof while it grabs: the page going ends it, with no
// stamp; raised, or a front proof, it is no proof of the covered view.
TEST(LastPageProof, TheCoveredPageGoingEndsOnlyAProofThatGrabsIt) {
    struct Case {
        char state;
        bool ends;
    } cases[] = {{'-', false}, {'c', true},  {'g', true},  {'r', false}, {'f', false},
                 {'C', false}, {'F', false}, {'U', false}, {'x', false}};
    for (const Case& c : cases) {
        LastPageProof proof = Brought(c.state);
        const bool wasValid = proof.Valid();
        const std::optional<std::uint64_t> marker = proof.CoveredGoes();
        EXPECT_EQ(marker.has_value(), c.ends) << c.state;
        // The marker that goes is the proof's own.
        if (marker) {
            EXPECT_EQ(*marker, 1u) << c.state;
        }
        if (c.ends) {
            EXPECT_FALSE(proof.Valid()) << c.state;
            EXPECT_FALSE(proof.Active()) << c.state;
            EXPECT_EQ(proof.Result(), std::nullopt) << c.state;
        } else {
            EXPECT_EQ(proof.Valid(), wasValid) << c.state;
        }
    }
}

// Showing the covered page proves it anew, unless a proof of it as it is is
// under way (a second Show, or a stamp request right after Show); a proof
// that counts no more is begun again.
TEST(LastPageProof, ShowBeginsACoveredProofUnlessOneOfThePageAsItIsRuns) {
    struct Case {
        char state;
        bool changed;  // the page changed since the proof began
        bool proves;
    } cases[] = {
        {'-', false, true},
        {'c', false, false},
        {'g', false, false},
        {'r', false, false},
        {'f', false, true},
        {'C', false, true},
        {'F', false, true},
        {'U', false, true},
        {'x', false, true},
        // A covered proof under way survives a change, and so still counts.
        {'c', true, false},
        {'r', true, false},
        {'C', true, true},
    };
    for (const Case& c : cases) {
        LastPageProof proof = Brought(c.state);
        if (c.changed) proof.PageChanged();
        EXPECT_EQ(proof.ProvesCovered(), c.proves) << c.state << c.changed;
    }
}

// The owner's stamp request: the proof of the page last loaded as it is
// answers it (now or once over); an experiment's page in front that changed
// with no proof gets one of its own; the runner's page, a page with no
// document, or no page, answer none.
TEST(LastPageProof, AStampRequestIsAnsweredByTheProofOfThePageAsItIs) {
    struct Case {
        char state;
        bool changed;
        bool current;
        bool shownWithDocument;
        const char* answer;
    } cases[] = {
        {'c', false, true, false, "wait"},
        {'r', false, true, true, "wait"},
        {'f', false, true, true, "wait"},
        {'C', false, true, true, "stamp"},
        {'F', false, true, true, "stamp"},
        {'U', false, true, false, "stamp"},
        // The runner's page, or no page: the proof of an older page is
        // nobody's answer.
        {'C', false, false, false, "none"},
        {'f', false, false, false, "none"},
        // Changed since: a covered proof under way still answers; one over
        // is of the page as it was.
        {'c', true, true, false, "wait"},
        {'C', true, true, false, "none"},
        {'C', true, true, true, "mark front"},
        {'F', true, true, true, "mark front"},
        {'-', false, true, true, "mark front"},
        {'-', false, true, false, "none"},
        {'x', false, true, true, "mark front"},
        {'x', false, true, false, "none"},
    };
    for (const Case& c : cases) {
        LastPageProof proof = Brought(c.state);
        if (c.changed) proof.PageChanged();
        EXPECT_STREQ(Name(proof.StampAsked(c.current, c.shownWithDocument)), c.answer)
            << c.state << c.changed << c.current << c.shownWithDocument;
    }
    // What "stamp" answers with: the flush's instant, proven by the page's
    // pixels or not.
    EXPECT_EQ(Brought('C').Result(), std::optional<std::int64_t>(5 * MS));
    EXPECT_TRUE(Brought('C').Proven());
    EXPECT_EQ(Brought('U').Result(), std::optional<std::int64_t>(5 * MS));
    EXPECT_FALSE(Brought('U').Proven());
}

// A flush of the window counts for the proof only when the view in front was
// painted and shows the page shown; a write's proof then reads its marker
// from the image, a raised page's is taken as it is, a covered proof still
// grabbing is passed the flush (and takes nothing from it).
TEST(LastPageProof, AFlushCountsOnlyWhenItPaintsThePageShown) {
    struct Case {
        char state;
        bool painted;
        bool shownInFront;
        const char* flush;
    } cases[] = {
        {'r', true, true, "take"},        {'c', true, true, "ignore"},  {'g', true, true, "ignore"},
        {'f', true, true, "read marker"}, {'r', false, true, "ignore"}, {'f', false, true, "ignore"},
        {'r', true, false, "ignore"},     {'f', true, false, "ignore"}, {'-', true, true, "ignore"},
        {'C', true, true, "ignore"},      {'F', true, true, "ignore"},  {'U', true, true, "ignore"},
    };
    for (const Case& c : cases) {
        const LastPageProof proof = Brought(c.state);
        EXPECT_STREQ(Name(proof.OnFlush(c.painted, c.shownInFront)), c.flush) << c.state << c.painted << c.shownInFront;
    }
    // A covered proof still grabbing takes no stamp from the flush it is
    // passed.
    LastPageProof grabbing = Brought('c');
    EXPECT_EQ(grabbing.Flushed(MS, true, false), FrameProof::Step::None);
    EXPECT_TRUE(grabbing.Active());
}

// A page that says its marker cannot be shown: a covered one still grabbing
// is raised once its view shows its own paint (no flush is taken before), a
// write's proof in front waits for no marker; either is taken at the first
// flush that paints it, unproven. A word of another marker, or of a proof
// over, changes nothing.
TEST(LastPageProof, APageThatCannotShowItsMarkerIsTakenAtItsFirstPaint) {
    struct Case {
        char state;
        std::uint64_t marker;
        bool awaitsPaint;
        const char* flush;  // of a painted flush of the page shown, after
    } cases[] = {
        {'c', 1, true, "ignore"}, {'g', 1, true, "ignore"},  {'f', 1, false, "take"},   {'c', 2, false, "ignore"},
        {'r', 0, false, "take"},  {'C', 1, false, "ignore"}, {'-', 0, false, "ignore"},
    };
    for (const Case& c : cases) {
        LastPageProof proof = Brought(c.state);
        EXPECT_EQ(proof.Unprovable(c.marker), FrameProof::Step::None) << c.state;
        EXPECT_EQ(proof.AwaitsPaint(), c.awaitsPaint) << c.state;
        EXPECT_STREQ(Name(proof.OnFlush(true, true)), c.flush) << c.state;
        if (!c.awaitsPaint) continue;
        EXPECT_EQ(proof.PaintGrabbed(false), FrameProof::Step::None) << c.state;
        EXPECT_EQ(proof.PaintGrabbed(true), FrameProof::Step::Raise) << c.state;
        EXPECT_STREQ(Name(proof.OnFlush(true, true)), "take") << c.state;
    }
    LastPageProof front = Brought('f');
    front.Unprovable(1);
    EXPECT_EQ(front.Flushed(9 * MS, true, false), FrameProof::Step::Stamp);
    EXPECT_EQ(front.Result(), std::optional<std::int64_t>(9 * MS));
    EXPECT_FALSE(front.Proven());
}

// A covered page proven but not raised (on its way to another document, or
// gone from the owner's pages): no later flush of the page in front is taken
// for it. On its way, a request waits for its proof once there; else the
// request waiting is answered with none.
TEST(LastPageProof, ARaiseRefusedLeavesNoFrameToTake) {
    struct Case {
        char state;
        bool showPending;
        bool answerNone;
        bool validAfter;
        const char* flush;  // a painted flush of the page shown, after
        const char* asked;  // a stamp request of the covered page, after
    } cases[] = {
        {'r', true, false, true, "ignore", "wait"},   {'r', false, true, false, "ignore", "none"},
        {'g', true, false, true, "ignore", "wait"},   {'g', false, false, true, "ignore", "wait"},
        {'C', false, false, true, "ignore", "stamp"}, {'-', false, false, false, "ignore", "none"},
    };
    for (const Case& c : cases) {
        LastPageProof proof = Brought(c.state);
        EXPECT_EQ(proof.RaiseRefused(c.showPending), c.answerNone) << c.state << c.showPending;
        EXPECT_EQ(proof.Valid(), c.validAfter) << c.state << c.showPending;
        EXPECT_STREQ(Name(proof.OnFlush(true, true)), c.flush) << c.state << c.showPending;
        EXPECT_STREQ(Name(proof.StampAsked(true, false, c.showPending)), c.asked) << c.state << c.showPending;
    }
    // Proven again once there, it is raised and taken as usual.
    LastPageProof proof = Brought('r');
    proof.RaiseRefused(true);
    EXPECT_TRUE(proof.ProvesCovered());
    proof.Begin(Where::Covered, 2);
    proof.Grabbed(true);
    EXPECT_EQ(proof.Grabbed(false), FrameProof::Step::Raise);
    EXPECT_EQ(proof.Flushed(7 * MS, true, false), FrameProof::Step::Stamp);
    EXPECT_EQ(proof.Result(), std::optional<std::int64_t>(7 * MS));
}
