#pragma once
// A command taken apart once: its head and parameters, its number in the
// command table, and its text as given, which messages quote. A line of a
// command section is the section's own, read with the script; a command from
// a page is parsed when it comes.
#include <string>

#include "ScriptKeyBase.h"

struct MorvathCommand {
    static MorvathCommand Of(const std::string& text);
    std::string text;
    ScriptKeyBase key;
    int id = -1;
};
