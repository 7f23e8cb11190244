#pragma once
// One command line of a command section as a runner runs it, taken apart once
// when the line is read or changed: its number in the table of trial
// commands, its first parameter and its named parameters, each a TrialText
// (so a "#" reference is read once, and only its cell is taken per trial).
#include <string>
#include <utility>
#include <vector>

#include "TrialText.h"

class ScriptKeyBase;

struct TrialCommand {
    static TrialCommand Of(const ScriptKeyBase& line);

    // The value of the named parameter: of the parameters whose first word is
    // name (with case), the first whose value is not empty; an empty text
    // when there is none.
    const TrialText& Named(const char* name) const;

    // The number of the command's name in the table, -1 when it has none.
    int id = -1;
    // Parameter 0; an empty text when the command has no parameter.
    TrialText first;
    // Each parameter name once, with its value as Named gives it.
    std::vector<std::pair<std::string, TrialText>> named;
};
