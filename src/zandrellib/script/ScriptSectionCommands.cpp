/*
 * Holds the event section's commands as a list of lines, each the key as read, the key name it
 * came from and its parsed command, with the parse rebuilt on every change. Read takes every key
 * except TITLE and REM in file order and fails the section on an unparsable command or a key name
 * holding a blank; Write renames them X10, X20, ... by list position. Lines the editing methods
 * create carry no source key, which the partial-section merge uses to tell added commands from
 * read ones.
 */
#include "ScriptSectionCommands.h"

#include <cstdio>
#include <utility>

#include "AsciiCase.h"

#include "IniFile.h"

ScriptSectionCommands::Line::Line(const ScriptKeyBase& line, std::string sourceKey)
    : key(line), source(std::move(sourceKey)), parsed(TrialCommand::Of(line)) {}

void ScriptSectionCommands::Line::Take(const ScriptKeyBase& line) {
    key = line;
    parsed = TrialCommand::Of(key);
}

ScriptSectionCommands::ScriptSectionCommands() = default;

// Only the commands are copied: the copy's name, TITLE, REM and key names start empty, and
// assignment leaves the target's own.
ScriptSectionCommands::ScriptSectionCommands(const ScriptSectionCommands& other)
    : ScriptSectionBase(), m_commands(other.m_commands) {}

ScriptSectionCommands& ScriptSectionCommands::operator=(const ScriptSectionCommands& other) {
    if (this != &other) m_commands = other.m_commands;
    return *this;
}

void ScriptSectionCommands::Reset() {
    ScriptSectionBase::Reset();
    m_commands.clear();
}

int ScriptSectionCommands::Read(const char* file) {
    Reset();
    // Only an absent section fails here; the base's count of TITLE and REM is otherwise ignored.
    if (ScriptSectionBase::Read(file) < 0) return 0;
    const char* section = m_name.c_str();
    bool ok = true;
    // A key name with a blank ("X 10") reaches the loop below as pieces that
    // name no key: its command would be lost without a word. It is reported
    // as written, with its value, and fails the section.
    for (const std::string& raw : platform::IniFile::GetKeyNames(file, section)) {
        if (raw.find(' ') == std::string::npos) continue;
        std::string value;
        platform::IniFile::ReadString(file, section, raw.c_str(), value);
        Log("!! %s : %s [%s] %s %s=%s !!", Text("IDS_SYNTAX_ERROR").c_str(), Text("IDS_SECTION").c_str(), section,
            Text("IDS_KEY").c_str(), raw.c_str(), value.c_str());
        ok = false;
    }
    for (const std::string& keyName : m_keyNames) {
        // The section read took these as the title and the remark (found
        // without regard to case); the section's own write puts them back, so
        // taking them for commands would make a saved file unreadable.
        if (platform::EqualsNoCase(keyName, "TITLE") || platform::EqualsNoCase(keyName, "REM")) continue;
        ScriptKeyBase command;
        if (!command.Read(file, section, keyName.c_str())) continue;
        m_commands.emplace_back(command, keyName);
        // An id below 0 marks a command that did not parse; it stays in the list, so a later Write
        // puts it back, but the section fails.
        if (m_commands.back().parsed.id < 0) {
            Log("!! %s : %s [%s] %s %s=%s !!", Text("IDS_SYNTAX_ERROR").c_str(), Text("IDS_SECTION").c_str(), section,
                Text("IDS_KEY").c_str(), keyName.c_str(), command.GetHead().c_str());
            ok = false;
        }
    }
    if (ok) Log("[%s] : %s", section, Text("IDS_CORRECT").c_str());
    return ok ? 1 : 0;
}

bool ScriptSectionCommands::Write(const char* file) {
    if (!ScriptSectionBase::Write(file)) return false;
    bool ok = true;
    for (int i = 0; i < GetCommandCount(); ++i) {
        char keyName[32];
        // Names come from list position, not from the names read: the third command is always
        // written as X30.
        std::snprintf(keyName, sizeof keyName, "%s%d", "X", (i + 1) * 10);
        // The command write is called before the && so every command is written even after one
        // fails.
        ok = m_commands[static_cast<std::size_t>(i)].key.Write(file, m_name.c_str(), keyName, 0) && ok;
    }
    return ok;
}

bool ScriptSectionCommands::GetCommand(ScriptKeyBase& out, int i) const {
    if (!Valid(i)) {
        out.Clear();
        return false;
    }
    out = m_commands[static_cast<std::size_t>(i)].key;
    return true;
}

int ScriptSectionCommands::GetCommandId(int i) const {
    if (!Valid(i)) return -1;
    return m_commands[static_cast<std::size_t>(i)].parsed.id;
}

int ScriptSectionCommands::GetCommandParamCount(int i) const {
    if (!Valid(i)) return -1;
    return m_commands[static_cast<std::size_t>(i)].key.GetParamCount();
}

bool ScriptSectionCommands::GetCommandFirstParam(std::string& out, int i) const { return GetCommandParam(out, i, 0); }

bool ScriptSectionCommands::GetCommandParam(std::string& out, int i, int j) const {
    out.clear();
    if (!Valid(i)) return false;
    out = m_commands[static_cast<std::size_t>(i)].key.GetParam(j);
    return true;
}

bool ScriptSectionCommands::GetCommandParamByName(std::string& out, const char* name, int i) const {
    out.clear();
    if (!Valid(i) || !name) return false;
    out = m_commands[static_cast<std::size_t>(i)].parsed.Named(name).text;
    return true;
}

std::string ScriptSectionCommands::GetCommandText(int i) const {
    if (!Valid(i)) return "";
    // The value is composed again and trimmed; this is the text the partial-section merge compares
    // with the one recorded at load.
    return ScriptKeyBase::Trim(m_commands[static_cast<std::size_t>(i)].key.ComposeValue());
}

std::string ScriptSectionCommands::GetCommandSourceKey(int i) const {
    if (!Valid(i)) return "";
    return m_commands[static_cast<std::size_t>(i)].source;
}

const TrialCommand& ScriptSectionCommands::GetTrialCommand(int i) const {
    // An out-of-range index gets a shared default-constructed command, so a reference can always
    // be returned.
    static const TrialCommand none;
    if (!Valid(i)) return none;
    return m_commands[static_cast<std::size_t>(i)].parsed;
}

ScriptKeyBase ScriptSectionCommands::MakeCommand(const char* text) {
    ScriptKeyBase command;
    command.SetHead(text);
    return command;
}

bool ScriptSectionCommands::AddCommand(const char* text) {
    if (!text) return false;
    m_commands.emplace_back(MakeCommand(text));
    return true;
}

bool ScriptSectionCommands::AddCommandById(int id) {
    std::string name = ExpeCommands::GetCommandName(id);
    return AddCommand(name.c_str());
}

bool ScriptSectionCommands::SetCommand(int i, const char* text) {
    if (!text || i < 0) return false;
    if (i >= GetCommandCount()) m_commands.resize(static_cast<std::size_t>(i) + 1);
    // An edit in place keeps the key the command came from.
    m_commands[static_cast<std::size_t>(i)].Take(MakeCommand(text));
    return true;
}

bool ScriptSectionCommands::InsertCommand(int i, const char* text) {
    if (!text || i < 0) return false;
    // Inserting past the end pads with default lines up to i, so the new line always lands at
    // index i.
    if (i > GetCommandCount()) m_commands.resize(static_cast<std::size_t>(i));
    m_commands.insert(m_commands.begin() + i, Line(MakeCommand(text)));
    return true;
}

bool ScriptSectionCommands::RemoveCommand(int i) {
    if (!Valid(i)) return false;
    m_commands.erase(m_commands.begin() + i);
    return true;
}

bool ScriptSectionCommands::SetCommandParam(int i, int j, const char* text) {
    if (!Valid(i) || j < 0) return false;
    Line& line = m_commands[static_cast<std::size_t>(i)];
    line.key.SetParam(j, text);
    // The parse is rebuilt so the id and named parameters match the changed key.
    line.parsed = TrialCommand::Of(line.key);
    return true;
}
