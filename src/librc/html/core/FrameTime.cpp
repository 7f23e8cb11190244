#include "FrameTime.h"

platform::ActInstant FrameTime::Of(std::optional<std::uint64_t> serverMs, std::int64_t answeredNs) {
    if (!serverMs) return {answeredNs, false};
    // The reading and an act's stamp come from one clock, and are mapped
    // alike: within their millisecond, never after the answer.
    return platform::XServerTime::ActTime(*serverMs, answeredNs);
}
