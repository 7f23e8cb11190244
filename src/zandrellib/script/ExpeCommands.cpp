/*
 * Holds the fixed table of trial commands, matched by number (not by slot order, since 17 stands
 * before 16) or by name, with the slots past the last entry zero-filled: id 0, empty name. It also
 * parses the option list in braces before a command name into trimmed "NAME=value" items. The item
 * list is the only state: every getter given a command text parses it again into that list, and
 * one given null reads the last parse. This is why GetParamValueByName can walk the items by index
 * without parsing them again.
 */
#include "ExpeCommands.h"

#include "Numbers.h"
#include "ScriptKeyBase.h"

// clang-format off
const EXPE_COMMAND ExpeCommandTable[MAX_EXPE_COMMANDS] = {
    {1, "REM", "IDS_LISTCOMMENTROW", 1,
     {{EXPE_PARAM_VALUE, "IDS_TXTCOMMENT", "", "", ""}}},
    {2, "BEGIN", "", 0, {}},
    {3, "END", "", 0, {}},
    {4, "DISPLAY_TEXT", "IDS_LISTDISPLAYTEXT", 1,
     {{EXPE_PARAM_FILE, "IDS_DISPLAYTEXT", "IDS_OPENFILE_TEXT", "txt", ""}}},
    {5, "DISPLAY_FILEBMP", "IDS_LISTDISPLAYIMAGE", 1,
     {{EXPE_PARAM_FILE, "IDS_DISPLAYIMAGE", "IDS_OPENFILE_IMAGE", "bmp", ""}}},
    {6, "CLEAR_SCREEN", "IDS_LISTINITSCREEN", 1,
     {{EXPE_PARAM_COLOR, "IDS_LISTCOLORSCREEN", "", "", ""}}},
    {7, "PLAY_SOUND", "IDS_LISTPLAYSOUND", 5,
     {{EXPE_PARAM_FILE, "IDS_PLAYSOUNDNAMEFILE", "IDS_OPENFILE_SOUND", "wav", ""},
      {EXPE_PARAM_VALUE, "IDS_PLAYSOUNDVOLUME", "", " ", "VOLUME"},
      {EXPE_PARAM_VALUE, "IDS_PLAYSOUNDBEGINGATING", "", "", "TIME_BEGIN"},
      {EXPE_PARAM_VALUE, "IDS_PLAYSOUNDENDGATING", "", "", "TIME_END"},
      {EXPE_PARAM_VALUE, "IDS_PLAYSOUNDPLAYDURATION", "", "", "DURATION"}}},
    {8, "WAIT", "IDS_LISTDELAYWAIT", 1,
     {{EXPE_PARAM_VALUE, "IDS_DELAY", "", "", ""}}},
    {9, "GET_INPUT", "IDS_LISTDELAYRESPONSE", 1,
     {{EXPE_PARAM_VALUE, "IDS_DELAY", "", "", "DELAY"}}},
    {10, "START_CHRONO", "", 0, {}},
    {11, "INSTRUCTIONS_READ", "", 0, {}},
    {12, "SHOW_TEMPLATE", "", 0, {}},
    {13, "SHOW_MARK", "", 0, {}},
    {14, "REPLACE_STRING", "", 0, {}},
    {15, "SHOW_NEXT_TRIAL_MARK", "", 0, {}},
    {17, "NEXT_TRIAL", "", 0, {}},
    {16, "NEXT_TRIAL_AUTO", "", 0, {}},
    {18, "POST_RESPONSES", "", 0, {}},
    {19, "GET_RESPONSES", "", 0, {}},
    {20, "RESET_SCORE", "", 0, {}},
    {21, "FINISHED", "", 0, {}},
};
// clang-format on

namespace {

int LeadingInt(const std::string& text) { return platform::AtoI(text.c_str()); }

}  // namespace

void ExpeCommands::ParseIfGiven(const char* command) {
    if (command) ParseParams(command);
}

int ExpeCommands::ParseParams(const char* command) {
    m_items.clear();
    // A null text parses as empty, so it leaves no items.
    const std::string text = command ? command : "";
    std::size_t open = text.find('{');
    std::size_t close = text.find('}');
    // Only the first "{" and the first "}" count; without both, or with the "}" first, the list
    // stays empty and 0 is returned.
    if (open == std::string::npos || close == std::string::npos || close < open) return 0;
    // A leading comma makes every item follow a comma, so one loop splits them all: "{ID=3,
    // RETRIGGERABLE=1}PLAY_SOUND" gives ",ID=3, RETRIGGERABLE=1", then the pieces "ID=3" and "
    // RETRIGGERABLE=1", each passed through Trim.
    std::string inner(1, ',');
    inner.append(text, open + 1, close - open - 1);
    std::size_t comma = 0;
    // Empty braces still give one item, the empty string, so "{}" counts 1.
    while (comma != std::string::npos) {
        std::size_t next = inner.find(',', comma + 1);
        std::string piece =
            next == std::string::npos ? inner.substr(comma + 1) : inner.substr(comma + 1, next - comma - 1);
        m_items.push_back(Trim(piece.c_str()));
        comma = next;
    }
    return static_cast<int>(m_items.size());
}

int ExpeCommands::GetParamCount(const char* command) {
    ParseIfGiven(command);
    return static_cast<int>(m_items.size());
}

std::string ExpeCommands::GetParam(int i, const char* command) {
    ParseIfGiven(command);
    if (i < 0 || i >= static_cast<int>(m_items.size())) return "";
    return m_items[static_cast<std::size_t>(i)];
}

std::string ExpeCommands::GetParamName(int i, const char* command) {
    std::string item = GetParam(i, command);
    std::size_t eq = item.find('=');
    return eq == std::string::npos ? item : item.substr(0, eq);
}

std::string ExpeCommands::GetParamValue(int i, const char* command) {
    std::string item = GetParam(i, command);
    std::size_t eq = item.find('=');
    return eq == std::string::npos ? std::string() : item.substr(eq + 1);
}

std::string ExpeCommands::GetParamValueByName(const char* name, const char* command) {
    ParseIfGiven(command);
    if (!name) return "";
    // GetParamName(i) with no text reads the items just parsed; names compare exactly, and the
    // first match wins.
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (GetParamName(i) == name) return GetParamValue(i);
    return "";
}

// An ID key with an empty value counts as no ID.
bool ExpeCommands::HasId(const char* command) { return !GetParamValueByName("ID", command).empty(); }

int ExpeCommands::GetId(const char* command) { return LeadingInt(GetParamValueByName("ID", command)); }

int ExpeCommands::GetRetriggerable(const char* command) {
    return LeadingInt(GetParamValueByName("RETRIGGERABLE", command));
}

int ExpeCommands::GetCommandId(const char* text) {
    std::string name = text ? text : "";
    std::size_t close = name.find('}');
    // Everything up to the first "}" is dropped, so "{ID=3}PLAY_SOUND" finds 7; the rest is
    // compared untrimmed.
    if (close != std::string::npos) name = name.substr(close + 1);
    // The empty slots of the table name no command: a line without a
    // command name is no command either.
    for (const EXPE_COMMAND& c : ExpeCommandTable)
        if (c.id != 0 && name == c.name) return c.id;
    return -1;
}

std::string ExpeCommands::GetCommandName(int id) {
    // An id of 0 matches the first empty slot and yields its empty name, the same "" an unknown id
    // gets.
    for (const EXPE_COMMAND& c : ExpeCommandTable)
        if (c.id == id) return c.name;
    return "";
}

const EXPE_COMMAND* ExpeCommands::FindCommand(int id) {
    // Without this check, id 0 would return the first empty slot.
    if (id == 0) return nullptr;
    for (const EXPE_COMMAND& c : ExpeCommandTable)
        if (c.id == id) return &c;
    return nullptr;
}

std::string ExpeCommands::Trim(const char* text) { return ScriptKeyBase::Trim(text); }
