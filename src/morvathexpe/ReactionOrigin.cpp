#include "ReactionOrigin.h"

ReactionOrigin::Decision ReactionOrigin::Decide(const Facts& facts) {
    if (facts.armed) return {Kind::Click, facts.startNs};
    if (facts.frameNs) {
        // An act in the frame's own millisecond is not before it: the two
        // clocks are one, and tell no more.
        if (*facts.frameNs <= facts.actNs)
            return {facts.shownBefore   ? Kind::CommandShown
                    : facts.frameProven ? Kind::Frame
                                        : Kind::FrameUnproven,
                    *facts.frameNs};
        return {Kind::BeforeFrame, std::nullopt};
    }
    if (facts.notShownAtAct) return {Kind::BeforeFrame, std::nullopt};
    return {Kind::Command, facts.startNs};
}
