#pragma once
// The category list of the input page: one entry per response category, its
// name, a blank, then its key names separated by blanks ("YES CK_Y BK_01").
// The list stays sorted by one order (case-insensitive, then by bytes), and
// INPUT is written back in that order.
#include <array>
#include <string>
#include <vector>

class ScriptSectionSettings;

class InputCategories {
public:
    static constexpr int kBoxButtons = 6;

    // Why Write refused the list; the message key and the name it names.
    struct Refusal {
        std::string messageKey;
        std::string name;
    };

    // Case-insensitive (ASCII), then by bytes.
    static bool Less(const std::string& a, const std::string& b);

    // One entry per category of INPUT, each record under its own category,
    // so a key listed under two categories stays under both; one empty entry
    // when INPUT has no record.
    void Load(const ScriptSectionSettings& settings);
    const std::vector<std::string>& Entries() const { return m_entries; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Index of an entry equal to text (with case), -1 when none.
    int Find(const std::string& text) const;

    // ">>": an empty first entry goes; the choice is added unless an entry
    // equals it. Returns the index of the entry.
    int AddChoice(const std::string& choice);
    void Remove(int index);
    // The entry at index becomes text (sorted in again); returns its index.
    int Replace(int index, const std::string& text);

    // The category (before the first blank; the whole entry without one) and
    // the keys (after it; "" without one) of an entry.
    static void SplitEntry(const std::string& entry, std::string& category, std::string& keys);
    // The key-choice dialog's presets for keys: BK_01 to BK_06 tick their
    // buttons, the other names are the keyboard keys.
    static std::string KeyboardKeysOf(const std::string& keys, std::array<bool, kBoxButtons>& boxes);

    // INPUT of settings rebuilt from the list. false, with what to say, when
    // the list is empty (IDS_MSG10), an entry lacks a category or a key
    // (IDS_MSG11), a key name has no known prefix (IDS_UNKNOWN_INPUT_KEY) or a
    // name is longer than INPUT holds (IDS_MSG_INPUT_NAME_TOO_LONG); then
    // INPUT is left emptied.
    bool Write(ScriptSectionSettings& settings, Refusal* refusal) const;

    // The lengths INPUT holds, without the ending zero.
    static constexpr std::size_t kMaxCategory = 63;
    static constexpr std::size_t kMaxKey = 31;

private:
    int Insert(const std::string& text);

    std::vector<std::string> m_entries;
};
