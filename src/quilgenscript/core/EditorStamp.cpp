/*
 * Builds the editor's stamp: the local date as text and the four-part product version of the
 * editor's program file.
 */
#include "EditorStamp.h"

#include <cstdio>
#include <ctime>

#include "Folders.h"
#include "SystemAppVersion.h"

std::string EditorStamp::FormatDate(int day, int month, int year) {
    char text[32];
    // Day and month are padded to two digits (day 5 prints "05"); the year is printed in full.
    std::snprintf(text, sizeof text, "%02d/%02d/%d", day, month, year);
    return text;
}

EditorStamp EditorStamp::Current() {
    EditorStamp stamp;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and the +1900.
    stamp.date = FormatDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    SystemAppVersion version((platform::ProgramFolder() + "QuilGenScript").c_str());
    // Without a valid version block the version stays empty.
    if (version.IsValid()) stamp.version = version.GetProductVersion(4);
    return stamp;
}
