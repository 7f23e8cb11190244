/*
 * Holds the INPUT key as a list of CHOICEKEY records, each pairing a category with one key name in
 * fixed-size text fields. ParseParams reads each parameter as a category followed by its keys, and
 * adds one record per key through AddChoiceKey. AddChoiceKey strips blanks and checks the key's
 * prefix. ComposeParams groups the records back into one parameter per category for Write. Copies
 * rebuild their records through AddChoiceKey as well.
 */
#include "ScriptKeyInput.h"

#include <cstring>

namespace {

// Only the space character is removed; tabs and all other characters stay. A null text gives "".
std::string WithoutBlanks(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != ' ') out += *p;
    return out;
}

}  // namespace

ScriptKeyInput::ScriptKeyInput() = default;

ScriptKeyInput::ScriptKeyInput(const ScriptKeyInput& other) : ScriptKeyBase(other) {
    // The records pass through AddChoiceKey again, so they meet the same blank removal and prefix
    // check as parsed ones. The base parameters are then rebuilt from them.
    for (const CHOICEKEY& k : other.m_keys) AddChoiceKey(k.category, k.key, false);
    ComposeParams();
}

ScriptKeyInput& ScriptKeyInput::operator=(const ScriptKeyInput& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    m_keys.clear();
    for (const CHOICEKEY& k : other.m_keys) AddChoiceKey(k.category, k.key, false);
    ComposeParams();
    return *this;
}

ScriptKeyInput::~ScriptKeyInput() = default;

int ScriptKeyInput::ReadKey(const char* file, const char* section, int level) {
    if (Read(file, section, "INPUT", level, 1) == 0) return 0;
    if (GetParamCount() == 0) {
        Log("!! %s : %s (0) !!", "INPUT", Text("IDS_INCORRECT_NUM_PARAM").c_str());
        return -1;
    }
    Log("%s : %s", Text("IDS_INPUT_SETTINGS").c_str(), GetValue().c_str());
    if (!ParseParams()) {
        Log("!! %s : %s !!", "INPUT", Text("IDS_WRONG_PARAM").c_str());
        return -1;
    }
    return 1;
}

bool ScriptKeyInput::WriteKey(const char* file, const char* section) {
    if (m_keys.empty()) return false;
    return Write(file, section, "INPUT", 0);
}

bool ScriptKeyInput::AddChoiceKey(const char* category, const char* key, bool compose) {
    const std::string cat = WithoutBlanks(category);
    const std::string name = WithoutBlanks(key);
    // A key shorter than three characters gives a shorter prefix and is refused, e.g. "VK".
    const std::string prefix = name.substr(0, 3);
    if (prefix != "CK_" && prefix != "VK_" && prefix != "BK_") {
        Log("!! %s : %s '%s' (%s %s..., %s..., %s...) !!", "INPUT", Text("IDS_UNKNOWN_INPUT_KEY").c_str(), name.c_str(),
            Text("IDS_INPUT_KEY_FORMAT").c_str(), "CK_", "VK_", "BK_");
        return false;
    }
    CHOICEKEY record;
    // Zeroing the record and copying at most size - 1 characters keeps both fields terminated, and
    // longer texts are cut to fit. Categories are not checked, and duplicate records are kept.
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.category, cat.c_str(), sizeof record.category - 1);
    std::strncpy(record.key, name.c_str(), sizeof record.key - 1);
    m_keys.push_back(record);
    if (compose) ComposeParams();
    return true;
}

std::string ScriptKeyInput::GetChoiceCategory(int i) const {
    const CHOICEKEY* k = GetChoiceKey(i);
    return k ? k->category : "";
}

std::string ScriptKeyInput::GetChoiceKeyName(int i) const {
    const CHOICEKEY* k = GetChoiceKey(i);
    return k ? k->key : "";
}

const CHOICEKEY* ScriptKeyInput::GetChoiceKey(int i) const {
    if (i < 0 || i >= GetChoiceKeyCount()) return nullptr;
    return &m_keys[static_cast<std::size_t>(i)];
}

std::string ScriptKeyInput::GetCategoryOfKey(const char* key) const {
    if (!key) return "";
    // The comparison is exact and case-sensitive, against names already stripped of blanks. When a
    // key appears twice, the first record wins.
    for (const CHOICEKEY& k : m_keys)
        if (std::strcmp(k.key, key) == 0) return k.category;
    return "";
}

void ScriptKeyInput::Clear() {
    ScriptKeyBase::Clear();
    m_keys.clear();
}

bool ScriptKeyInput::ParseParams() {
    // Records are dropped first. After a failure, the records added before it remain.
    m_keys.clear();
    if (GetValue().empty()) {
        Log("!! %s '%s' !!", Text("IDS_EMPTY_PARAM").c_str(), "INPUT");
        return false;
    }
    Log("\t%s : %d", Text("IDS_CATEGORY_COUNT").c_str(), GetParamCount());
    bool refused = false;
    for (int i = 0; i < GetParamCount(); ++i) {
        const std::string category = GetParamName(i);
        // A category with no key ends the parse at once, and later categories are not read.
        if (GetParamValueItem(i, 0).empty()) {
            Log("!! %s '%s=...<%s ?>...' !!", Text("IDS_EMPTY_PARAM").c_str(), "INPUT", category.c_str());
            return false;
        }
        std::string line = category + " => ";
        for (int n = 0;; ++n) {
            const std::string item = GetParamValueItem(i, n);
            if (item.empty()) break;
            // A refused key is skipped and reading goes on, so every bad key is logged. Once any
            // key has been refused, the summary lines of this category and all later ones are no
            // longer logged.
            if (!AddChoiceKey(category.c_str(), item.c_str(), false)) refused = true;
            line += item + "\t";
        }
        if (!refused) Log("\t%s", line.c_str());
    }
    return !refused;
}

void ScriptKeyInput::ComposeParams() {
    ScriptKeyBase::Clear();
    // Records are grouped by category in order of first appearance, and written marks the ones
    // already emitted. For example, (LEFT, VK_LSHIFT), (RIGHT, VK_RSHIFT), (LEFT, BK_01) give
    // "LEFT VK_LSHIFT BK_01" and "RIGHT VK_RSHIFT".
    std::vector<bool> written(m_keys.size(), false);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (written[i]) continue;
        std::string text = m_keys[i].category;
        for (std::size_t j = i; j < m_keys.size(); ++j) {
            if (std::strcmp(m_keys[j].category, m_keys[i].category) != 0) continue;
            written[j] = true;
            text += " ";
            text += m_keys[j].key;
        }
        AddParam(text.c_str());
    }
}
