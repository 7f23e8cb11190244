#pragma once
// What the editor knows about each settings key it can edit: the key's name,
// the IDS_ key of the text that names it, how much a group needs it, which
// settings page edits it, the file kind and dialog titles of its file fields,
// which controls its page shows, and the variables RESPONSE_FORMAT may hold.
//
// Lookups take the first record that carries the number (record 0 for 0).
// Name and label come back through one buffer of the object, valid until its
// next text lookup; the other texts point into the constant table.
#include <string>

#include "ExpeCommands.h"

constexpr int MAX_SETTING_KEYS = 50;
constexpr int MAX_SETTING_KEY_ROWS = 50;
constexpr int SETTING_KEY_FLAGS = 6;

// Settings pages, by the type the table gives each key.
constexpr int PAGE_TYPE_BASE = 0;
constexpr int PAGE_TYPE_TRIAL_ORDER = 1;
constexpr int PAGE_TYPE_DISPLAY_FMT = 2;
constexpr int PAGE_TYPE_INPUT = 3;
constexpr int PAGE_TYPE_FEEDBACK = 4;

struct SETTING_KEY_ROW {
    char name[30];   // the variable as written in a script
    char label[80];  // IDS_ key of its text in the page's list
};

struct SETTING_KEY {
    int id;                  // equal to the record's position; 0 in unused records
    char name[80];           // the key's name in a script
    int editorLevel;         // 1: the settings dialog asks about it when not ticked; 2: optional
    int secondLevel;         // 1, 2 or 4; kept with the table, read by nobody
    char label[80];          // IDS_ key of the text naming the key
    int pageType;            // PAGE_TYPE_...
    char extension[80];      // files the key's page picks; "" when none
    char titlePositive[80];  // IDS_ key of the positive list's file dialog title
    char titleNegative[80];  // IDS_ key of the negative list's file dialog title
    int showFlags[SETTING_KEY_FLAGS];
    SETTING_KEY_ROW rows[MAX_SETTING_KEY_ROWS];
};

// Records 0 to 12 hold the keys; the others are all zero.
extern const SETTING_KEY SettingKeyTable[MAX_SETTING_KEYS];

class SettingDisplay {
public:
    SettingDisplay() = default;
    virtual ~SettingDisplay() = default;

    const char* GetName(int id);    // null when no record has the id
    const char* GetLabel(int id);   // null when no record has the id
    int GetLevel(int id) const;     // 0 when none
    int GetPageType(int id) const;  // -1 when none
    const char* GetExtension(int id) const;
    const char* GetOpenTitlePositive(int id) const;
    const char* GetOpenTitleNegative(int id) const;
    int GetShowFlag0(int id) const { return GetShowFlag(id, 0); }
    int GetShowFlag1(int id) const { return GetShowFlag(id, 1); }
    int GetShowFlag2(int id) const { return GetShowFlag(id, 2); }
    int GetShowFlag3(int id) const { return GetShowFlag(id, 3); }
    int GetShowFlag4(int id) const { return GetShowFlag(id, 4); }
    int GetShowFlag5(int id) const { return GetShowFlag(id, 5); }
    // Variable row `row` (0 to 49) of the key; null when no record has the id.
    const char* GetRowName(int id, int row) const;
    const char* GetRowLabel(int id, int row) const;
    // The id of the first record whose label is exactly label; -1 when none.
    // Also kept as the last id.
    int GetIdByLabel(const char* label);
    // The id of the first record whose row `row` has that label key; 0 when none.
    int GetIdByRowLabel(const char* label, int row) const;

    int GetLastId() const { return m_lastId; }

private:
    static const SETTING_KEY* Find(int id);
    static const SETTING_KEY_ROW* FindRow(int id, int row);
    int GetShowFlag(int id, int flag) const;

    int m_lastId = 0;
    std::string m_text;
    ExpeCommands m_commands;
};
