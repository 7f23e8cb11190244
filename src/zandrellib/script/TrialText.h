#pragma once
// A text of a trial command as written, taken apart once: a text that holds
// "#" is a reference to one column of the trial data (#3, #WORD, WORD#), and
// its column number or name is read here once; each trial then takes its
// row's cell (ScriptSectionTrialData::ResolveFieldRef).
#include <string>

struct TrialText {
    // A text as written, with its reference taken apart when it is one.
    static TrialText Of(const std::string& text);

    std::string text;
    // The text holds a "#".
    bool reference = false;
    // The number at the start of the reference (its "#" removed) less one:
    // the column it names from 0, or -1 when it names a column by name.
    long long column = -1;
    // The reference without its "#", upper case: compared with the FIELDS
    // names when it names no column by number.
    std::string name;
};
