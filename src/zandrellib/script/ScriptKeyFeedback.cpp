/*
 * Holds the SOUND_FEEDBACK, DISPLAY_FEEDBACK and TEXT_FEEDBACK keys as three item lists, which are
 * parsed from and composed back into ScriptKeyBase's parameters. ReadKey reads the value, and
 * ParseParams fills the lists through AddItem. ComposeParams turns the lists back into one
 * parameter per non-empty list, which Write then stores. A list that names no item composes to
 * nothing, so m_asRead keeps the read text of such a key and WriteKey writes that text directly.
 * AddItem empties m_asRead as soon as any list gains an item.
 */
#include "ScriptKeyFeedback.h"

#include "LibProfile.h"

ScriptKeyFeedback::ScriptKeyFeedback() = default;

ScriptKeyFeedback::ScriptKeyFeedback(const ScriptKeyFeedback& other)
    : ScriptKeyBase(other),
      m_positive(other.m_positive),
      m_negative(other.m_negative),
      m_noResponse(other.m_noResponse),
      m_kind(other.m_kind),
      m_asRead(other.m_asRead) {
    // The base parameters are rebuilt from the copied lists. m_asRead is copied too, so a copy
    // whose lists are empty still writes the text that was read.
    ComposeParams();
}

ScriptKeyFeedback& ScriptKeyFeedback::operator=(const ScriptKeyFeedback& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    m_kind = other.m_kind;
    m_positive = other.m_positive;
    m_negative = other.m_negative;
    m_noResponse = other.m_noResponse;
    m_asRead = other.m_asRead;
    ComposeParams();
    return *this;
}

ScriptKeyFeedback::~ScriptKeyFeedback() = default;

// The bits are tested in a fixed order, so a combined kind such as 3 names SOUND_FEEDBACK. A kind
// with none of the three bits gives "".
std::string ScriptKeyFeedback::GetKeyName() const {
    if (m_kind & FEEDBACK_SOUND) return "SOUND_FEEDBACK";
    if (m_kind & FEEDBACK_DISPLAY) return "DISPLAY_FEEDBACK";
    if (m_kind & FEEDBACK_TEXT) return "TEXT_FEEDBACK";
    return "";
}

int ScriptKeyFeedback::ReadKey(const char* file, const char* section, int level, int kind) {
    SetKind(kind);
    const std::string name = GetKeyName();
    // 0 when the key is absent; the lists are left as they were.
    if (Read(file, section, name.c_str(), level, 1) == 0) return 0;
    // The check recomposes the value: what the file holds is taken first.
    const std::string asRead = GetRawValue();
    if (GetParamCount() == 0) {
        Log("!! %s : %s (0) !!", name.c_str(), Text("IDS_INCORRECT_NUM_PARAM").c_str());
        return -1;
    }
    if (!ParseParams()) {
        Log("!! %s : %s !!", name.c_str(), Text("IDS_WRONG_PARAM").c_str());
        return -1;
    }
    // The raw text is kept only when no item was parsed, e.g. "<POSITIVE><NEGATIVE>". Otherwise
    // AddItem has left m_asRead empty, and the lists are written instead.
    if (m_positive.empty() && m_negative.empty() && m_noResponse.empty()) m_asRead = asRead;
    return 1;
}

bool ScriptKeyFeedback::HoldsNothing() const {
    return m_positive.empty() && m_negative.empty() && m_noResponse.empty() && m_asRead.empty();
}

bool ScriptKeyFeedback::WriteKey(const char* file, const char* section, int kind) {
    SetKind(kind);
    if (HoldsNothing()) return false;
    // All lists are empty but read text is kept: that text goes to the file through LibProfile,
    // bypassing the composed parameters, which would be empty.
    if (m_positive.empty() && m_negative.empty() && m_noResponse.empty()) {
        LibProfile profile;
        return profile.Open(file, LibProfile::MODE_CREATE) &&
               profile.WriteString(section, GetKeyName().c_str(), m_asRead.c_str());
    }
    // Writes the base parameters, which match the lists once ComposeParams has run, as it does in
    // the copies and in AddItem with compose.
    return Write(file, section, GetKeyName().c_str(), 0);
}

bool ScriptKeyFeedback::AddItem(int listFlags, const char* text, bool compose) {
    const std::string item = text ? text : "";
    if (listFlags & LIST_POSITIVE) m_positive.push_back(item);
    if (listFlags & LIST_NEGATIVE) m_negative.push_back(item);
    if (listFlags & LIST_NO_RESPONSE) m_noResponse.push_back(item);
    // Once an item is added, the lists decide what is written, so the read text is dropped. Flags
    // that select no list add nothing and keep it.
    if (listFlags & (LIST_POSITIVE | LIST_NEGATIVE | LIST_NO_RESPONSE)) m_asRead.clear();
    if (compose) ComposeParams();
    return true;
}

const std::vector<std::string>* ScriptKeyFeedback::ListOf(int listFlag) const {
    if (listFlag & LIST_POSITIVE) return &m_positive;
    if (listFlag & LIST_NEGATIVE) return &m_negative;
    if (listFlag & LIST_NO_RESPONSE) return &m_noResponse;
    return nullptr;
}

int ScriptKeyFeedback::GetItemCount(int listFlag) const {
    const std::vector<std::string>* list = ListOf(listFlag);
    return list ? static_cast<int>(list->size()) : -1;
}

std::string ScriptKeyFeedback::GetItem(int listFlag, int i) const {
    const std::vector<std::string>* list = ListOf(listFlag);
    if (!list || i < 0 || i >= static_cast<int>(list->size())) return "";
    return (*list)[static_cast<std::size_t>(i)];
}

void ScriptKeyFeedback::Clear() {
    ScriptKeyBase::Clear();
    m_positive.clear();
    m_negative.clear();
    m_noResponse.clear();
    m_asRead.clear();
}

bool ScriptKeyFeedback::ParseParams() {
    m_positive.clear();
    m_negative.clear();
    m_noResponse.clear();
    const std::string name = GetKeyName();
    // The lists are emptied first, so a failed parse leaves no stale items.
    if (GetValue().empty()) {
        Log("!! %s '%s' !!", Text("IDS_EMPTY_PARAM").c_str(), name.c_str());
        return false;
    }
    bool ok = true;
    for (int i = 0; i < GetParamCount(); ++i) {
        const std::string list = GetParamName(i);
        int flag = 0;
        if (list == "POSITIVE")
            flag = LIST_POSITIVE;
        else if (list == "NEGATIVE")
            flag = LIST_NEGATIVE;
        else if (list == "NO_RESPONSE")
            flag = LIST_NO_RESPONSE;
        else {
            // An unknown list name is logged and skipped. The other lists are still read, but the
            // call reports failure.
            Log("!! %s '%s=...< ? %s ?>...' !!", Text("IDS_WRONG_PARAM").c_str(), name.c_str(), list.c_str());
            ok = false;
            continue;
        }
        // Items are taken until the first empty one, so a list name with no items adds nothing.
        for (int n = 0;; ++n) {
            const std::string item = GetParamValueItem(i, n);
            if (item.empty()) break;
            AddItem(flag, item.c_str(), false);
        }
    }
    return ok;
}

void ScriptKeyFeedback::ComposeParams() {
    // Only the base parameters are cleared; the lists and m_asRead stay.
    ScriptKeyBase::Clear();
    auto add = [this](const char* name, const std::vector<std::string>& list) {
        // Empty lists produce no parameter. For example, positive {good1.wav, good2.wav}, an empty
        // negative list and no-response {late.wav} give "POSITIVE good1.wav good2.wav" and
        // "NO_RESPONSE late.wav".
        if (list.empty()) return;
        std::string text = name;
        for (const std::string& item : list) text += " " + item;
        AddParam(text.c_str());
    };
    add("POSITIVE", m_positive);
    add("NEGATIVE", m_negative);
    add("NO_RESPONSE", m_noResponse);
}
