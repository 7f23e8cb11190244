/*
 * Keeps the input page's category entries in a sorted vector, filled from the script's INPUT
 * records by Load and written back by Write. AddChoice, Replace and Remove edit the list, and
 * Insert places each new entry with upper_bound under Less, so no full sort is needed after Load.
 * SplitEntry and KeyboardKeysOf take an entry apart for the key-choice dialog.
 */
#include "InputCategories.h"

#include <algorithm>
#include <sstream>

#include "AsciiCase.h"
#include "KeyNameTable.h"
#include "ScriptSectionSettings.h"

bool InputCategories::Less(const std::string& a, const std::string& b) {
    const bool folded = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(platform::ToUpperAscii(x)) <
               static_cast<unsigned char>(platform::ToUpperAscii(y));
    });
    // A difference ignoring case decides; only strings equal ignoring case fall through to byte
    // order, so "YES" comes before "Yes" because 'E' is below 'e'.
    if (folded || !platform::EqualsNoCase(a, b)) return folded;
    return a < b;
}

void InputCategories::Load(const ScriptSectionSettings& settings) {
    m_entries.clear();
    const ScriptKeyInput& input = *settings.GetInputKey();
    std::string entry;
    std::string category;
    for (int i = 0; i < input.GetChoiceKeyCount(); ++i) {
        const std::string c = input.GetChoiceCategory(i);
        const std::string k = input.GetChoiceKeyName(i);
        // Only consecutive records with the same category merge: A CK_1, A CK_2, B CK_3 give "A
        // CK_1 CK_2" and "B CK_3"; a category that returns after another starts a new entry.
        if (i > 0 && c == category) {
            entry += ' ';
            entry += k;
            continue;
        }
        if (i > 0) m_entries.push_back(entry);
        category = c;
        entry = c;
        entry += ' ';
        entry += k;
    }
    // Pushes the last entry built; with no records this is the empty entry.
    m_entries.push_back(entry);
    // Stable, so entries that compare equal keep their INPUT order.
    std::stable_sort(m_entries.begin(), m_entries.end(), Less);
}

int InputCategories::Find(const std::string& text) const {
    auto it = std::find(m_entries.begin(), m_entries.end(), text);
    return it == m_entries.end() ? -1 : static_cast<int>(it - m_entries.begin());
}

int InputCategories::Insert(const std::string& text) {
    // upper_bound places text after any equal entries, so the vector stays sorted under Less.
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), text, Less) - m_entries.begin();
    m_entries.insert(m_entries.begin() + at, text);
    return static_cast<int>(at);
}

int InputCategories::AddChoice(const std::string& choice) {
    // The empty entry Load leaves for an empty INPUT is dropped before the first real choice goes
    // in.
    if (!m_entries.empty() && m_entries.front().empty()) m_entries.erase(m_entries.begin());
    const int found = Find(choice);
    return found >= 0 ? found : Insert(choice);
}

void InputCategories::Remove(int index) {
    // An index out of range is ignored.
    if (index >= 0 && index < GetCount()) m_entries.erase(m_entries.begin() + index);
}

int InputCategories::Replace(int index, const std::string& text) {
    // The text is sorted in again, so the returned index can differ from the one passed.
    Remove(index);
    return Insert(text);
}

void InputCategories::SplitEntry(const std::string& entry, std::string& category, std::string& keys) {
    const std::size_t blank = entry.find(' ');
    // "YES CK_Y BK_01" gives category "YES" and keys "CK_Y BK_01".
    category = entry.substr(0, blank);
    keys = blank == std::string::npos ? std::string() : entry.substr(blank + 1);
}

std::string InputCategories::KeyboardKeysOf(const std::string& keys, std::array<bool, kBoxButtons>& boxes) {
    boxes.fill(false);
    std::string keyboard;
    std::istringstream names(keys);
    for (std::string name; names >> name;) {
        const int button = KeyNameTable::ButtonOfName(name);
        // Only buttons 1 to kBoxButtons tick a box; every other name goes to the keyboard text,
        // separated by blanks.
        if (button >= 1 && button <= kBoxButtons) {
            boxes[button - 1] = true;
            continue;
        }
        if (!keyboard.empty()) keyboard += ' ';
        keyboard += name;
    }
    return keyboard;
}

namespace {

std::string Trimmed(const std::string& text) {
    // Strips blanks and tabs at both ends; text of nothing else becomes "".
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Refuse(InputCategories::Refusal* refusal, const char* key, const std::string& name) {
    // Lets each refusal in Write fill the reason, when one is asked for, and return false in one
    // statement.
    if (refusal) *refusal = {key, name};
    return false;
}

bool KnownPrefix(const std::string& name) {
    // substr stops at the end of a shorter name, so a name under three characters never matches.
    const std::string prefix = name.substr(0, 3);
    return prefix == "CK_" || prefix == "VK_" || prefix == "BK_";
}

}  // namespace

bool InputCategories::Write(ScriptSectionSettings& settings, Refusal* refusal) const {
    // INPUT is emptied first, so afterwards it holds only what this list writes.
    settings.ClearInput();
    if (m_entries.empty()) return Refuse(refusal, "IDS_MSG10", "");
    for (const std::string& entry : m_entries) {
        const std::size_t blank = entry.find(' ');
        const std::string category = blank == std::string::npos ? std::string() : entry.substr(0, blank);
        // An entry without a blank has no category and is refused below with IDS_MSG11.
        const std::string keys = Trimmed(blank == std::string::npos ? entry : entry.substr(blank + 1));
        // Cut at every blank: two blanks in a row give an empty name.
        std::vector<std::string> names;
        for (std::size_t from = 0;;) {
            const std::size_t next = keys.find(' ', from);
            names.push_back(keys.substr(from, next - from));
            if (next == std::string::npos) break;
            from = next + 1;
        }
        for (const std::string& name : names) {
            if (category.empty() || name.empty()) {
                // Each refusal empties INPUT again, so records added for earlier entries do not
                // stay.
                settings.ClearInput();
                return Refuse(refusal, "IDS_MSG11", entry);
            }
            // A name the runner cannot know, or longer than INPUT holds, would
            // vanish or be cut on the way: refused, named, instead.
            if (!KnownPrefix(name)) {
                settings.ClearInput();
                return Refuse(refusal, "IDS_UNKNOWN_INPUT_KEY", name);
            }
            if (category.size() > kMaxCategory || name.size() > kMaxKey) {
                settings.ClearInput();
                // When both are too long, the category is the one named.
                return Refuse(refusal, "IDS_MSG_INPUT_NAME_TOO_LONG", category.size() > kMaxCategory ? category : name);
            }
            settings.AddInputChoiceKey(category.c_str(), name.c_str());
        }
    }
    return true;
}
