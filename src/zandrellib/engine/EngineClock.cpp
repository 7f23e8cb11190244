#include "EngineClock.h"

#include <ctime>

namespace {

class SystemClock : public EngineClock {
public:
    ENGINE_TIME LocalNow() override {
        std::time_t now = std::time(nullptr);
        std::tm local {};
        ::localtime_r(&now, &local);
        ENGINE_TIME t;
        t.year = local.tm_year + 1900;
        t.month = local.tm_mon + 1;
        t.day = local.tm_mday;
        t.hour = local.tm_hour;
        t.minute = local.tm_min;
        t.second = local.tm_sec;
        t.weekday = local.tm_wday;
        return t;
    }
    std::int64_t SecondsNow() override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

}  // namespace

EngineClock::~EngineClock() = default;

EngineClock& EngineClock::System() {
    static SystemClock clock;
    return clock;
}
