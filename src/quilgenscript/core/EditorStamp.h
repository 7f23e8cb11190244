#pragma once
// What every save of the editor writes into a script's INFORMATION: the date
// of the editor's start and the editor's product version. Taken once when the
// editor starts; tests give their own.
#include <string>

struct EditorStamp {
    std::string date;     // "%02d/%02d/%d": day, month, year
    std::string version;  // product version, four parts; "" without a version block

    // Today's local date and the version block of the program file
    // "QuilGenScript" beside the running program.
    static EditorStamp Current();
    static std::string FormatDate(int day, int month, int year);
};
