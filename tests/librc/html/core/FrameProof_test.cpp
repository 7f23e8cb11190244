// Which flush of the window is the first to carry a frame proven, by the
// view's own pixels, to show the page as the runner's commands left it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FrameProof.h"

namespace {

constexpr std::int64_t MS = 1'000'000;

struct Outcome {
    std::optional<std::int64_t> stamp;
    bool unproven = false;
    int raises = 0;
    int markersTakenAway = 0;
    int stamps = 0;
};

// Drives a proof with events, one letter each at the time of its position
// in the sequence (ms, from 0): C a covered proof begins, F a proof of a
// change to the page in front begins, m a grab shows the marker, o a grab
// shows none (an older or a later image), R a page proven while it was
// prepared is raised, p a flush that paints the view
// with its image marked, q a flush that paints the view, its image without
// the marker, x a flush that does not paint the view, u the page says the
// proof's marker cannot be shown, v it says so of an older marker, b a grab
// shows only the view's empty background, w a grab shows the page's own
// paint.
Outcome Drive(const std::string& events) {
    FrameProof proof;
    Outcome out;
    const auto take = [&](FrameProof::Step step) {
        switch (step) {
            case FrameProof::Step::TakeMarkerAway:
                ++out.markersTakenAway;
                break;
            case FrameProof::Step::Raise:
                ++out.raises;
                break;
            case FrameProof::Step::Stamp:
                ++out.stamps;
                out.stamp = proof.Stamp();
                out.unproven = !proof.Proven();
                break;
            case FrameProof::Step::None:
                break;
        }
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::int64_t at = static_cast<std::int64_t>(i) * MS;
        switch (events[i]) {
            case 'C':
                proof.Begin(FrameProof::Where::Covered, 7);
                break;
            case 'F':
                proof.Begin(FrameProof::Where::Front, 7);
                break;
            case 'R':
                proof.BeginRaised();
                break;
            case 'm':
                take(proof.Grabbed(true));
                break;
            case 'o':
                take(proof.Grabbed(false));
                break;
            case 'p':
                take(proof.Flushed(at, true, true));
                break;
            case 'q':
                take(proof.Flushed(at, true, false));
                break;
            case 'x':
                take(proof.Flushed(at, false, false));
                break;
            case 'u':
                take(proof.Unprovable(7));
                break;
            case 'v':
                take(proof.Unprovable(6));
                break;
            case 'b':
                take(proof.PaintGrabbed(false));
                break;
            case 'w':
                take(proof.PaintGrabbed(true));
                break;
            default:
                ADD_FAILURE() << "no event " << events[i];
        }
    }
    return out;
}

}  // namespace

TEST(FrameProof, ACoveredPageIsRaisedOnlyOnceItsMarkerCameAndWentAndStampedAtTheFirstFlushAfter) {
    struct Case {
        const char* events;
        std::optional<std::int64_t> stamp;  // ms
        int raises;
        const char* why;
    };
    const Case cases[] = {
        {"Cmoxq", 4, 1, "the first flush that paints the raised view"},
        {"Coooomoq", 7, 1, "older images before the marker prove nothing"},
        {"Cmmmmoq", 6, 1, "the marker still there: not raised yet"},
        {"Cqqqmoq", 6, 1, "flushes before the raise do not stamp"},
        {"Cmq", std::nullopt, 0, "marker seen but never gone: not raised"},
        {"Cmmq", std::nullopt, 0, "marker seen twice but never gone: not raised"},
        {"Cooooooooooooooooooooooooooooq", std::nullopt, 0, "however long the marker takes, nothing but it raises"},
        // A still page with an autofocused field: the caret blinks 300 ms
        // after the page's frame; the stamp stays on the page's frame.
        {"Cmoqxxxxxxq", 3, 1, "a later repaint does not move the stamp"},
        {"Cmoxxqqq", 5, 1, "only the first paint after the raise"},
        {"Rxq", 2, 0, "a page proven ahead: its first paint once raised"},
        {"Rmoq", 3, 0, "grabs after it was proven change nothing"},
    };
    for (const Case& c : cases) {
        const Outcome out = Drive(c.events);
        EXPECT_EQ(out.stamp, c.stamp ? std::optional<std::int64_t>(*c.stamp * MS) : std::nullopt) << c.why;
        EXPECT_EQ(out.raises, c.raises) << c.why;
        EXPECT_LE(out.stamps, 1) << c.why;
        EXPECT_FALSE(out.unproven) << c.why;
    }
}

// A write to the page in front carries its marker: a flush of the image
// before the write (the grey template painted after the write was asked
// for) gives no origin; the first flush that paints the marked image does.
TEST(FrameProof, AChangeToThePageInFrontIsStampedAtTheFirstFlushOfItsMarker) {
    struct Case {
        const char* events;
        std::optional<std::int64_t> stamp;  // ms
        const char* why;
    };
    const Case cases[] = {
        {"Fqqqp", 4, "the old frame's flushes after the write give no origin"},
        {"Fp", 1, "the marked frame at once"},
        {"Fxxp", 3, "flushes that paint other widgets do not count"},
        {"Fqpqqp", 2, "later repaints do not move the stamp"},
        {"Fmmmq", std::nullopt, "grabs of the view alone prove nothing on screen"},
    };
    for (const Case& c : cases) {
        const Outcome out = Drive(c.events);
        EXPECT_EQ(out.stamp, c.stamp ? std::optional<std::int64_t>(*c.stamp * MS) : std::nullopt) << c.why;
        EXPECT_EQ(out.raises, 0) << c.why;
        EXPECT_FALSE(out.unproven) << c.why;
    }
}

// A page that cannot show its marker is taken as it is: a covered one is
// raised once its view shows the page's own paint, and either is stamped at
// its first paint, unproven. A word of an older marker changes nothing.
TEST(FrameProof, AnUnprovablePageIsTakenAtItsFirstPaintAndABeginReplacesTheProof) {
    Outcome out = Drive("Cuwxq");
    EXPECT_EQ(out.raises, 1);
    EXPECT_EQ(out.stamp, 4 * MS);
    EXPECT_TRUE(out.unproven);
    out = Drive("Cmuwq");
    EXPECT_EQ(out.raises, 1) << "its marker came, then the page hid it";
    EXPECT_TRUE(out.unproven);
    out = Drive("Fuxq");
    EXPECT_EQ(out.raises, 0);
    EXPECT_EQ(out.stamp, 3 * MS);
    EXPECT_TRUE(out.unproven);
    out = Drive("Cvq");
    EXPECT_EQ(out.raises, 0);
    EXPECT_FALSE(out.stamp);
    out = Drive("Cmoqu");
    EXPECT_FALSE(out.unproven) << "a proof done stays done";
    EXPECT_EQ(out.stamp, 3 * MS);
    out = Drive("CmFp");
    EXPECT_EQ(out.stamp, 3 * MS) << "the later proof replaces the earlier";
    EXPECT_EQ(out.markersTakenAway, 1);
    out = Drive("FCmoq");
    EXPECT_EQ(out.stamp, 4 * MS);
    EXPECT_EQ(out.raises, 1);
}

// On a busy machine a page that hides its marker can say so before its
// view holds any frame of it: the view's empty background is never its
// origin, however many flushes pass; the first flush after the view shows
// the page's own paint is.
TEST(FrameProof, ACoveredPageThatHidesItsMarkerIsRaisedOnlyOnceItsOwnPaintIsThere) {
    struct Case {
        const char* events;
        std::optional<std::int64_t> stamp;  // ms
        int raises;
        const char* why;
    };
    const Case cases[] = {
        {"Cuqqqq", std::nullopt, 0, "flushes while the view shows nothing of the page do not stamp"},
        {"Cubbbbbq", std::nullopt, 0, "grabs of the empty background raise nothing"},
        {"Cubbbwxq", 7, 1, "the first flush that paints it once its own paint is there"},
        {"Cuwbq", 4, 1, "a later grab changes nothing once raised"},
        {"Cwmoq", 4, 1, "a grab of its paint before it said anything proves nothing: the marker does"},
        {"Fuwq", 3, 0, "a page in front is not grabbed for its paint"},
    };
    for (const Case& c : cases) {
        const Outcome out = Drive(c.events);
        EXPECT_EQ(out.stamp, c.stamp ? std::optional<std::int64_t>(*c.stamp * MS) : std::nullopt) << c.why;
        EXPECT_EQ(out.raises, c.raises) << c.why;
    }
}

TEST(FrameProof, OwnPaintIsAnyPixelBeyondTheEmptyBackgroundsRounding) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> pixels;
        std::uint32_t background;
        bool own;
    } cases[] = {
        {"nothing grabbed", {}, 0xFFFFFF, false},
        {"all white on white", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0xFFFFFF, false},
        {"a channel rounded by 3", {0xFFFFFF, 0xFCFDFE, 0xFFFFFF}, 0xFFFFFF, false},
        {"bits above the colour are ignored", {0xFF000000u | 0xFFFFFF}, 0xFFFFFF, false},
        {"one pixel of the page's text", {0xFFFFFF, 0xFFFFFF, 0x202020}, 0xFFFFFF, true},
        {"a channel off by 4", {0xFFFFFB}, 0xFFFFFF, true},
        {"the page's colour over all of it", {0x00FF00, 0x00FF00}, 0xFFFFFF, true},
        {"white on a page whose empty background is grey", {0xFFFFFF}, 0x808080, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameProof::ShowsOwnPaint(c.pixels.data(), c.pixels.size(), c.background), c.own) << c.what;
}

TEST(FrameProof, MarkerColoursNameTheirSerialAlone) {
    for (std::uint64_t serial : {1ull, 2ull, 3ull, 255ull, 256ull, 65537ull}) {
        const auto [a, b] = FrameProof::MarkerColours(serial);
        EXPECT_TRUE(FrameProof::ShowsMarker(a, b, serial));
        EXPECT_FALSE(FrameProof::ShowsMarker(a, b, serial + 1)) << serial;
        EXPECT_FALSE(FrameProof::ShowsMarker(a, a, serial));
        // A channel rounded by one or two steps still reads.
        EXPECT_TRUE(FrameProof::ShowsMarker(a + 0x010102u, b - 0x020101u, serial));
        EXPECT_FALSE(FrameProof::ShowsMarker(a + 0x000010u, b, serial));
    }
    // A marker is never read as one of the serials near it, as a stale
    // marker still painted would be.
    for (std::uint64_t serial = 1; serial < 1'000'000; ++serial) {
        const auto [a, b] = FrameProof::MarkerColours(serial);
        for (std::uint64_t k = 1; k <= 16; ++k)
            ASSERT_FALSE(FrameProof::ShowsMarker(a, b, serial + k)) << serial << "+" << k;
    }
    // Pages of one colour or black and white never show a marker.
    for (std::uint32_t page : {0x000000u, 0xFFFFFFu, 0x808080u, 0xFF0000u, 0x0000FFu})
        for (std::uint64_t serial = 1; serial < 2000; ++serial)
            ASSERT_FALSE(FrameProof::ShowsMarker(page, page, serial));
}
