/*
 * Keeps BREAK_INFO as two parallel lists, trial counts and command section names, taken from the
 * base's parameters of the form "count section". ReadKey reads and then parses. ComposeParams
 * rebuilds the parameters from the lists, and copying goes through it, so the lists decide what a
 * copy holds.
 */
#include "ScriptKeyBreak.h"

#include "Numbers.h"

ScriptKeyBreak::ScriptKeyBreak() = default;

ScriptKeyBreak::ScriptKeyBreak(const ScriptKeyBreak& other)
    : ScriptKeyBase(other), m_trials(other.m_trials), m_sections(other.m_sections) {
    ComposeParams();
}

ScriptKeyBreak& ScriptKeyBreak::operator=(const ScriptKeyBreak& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    m_trials = other.m_trials;
    m_sections = other.m_sections;
    ComposeParams();
    return *this;
}

ScriptKeyBreak::~ScriptKeyBreak() = default;

int ScriptKeyBreak::ReadKey(const char* file, const char* section, int level) {
    if (Read(file, section, "BREAK_INFO", level, 1) == 0) return 0;
    if (GetParamCount() == 0) {
        Log("!! %s : %s (0) !!", "BREAK_INFO", Text("IDS_INCORRECT_NUM_PARAM").c_str());
        return -1;
    }
    if (!ParseParams()) {
        Log("!! %s : %s !!", "BREAK_INFO", Text("IDS_WRONG_PARAM").c_str());
        return -1;
    }
    return 1;
}

int ScriptKeyBreak::GetBreakTrial(int i) const {
    if (i < 0 || i >= GetBreakCount()) return -1;
    return m_trials[static_cast<std::size_t>(i)];
}

std::string ScriptKeyBreak::GetBreakSection(int i) const {
    if (i < 0 || i >= GetBreakCount()) return "";
    return m_sections[static_cast<std::size_t>(i)];
}

void ScriptKeyBreak::Clear() {
    ScriptKeyBase::Clear();
    m_trials.clear();
    m_sections.clear();
}

// Each parameter is checked on its own: a bad one is logged and skipped, and the rest are kept.
// Example: <20 PAUSE_A><0 X><40> keeps only 20 PAUSE_A and returns false.
bool ScriptKeyBreak::ParseParams() {
    m_trials.clear();
    m_sections.clear();
    if (GetValue().empty()) {
        Log("!! %s '%s' !!", Text("IDS_EMPTY_PARAM").c_str(), "BREAK_INFO");
        return false;
    }
    bool ok = true;
    for (int i = 0; i < GetParamCount(); ++i) {
        const std::string count = GetParamName(i);
        const std::string section = GetParamValue(i);
        const int trials = platform::AtoI(count.c_str());
        if (trials <= 0) {
            Log("!! %s '%s=...< ? %s ?>...' !!", Text("IDS_WRONG_PARAM").c_str(), "BREAK_INFO", count.c_str());
            ok = false;
            continue;
        }
        if (section.empty()) {
            Log("!! %s '%s=...<%s ?commands?>...' !!", Text("IDS_WRONG_PARAM").c_str(), "BREAK_INFO", count.c_str());
            ok = false;
            continue;
        }
        m_trials.push_back(trials);
        m_sections.push_back(section);
    }
    return ok;
}

bool ScriptKeyBreak::ComposeParams() {
    // This is the base Clear, not this class's, so the lists being composed are not emptied; the
    // head is dropped. Example: 20 and PAUSE_A give "<20 PAUSE_A>".
    ScriptKeyBase::Clear();
    for (std::size_t i = 0; i < m_trials.size(); ++i)
        AddParam((platform::FormatInt(m_trials[i]) + " " + m_sections[i]).c_str());
    return true;
}
