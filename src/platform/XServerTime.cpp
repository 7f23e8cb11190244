#include "XServerTime.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::int64_t MS = 1'000'000;
}

std::int64_t ActInstant::EarliestNs() const {
    if (!fromStamp) return ns;
    // The server's milliseconds begin at whole milliseconds of the monotonic
    // clock (it cuts its reading of that clock to them). Rounded down, also
    // for a stamp from the clock's first seconds, mapped before its zero.
    const std::int64_t ms = ns / MS - (ns % MS < 0 ? 1 : 0);
    return ms * MS;
}

ActInstant XServerTime::ActTime(std::uint64_t serverMs, std::int64_t deliveredNs) {
    if (deliveredNs < 0) return {deliveredNs, false};
    const std::int64_t deliveredMs = deliveredNs / MS;
    // Both cut to 32 bits, as the server's clock wraps.
    const auto lagMs =
        static_cast<std::uint32_t>(static_cast<std::uint32_t>(deliveredMs) - static_cast<std::uint32_t>(serverMs));
    if (lagMs > MAX_LAG_MS) return {deliveredNs, false};
    return {std::min((deliveredMs - lagMs) * MS + MS / 2, deliveredNs), true};
}

}  // namespace platform
