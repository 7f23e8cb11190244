/*
 * Supplies the system wall clock behind EngineClock and the long date text of the log. SystemClock
 * turns local time from localtime_r into an ENGINE_TIME, and System() hands every caller the same
 * static instance. LongDateText formats any ENGINE_TIME, real or set by a test.
 */
#include "EngineClock.h"

#include <ctime>

#include "Numbers.h"

namespace {

class SystemClock : public EngineClock {
public:
    ENGINE_TIME LocalNow() override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        ENGINE_TIME t;
        // struct tm counts years from 1900 and months from 0, so tm_year 121 and tm_mon 2 become
        // 2021 and 3.
        t.year = local.tm_year + 1900;
        t.month = local.tm_mon + 1;
        t.day = local.tm_mday;
        t.hour = local.tm_hour;
        t.minute = local.tm_min;
        t.second = local.tm_sec;
        t.weekday = local.tm_wday;
        return t;
    }
};

}  // namespace

std::string LongDateText(const ENGINE_TIME& t) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // A weekday or month out of range prints an empty name instead of reading past the tables.
    const char* day = (t.weekday >= 0 && t.weekday < 7) ? kDays[t.weekday] : "";
    const char* month = (t.month >= 1 && t.month <= 12) ? kMonths[t.month - 1] : "";
    return platform::FormatC("%s, %s %d, %d, %02d:%02d:%02d", day, month, t.day, t.year, t.hour, t.minute, t.second);
}

EngineClock::~EngineClock() = default;

EngineClock& EngineClock::System() {
    static SystemClock clock;
    return clock;
}
