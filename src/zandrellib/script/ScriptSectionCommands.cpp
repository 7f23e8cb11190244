#include "ScriptSectionCommands.h"

#include <cstdio>

#include "AsciiCase.h"

#include "IniFile.h"

ScriptSectionCommands::ScriptSectionCommands() = default;

ScriptSectionCommands::ScriptSectionCommands(const ScriptSectionCommands& other)
    : ScriptSectionBase(), m_commands(other.m_commands), m_sourceKeys(other.m_sourceKeys) {}

ScriptSectionCommands& ScriptSectionCommands::operator=(const ScriptSectionCommands& other) {
    if (this != &other) {
        m_commands = other.m_commands;
        m_sourceKeys = other.m_sourceKeys;
    }
    return *this;
}

void ScriptSectionCommands::Reset() {
    ScriptSectionBase::Reset();
    m_commands.clear();
    m_sourceKeys.clear();
}

int ScriptSectionCommands::Read(const char* file) {
    Reset();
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
        const std::string head = command.GetHead();
        if (LookupCommandId(head.c_str()) < 0) {
            Log("!! %s : %s [%s] %s %s=%s !!", Text("IDS_SYNTAX_ERROR").c_str(), Text("IDS_SECTION").c_str(), section,
                Text("IDS_KEY").c_str(), keyName.c_str(), head.c_str());
            ok = false;
        }
        m_commands.push_back(command);
        m_sourceKeys.push_back(keyName);
    }
    if (ok) Log("[%s] : %s", section, Text("IDS_CORRECT").c_str());
    return ok ? 1 : 0;
}

bool ScriptSectionCommands::Write(const char* file) {
    if (!ScriptSectionBase::Write(file)) return false;
    bool ok = true;
    for (int i = 0; i < GetCommandCount(); ++i) {
        char keyName[32];
        std::snprintf(keyName, sizeof keyName, "%s%d", "X", (i + 1) * 10);
        ok = m_commands[static_cast<std::size_t>(i)].Write(file, m_name.c_str(), keyName, 0) && ok;
    }
    return ok;
}

bool ScriptSectionCommands::GetCommand(ScriptKeyBase& out, int i) const {
    if (!Valid(i)) {
        out.Clear();
        return false;
    }
    out = m_commands[static_cast<std::size_t>(i)];
    return true;
}

int ScriptSectionCommands::GetCommandId(int i) const {
    if (!Valid(i)) return -1;
    return LookupCommandId(m_commands[static_cast<std::size_t>(i)].GetHead().c_str());
}

int ScriptSectionCommands::GetCommandParamCount(int i) const {
    if (!Valid(i)) return -1;
    return m_commands[static_cast<std::size_t>(i)].GetParamCount();
}

bool ScriptSectionCommands::GetCommandFirstParam(std::string& out, int i) const { return GetCommandParam(out, i, 0); }

bool ScriptSectionCommands::GetCommandParam(std::string& out, int i, int j) const {
    out.clear();
    if (!Valid(i)) return false;
    out = m_commands[static_cast<std::size_t>(i)].GetParam(j);
    return true;
}

bool ScriptSectionCommands::GetCommandParamByName(std::string& out, const char* name, int i) const {
    out.clear();
    if (!Valid(i) || !name) return false;
    const ScriptKeyBase& command = m_commands[static_cast<std::size_t>(i)];
    for (int j = 0; j < command.GetParamCount(); ++j) {
        if (command.GetParamName(j) != name) continue;
        out = command.GetParamValue(j);
        if (!out.empty()) break;
    }
    return true;
}

std::string ScriptSectionCommands::GetCommandText(int i) const {
    if (!Valid(i)) return "";
    return ScriptKeyBase::Trim(m_commands[static_cast<std::size_t>(i)].ComposeValue());
}

std::string ScriptSectionCommands::GetCommandSourceKey(int i) const {
    if (!Valid(i) || static_cast<std::size_t>(i) >= m_sourceKeys.size()) return "";
    return m_sourceKeys[static_cast<std::size_t>(i)];
}

ScriptKeyBase ScriptSectionCommands::MakeCommand(const char* text) {
    ScriptKeyBase command;
    command.SetHead(text);
    return command;
}

bool ScriptSectionCommands::AddCommand(const char* text) {
    if (!text) return false;
    m_commands.push_back(MakeCommand(text));
    m_sourceKeys.emplace_back();
    return true;
}

bool ScriptSectionCommands::AddCommandById(int id) {
    std::string name = ExpeCommands::GetCommandName(id);
    return AddCommand(name.c_str());
}

bool ScriptSectionCommands::SetCommand(int i, const char* text) {
    if (!text || i < 0) return false;
    if (i >= GetCommandCount()) {
        m_commands.resize(static_cast<std::size_t>(i) + 1);
        m_sourceKeys.resize(static_cast<std::size_t>(i) + 1);
    }
    m_commands[static_cast<std::size_t>(i)] = MakeCommand(text);
    return true;
}

bool ScriptSectionCommands::InsertCommand(int i, const char* text) {
    if (!text || i < 0) return false;
    if (i > GetCommandCount()) {
        m_commands.resize(static_cast<std::size_t>(i));
        m_sourceKeys.resize(static_cast<std::size_t>(i));
    }
    m_commands.insert(m_commands.begin() + i, MakeCommand(text));
    m_sourceKeys.insert(m_sourceKeys.begin() + i, std::string());
    return true;
}

bool ScriptSectionCommands::RemoveCommand(int i) {
    if (!Valid(i)) return false;
    m_commands.erase(m_commands.begin() + i);
    m_sourceKeys.erase(m_sourceKeys.begin() + i);
    return true;
}

bool ScriptSectionCommands::SetCommandParam(int i, int j, const char* text) {
    if (!Valid(i) || j < 0) return false;
    m_commands[static_cast<std::size_t>(i)].SetParam(j, text);
    return true;
}
