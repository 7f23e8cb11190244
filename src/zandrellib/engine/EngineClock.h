#pragma once
// The wall clock as the engine sees it: the local time written into the log
// header and the response lines. A test gives the engine a clock that stands
// still.
#include <string>

struct ENGINE_TIME {
    int year = 0;     // e.g. 2021
    int month = 0;    // 1 to 12
    int day = 0;      // 1 to 31
    int hour = 0;     // 0 to 23
    int minute = 0;   // 0 to 59
    int second = 0;   // 0 to 60
    int weekday = 0;  // 0 is Sunday
};

// The long English form the log shows a run's start in:
// "Monday, March 1, 2021, 09:05:07".
std::string LongDateText(const ENGINE_TIME& t);

class EngineClock {
public:
    virtual ~EngineClock();
    // The local date and time now.
    virtual ENGINE_TIME LocalNow() = 0;

    // The system's clock.
    static EngineClock& System();
};
