/*
 * Holds RSTATUS_MARK_FORMAT as four mark texts, each defaulting to its own name. ParseParams
 * resets the marks, then replaces those the key names, matching names after lowering their case.
 * ComposeParams puts back only the marks that differ from their defaults.
 */
#include "ScriptKeyResponseStatus.h"

namespace {

// Only ASCII A to Z are lowered; every other byte passes unchanged.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

ScriptKeyResponseStatus::ScriptKeyResponseStatus() = default;

ScriptKeyResponseStatus::ScriptKeyResponseStatus(const ScriptKeyResponseStatus& other)
    : ScriptKeyBase(other), m_err(other.m_err), m_ok(other.m_ok), m_xxx(other.m_xxx), m_na(other.m_na) {
    // The base parameters are rebuilt from the copied marks.
    ComposeParams();
}

ScriptKeyResponseStatus& ScriptKeyResponseStatus::operator=(const ScriptKeyResponseStatus& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    m_err = other.m_err;
    m_ok = other.m_ok;
    m_xxx = other.m_xxx;
    m_na = other.m_na;
    ComposeParams();
    return *this;
}

ScriptKeyResponseStatus::~ScriptKeyResponseStatus() = default;

int ScriptKeyResponseStatus::ReadKey(const char* file, const char* section, int level) {
    const std::string name = GetKeyName();
    if (Read(file, section, name.c_str(), level, 1) == 0) return 0;
    // This heading is logged before any check, so it appears even for a rejected key.
    Log("%s :", Text("IDS_RESPONSE_STATUS_FORMAT").c_str());
    if (GetParamCount() == 0) {
        Log("!! %s : %s (0) !!", name.c_str(), Text("IDS_INCORRECT_NUM_PARAM").c_str());
        return -1;
    }
    if (!ParseParams()) {
        Log("!! %s : %s !!", name.c_str(), Text("IDS_WRONG_PARAM").c_str());
        return -1;
    }
    return 1;
}

bool ScriptKeyResponseStatus::WriteKey(const char* file, const char* section) {
    return Write(file, section, GetKeyName().c_str(), 0);
}

void ScriptKeyResponseStatus::Clear() {
    ScriptKeyBase::Clear();
    m_err = "err";
    m_ok = "ok";
    m_xxx = "xxx";
    m_na = "na";
}

bool ScriptKeyResponseStatus::ParseParams() {
    // The defaults come first, so a mark missing from the key falls back to its name rather than
    // to text read earlier.
    m_err = "err";
    m_ok = "ok";
    m_xxx = "xxx";
    m_na = "na";
    const std::string name = GetKeyName();
    if (GetValue().empty()) {
        Log("!! %s '%s' !!", Text("IDS_EMPTY_PARAM").c_str(), name.c_str());
        return false;
    }
    bool ok = true;
    for (int i = 0; i < GetParamCount(); ++i) {
        // The name is lowered, so "OK" and "ok" both reach m_ok, and the log shows the lowered
        // name.
        const std::string mark = Lower(GetParamName(i));
        const std::string value = GetParamValue(i);
        std::string* target = nullptr;
        if (mark == "err")
            target = &m_err;
        else if (mark == "ok")
            target = &m_ok;
        else if (mark == "xxx")
            target = &m_xxx;
        else if (mark == "na")
            target = &m_na;
        // An unknown name is logged and skipped. Later names are still read, but the call fails.
        if (!target) {
            Log("!! %s '%s=...< ? %s ?>...' !!", Text("IDS_WRONG_PARAM").c_str(), name.c_str(), mark.c_str());
            ok = false;
            continue;
        }
        *target = value;
        Log("\t\t%s => %s", mark.c_str(), value.c_str());
    }
    return ok;
}

void ScriptKeyResponseStatus::ComposeParams() {
    ScriptKeyBase::Clear();
    // For example, ok set to "1" with the rest at their defaults gives the single parameter "ok
    // 1". A mark set back to its own name is not composed.
    if (m_err != "err") AddNamedParam("err", m_err.c_str());
    if (m_ok != "ok") AddNamedParam("ok", m_ok.c_str());
    if (m_xxx != "xxx") AddNamedParam("xxx", m_xxx.c_str());
    if (m_na != "na") AddNamedParam("na", m_na.c_str());
}
