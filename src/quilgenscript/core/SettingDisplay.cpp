/*
 * Defines the table of settings keys the editor's pages are built from, together with
 * SettingDisplay's lookups into it. Each entry is built at compile time by Key, with WithRow
 * adding the named rows that only RESPONSE_FORMAT uses. Lookups search the table linearly by id or
 * by label and take the first match; text answers point into the table, except those of GetName
 * and GetLabel, which copy into m_text.
 */
#include "SettingDisplay.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr SETTING_KEY Key(int id, const char* name, int editorLevel, int secondLevel, const char* label, int pageType,
                          const char* extension, const char* positive, const char* negative,
                          std::initializer_list<int> flags) {
    // Zero-initialised, so each copied text is ended by the zeros already in its array; copy
    // leaves out the terminator.
    SETTING_KEY k{};
    k.id = id;
    std::char_traits<char>::copy(k.name, name, std::char_traits<char>::length(name));
    k.editorLevel = editorLevel;
    k.secondLevel = secondLevel;
    std::char_traits<char>::copy(k.label, label, std::char_traits<char>::length(label));
    k.pageType = pageType;
    std::char_traits<char>::copy(k.extension, extension, std::char_traits<char>::length(extension));
    std::char_traits<char>::copy(k.titlePositive, positive, std::char_traits<char>::length(positive));
    std::char_traits<char>::copy(k.titleNegative, negative, std::char_traits<char>::length(negative));
    int i = 0;
    // The flags fill showFlags in order from index 0; each key in the table passes six.
    for (int f : flags) k.showFlags[i++] = f;
    return k;
}

// Takes the key by value and returns the changed copy, so calls chain inside a constant
// expression.
constexpr SETTING_KEY WithRow(SETTING_KEY k, int row, const char* name, const char* label) {
    std::char_traits<char>::copy(k.rows[row].name, name, std::char_traits<char>::length(name));
    std::char_traits<char>::copy(k.rows[row].label, label, std::char_traits<char>::length(label));
    return k;
}

constexpr SETTING_KEY ResponseFormat() {
    SETTING_KEY k =
        Key(12, "RESPONSE_FORMAT", 1, 1, "IDS_RADIOFILERESPONSE", PAGE_TYPE_BASE, "", "", "", {0, 0, 1, 0, 0, 0});
    // Rows 0 to 9 pair each $ field of the response format with its label key; GetRowName and
    // GetRowLabel read them by row index.
    k = WithRow(k, 0, "$RESPONSE", "IDS_LISTRESPONSERESPONSESUBJECT");
    k = WithRow(k, 1, "$RESP_STATUS", "IDS_LISTRESPONSEERRORRESPONSE");
    k = WithRow(k, 2, "$RTIME", "IDS_LISTRESPONSETIMERESPONSE");
    k = WithRow(k, 3, "$SUBJECT", "IDS_LISTRESPONSENAMESUBJECT");
    k = WithRow(k, 4, "$TITLE", "IDS_LISTRESPONSETITLESCRIPT");
    k = WithRow(k, 5, "$GROUP", "IDS_LISTRESPONSEGROUPSUBJECT");
    k = WithRow(k, 6, "$FILESCRIPT", "IDS_LISTRESPONSENAMESCRIPT");
    k = WithRow(k, 7, "$WAVEDURATION", "IDS_LISTRESPONSEWAVEDURATION");
    k = WithRow(k, 8, "$TRIAL", "IDS_LISTRESPONSENUMTRIAL");
    k = WithRow(k, 9, "$DATE_SUBJECT", "IDS_LISTDATESUBJECT");
    return k;
}

}  // namespace

// clang-format off
constinit const SETTING_KEY SettingKeyTable[MAX_SETTING_KEYS] = {
    Key(0, "INSTRUCTION_FORMAT", 2, 2, "IDS_RADIOINSTRUCTION", PAGE_TYPE_DISPLAY_FMT, "", "", "", {1, 1, 1, 1, 1, 1}),
    Key(1, "FINAL_MESSAGE_FORMAT", 2, 2, "IDS_RADIOFINALMESSAGE", PAGE_TYPE_DISPLAY_FMT, "", "", "", {1, 1, 1, 1, 1, 1}),
    Key(2, "PAUSE", 1, 4, "IDS_RADIOPAUSE", PAGE_TYPE_BASE, "", "", "", {1, 0, 0, 0, 0, 0}),
    Key(3, "TRIAL_ORDER", 1, 1, "IDS_RADIOTRIALORDER", PAGE_TYPE_TRIAL_ORDER, "", "", "", {0, 0, 0, 0, 0, 0}),
    Key(4, "TRAINING_ORDER", 2, 2, "IDS_RADIOTRAININGORDER", PAGE_TYPE_TRIAL_ORDER, "", "", "", {0, 0, 0, 0, 0, 0}),
    Key(5, "IMAGE_FORMAT", 2, 2, "IDS_RADIOIMAGE", PAGE_TYPE_DISPLAY_FMT, "", "", "", {0, 0, 1, 0, 0, 1}),
    Key(6, "TEXT_FORMAT", 2, 2, "IDS_RADIOTEXT", PAGE_TYPE_DISPLAY_FMT, "", "", "", {1, 1, 1, 1, 0, 1}),
    Key(7, "CORRECT", 2, 2, "IDS_RADIOCORRECT", PAGE_TYPE_BASE, "", "", "", {0, 1, 0, 1, 0, 0}),
    Key(8, "TEXT_FEEDBACK", 2, 2, "IDS_RADIOTEXTFEEDBACK", PAGE_TYPE_FEEDBACK, "txt",
        "IDS_OPENFILE_TEXTUALFEEDBACKPOSITIVE", "IDS_OPENFILE_TEXTUALFEEDBACKNEGATIVE", {0, 0, 0, 0, 0, 0}),
    Key(9, "DISPLAY_FEEDBACK", 2, 2, "IDS_RADIODISPLAYFEEDBACK", PAGE_TYPE_FEEDBACK, "bmp",
        "IDS_OPENFILE_VISUALFEEDBACKPOSITIVE", "IDS_OPENFILE_VISUALFEEDBACKNEGATIVE", {0, 0, 0, 0, 0, 0}),
    Key(10, "SOUND_FEEDBACK", 2, 2, "IDS_RADIOSOUNDFEEDBACK", PAGE_TYPE_FEEDBACK, "wav",
        "IDS_OPENFILE_AUDIOFEEDBACKPOSITIVE", "IDS_OPENFILE_AUDIOFEEDBACKNEGATIVE", {0, 0, 0, 0, 0, 0}),
    Key(11, "INPUT", 1, 4, "IDS_RADIOKEYRESPONSE", PAGE_TYPE_INPUT, "", "", "", {0, 0, 0, 0, 0, 0}),
    ResponseFormat(),
};
// clang-format on

const SETTING_KEY* SettingDisplay::Find(int id) {
    // Linear search; the first entry with the id wins.
    for (const SETTING_KEY& k : SettingKeyTable)
        if (k.id == id) return &k;
    return nullptr;
}

const SETTING_KEY_ROW* SettingDisplay::FindRow(int id, int row) {
    const SETTING_KEY* k = Find(id);
    // An unknown key or a row outside 0 to MAX_SETTING_KEY_ROWS - 1 gives null.
    if (k == nullptr || row < 0 || row >= MAX_SETTING_KEY_ROWS) return nullptr;
    return &k->rows[row];
}

const char* SettingDisplay::GetName(int id) {
    const SETTING_KEY* k = Find(id);
    if (k == nullptr) return nullptr;
    // Copied into m_text, so the pointer holds until the next GetName or GetLabel call on this
    // object.
    m_text = k->name;
    return m_text.c_str();
}

const char* SettingDisplay::GetLabel(int id) {
    const SETTING_KEY* k = Find(id);
    if (k == nullptr) return nullptr;
    m_text = k->label;
    return m_text.c_str();
}

int SettingDisplay::GetLevel(int id) const {
    const SETTING_KEY* k = Find(id);
    // 0 for an unknown key.
    return k ? k->editorLevel : 0;
}

int SettingDisplay::GetPageType(int id) const {
    const SETTING_KEY* k = Find(id);
    // An unknown key gives -1 here, not the 0 GetLevel gives.
    return k ? k->pageType : -1;
}

const char* SettingDisplay::GetExtension(int id) const {
    const SETTING_KEY* k = Find(id);
    // Points into the table itself; a key without an extension gives "", not null.
    return k ? k->extension : nullptr;
}

const char* SettingDisplay::GetOpenTitlePositive(int id) const {
    const SETTING_KEY* k = Find(id);
    return k ? k->titlePositive : nullptr;
}

const char* SettingDisplay::GetOpenTitleNegative(int id) const {
    const SETTING_KEY* k = Find(id);
    return k ? k->titleNegative : nullptr;
}

int SettingDisplay::GetShowFlag(int id, int flag) const {
    const SETTING_KEY* k = Find(id);
    // Reads showFlags at that index: IMAGE_FORMAT (id 5) gives 1 for flag 2 and 0 for flag 0.
    return k ? k->showFlags[flag] : 0;
}

const char* SettingDisplay::GetRowName(int id, int row) const {
    const SETTING_KEY_ROW* r = FindRow(id, row);
    return r ? r->name : nullptr;
}

const char* SettingDisplay::GetRowLabel(int id, int row) const {
    const SETTING_KEY_ROW* r = FindRow(id, row);
    return r ? r->label : nullptr;
}

int SettingDisplay::GetIdByLabel(const char* label) {
    // Reset before the search, so m_lastId is -1 after a null or unmatched label.
    m_lastId = -1;
    if (label != nullptr) {
        for (const SETTING_KEY& k : SettingKeyTable) {
            // Exact, case-sensitive match on the label key: "IDS_RADIOPAUSE" gives 2.
            if (std::strcmp(k.label, label) == 0) {
                m_lastId = k.id;
                break;
            }
        }
    }
    return m_lastId;
}

int SettingDisplay::GetIdByRowLabel(const char* label, int row) const {
    // A null label or a row outside the table gives 0, as does a label no key's row carries.
    if (label == nullptr || row < 0 || row >= MAX_SETTING_KEY_ROWS) return 0;
    for (const SETTING_KEY& k : SettingKeyTable)
        if (std::strcmp(k.rows[row].label, label) == 0) return k.id;
    return 0;
}
