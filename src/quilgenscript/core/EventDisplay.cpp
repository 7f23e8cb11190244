/*
 * Answers the trial-events dialog's questions about the command table by a linear search of
 * ExpeCommandTable, by command number or by translated list label. Text answers go through Keep,
 * which copies into the one m_text buffer, so each text lookup replaces the previous result.
 * Number answers are also kept in m_lastValue or m_lastParamType for GetLastValue and
 * GetLastParamType.
 */
#include "EventDisplay.h"

#include "LibResourceString.h"

// A null table falls back to the process-wide instance, so FindSlotByText always has one to
// translate with.
EventDisplay::EventDisplay(LibResourceString* strings)
    : m_strings(strings ? strings : LibResourceString::GetInstance()) {}

const EXPE_COMMAND* EventDisplay::Find(int id) {
    for (const EXPE_COMMAND& c : ExpeCommandTable)
        if (c.id == id) return &c;
    return nullptr;
}

const EXPE_COMMAND_PARAM* EventDisplay::FindParam(int id, int j) {
    const EXPE_COMMAND* c = Find(id);
    // An unknown command or an index outside 0 to MAX_EXPE_PARAMS - 1 gives null, which every
    // parameter getter turns into null or 0.
    if (c == nullptr || j < 0 || j >= MAX_EXPE_PARAMS) return nullptr;
    return &c->params[j];
}

const char* EventDisplay::Keep(const char* text) {
    // Copies the table text so the caller gets a pointer owned by this object; it stays valid
    // until the next Keep.
    m_text = text;
    return m_text.c_str();
}

const char* EventDisplay::GetName(int id) {
    const EXPE_COMMAND* c = Find(id);
    return c ? Keep(c->name) : nullptr;
}

const char* EventDisplay::GetListLabel(int id) {
    const EXPE_COMMAND* c = Find(id);
    return c ? Keep(c->listLabel) : nullptr;
}

int EventDisplay::GetParamCount(int id) {
    const EXPE_COMMAND* c = Find(id);
    m_lastValue = c ? c->paramCount : 0;
    return m_lastValue;
}

int EventDisplay::GetParamType(int id, int j) {
    const EXPE_COMMAND_PARAM* p = FindParam(id, j);
    m_lastParamType = p ? p->type : 0;
    return m_lastParamType;
}

const char* EventDisplay::GetParamLabel(int id, int j) {
    const EXPE_COMMAND_PARAM* p = FindParam(id, j);
    return p ? Keep(p->label) : nullptr;
}

const char* EventDisplay::GetParamDialogTitle(int id, int j) {
    const EXPE_COMMAND_PARAM* p = FindParam(id, j);
    return p ? Keep(p->dlgTitle) : nullptr;
}

const char* EventDisplay::GetParamExtension(int id, int j) {
    const EXPE_COMMAND_PARAM* p = FindParam(id, j);
    return p ? Keep(p->ext) : nullptr;
}

const char* EventDisplay::GetParamKeyword(int id, int j) {
    const EXPE_COMMAND_PARAM* p = FindParam(id, j);
    return p ? Keep(p->keyword) : nullptr;
}

int EventDisplay::FindSlotByText(const char* text) const {
    if (text == nullptr) return -1;
    for (int i = 0; i < MAX_EXPE_COMMANDS; ++i) {
        // Each slot's list-label key is translated before the comparison, and the first slot that
        // matches wins.
        if (m_strings->GetString(ExpeCommandTable[i].listLabel) == text) return i;
    }
    return -1;
}

int EventDisplay::GetIdByText(const char* text) {
    int slot = FindSlotByText(text);
    // No match stores and returns 0.
    m_lastValue = slot < 0 ? 0 : ExpeCommandTable[slot].id;
    return m_lastValue;
}

const char* EventDisplay::GetNameByText(const char* text) {
    int slot = FindSlotByText(text);
    return slot < 0 ? nullptr : Keep(ExpeCommandTable[slot].name);
}

int EventDisplay::GetCommandCount() const {
    int count = 0;
    for (const EXPE_COMMAND& c : ExpeCommandTable)
        if (c.id != 0) ++count;
    return count;
}

const char* EventDisplay::GetListLabelAt(int index) {
    // Indexes the table directly, unlike GetListLabel, which searches by command number.
    if (index < 0 || index >= MAX_EXPE_COMMANDS) return nullptr;
    return Keep(ExpeCommandTable[index].listLabel);
}
