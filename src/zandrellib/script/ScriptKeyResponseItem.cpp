/*
 * Holds one RESPONSE_ITEMn key as a label, a list of allowed values and an optional correct value.
 * ParseParams fills these fields from the base parameters by name and logs a summary.
 * ComposeParams rebuilds the parameters from the fields. The setters with compose set and the copy
 * operations call it, so Write sees the current fields.
 */
#include "ScriptKeyResponseItem.h"

#include "Numbers.h"

ScriptKeyResponseItem::ScriptKeyResponseItem() = default;

ScriptKeyResponseItem::ScriptKeyResponseItem(int number) : m_number(number) {}

ScriptKeyResponseItem::ScriptKeyResponseItem(const ScriptKeyResponseItem& other)
    : ScriptKeyBase(other),
      m_number(other.m_number),
      m_item(other.m_item),
      m_values(other.m_values),
      m_correct(other.m_correct) {
    ComposeParams();
}

ScriptKeyResponseItem& ScriptKeyResponseItem::operator=(const ScriptKeyResponseItem& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    m_number = other.m_number;
    m_item = other.m_item;
    m_values = other.m_values;
    m_correct = other.m_correct;
    ComposeParams();
    return *this;
}

ScriptKeyResponseItem::~ScriptKeyResponseItem() = default;

// For example, number 3 gives "RESPONSE_ITEM3".
std::string ScriptKeyResponseItem::GetKeyName() const { return "RESPONSE_ITEM" + platform::FormatInt(m_number); }

bool ScriptKeyResponseItem::ReadKey(const char* file, const char* section, int number) {
    SetNumber(number);
    const std::string name = GetKeyName();
    // The level passed to Read is always 0 here.
    if (Read(file, section, name.c_str(), 0, 1) == 0) return false;
    // A value with no parameter is only logged here. ParseParams then decides, and it fails on an
    // empty value.
    if (GetParamCount() == 0) Log("!! %s : %s !!", Text("IDS_INCORRECT_NUM_PARAM").c_str(), name.c_str());
    if (!ParseParams()) {
        Log("!! %s : %s !!", name.c_str(), Text("IDS_WRONG_PARAM").c_str());
        return false;
    }
    return true;
}

bool ScriptKeyResponseItem::WriteKey(const char* file, const char* section) {
    if (GetValue().empty()) return false;
    return Write(file, section, GetKeyName().c_str(), 0);
}

void ScriptKeyResponseItem::SetItem(const char* text, bool compose) {
    m_item = text ? text : "";
    if (compose) ComposeParams();
}

void ScriptKeyResponseItem::SetCorrect(const char* text, bool compose) {
    m_correct = text ? text : "";
    if (compose) ComposeParams();
}

void ScriptKeyResponseItem::AddValue(const char* text, bool compose) {
    m_values.push_back(text ? text : "");
    if (compose) ComposeParams();
}

void ScriptKeyResponseItem::GetValueAt(std::string& out, int i) const { out = GetValueAt(i); }

std::string ScriptKeyResponseItem::GetValueAt(int i) const {
    if (i < 0 || i >= GetValueCount()) return "";
    return m_values[static_cast<std::size_t>(i)];
}

void ScriptKeyResponseItem::Clear() {
    ScriptKeyBase::Clear();
    m_item.clear();
    m_values.clear();
    m_correct.clear();
}

bool ScriptKeyResponseItem::ParseParams() {
    // Only the values are reset. ITEM and CORRECT keep their previous text when the key lacks
    // them.
    m_values.clear();
    const std::string name = GetKeyName();
    if (GetValue().empty()) {
        Log("!! %s '%s' !!", Text("IDS_EMPTY_PARAM").c_str(), name.c_str());
        return false;
    }
    bool ok = true;
    for (int i = 0; i < GetParamCount(); ++i) {
        const std::string param = GetParamName(i);
        // Names are compared with case, so "item" counts as unknown.
        if (param == "ITEM") {
            m_item = GetParamValue(i);
        } else if (param == "VALUES") {
            // Values are taken until the first empty item.
            for (int n = 0;; ++n) {
                const std::string value = GetParamValueItem(i, n);
                if (value.empty()) break;
                m_values.push_back(value);
            }
        } else if (param == "CORRECT") {
            m_correct = GetParamValue(i);
        } else {
            // An unknown name is logged, the other parameters are still read, and the result is
            // false.
            Log("!! %s %s !!", Text("IDS_WRONG_PARAM").c_str(), param.c_str());
            ok = false;
        }
    }
    // The summary line is logged only when every name was known.
    if (ok) {
        std::string line = platform::FormatC("\t%s n\260%d : %30s \t| %s :  ", Text("IDS_RESPONSE_ITEM").c_str(),
                                             m_number, m_item.c_str(), Text("IDS_RESPONSE_VALUES").c_str());
        for (const std::string& value : m_values) line += value + "; ";
        if (!m_correct.empty())
            line += platform::FormatC(" \t| %s : %s", Text("IDS_CORRECT_SETTINGS").c_str(), m_correct.c_str());
        Log("%s", line.c_str());
    }
    return ok;
}

void ScriptKeyResponseItem::ComposeParams() {
    ScriptKeyBase::Clear();
    // ITEM and VALUES are always added, even when empty; CORRECT is added only when set. For
    // example, item Colour, values red green blue and correct red give "ITEM Colour", "VALUES red
    // green blue" and "CORRECT red".
    AddParam(("ITEM " + m_item).c_str());
    std::string values = "VALUES";
    for (const std::string& value : m_values) values += " " + value;
    AddParam(values.c_str());
    if (!m_correct.empty()) AddParam(("CORRECT " + m_correct).c_str());
}
