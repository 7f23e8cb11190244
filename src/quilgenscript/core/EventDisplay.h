#pragma once
// The editor's read-only view of the table of trial commands: what the
// trial-events dialog needs to list the commands it offers and to build the
// fields of each command's parameters. Lookups by number take the first slot
// of the table that carries it; lookups by text compare the translated list
// label the user sees.
//
// Text results point into one buffer of the object and stay valid until its
// next text lookup; a null pointer means "no such command".
#include <string>

#include "ExpeCommands.h"

class LibResourceString;

class EventDisplay {
public:
    // Translations come from the given table, by default the process-wide one.
    explicit EventDisplay(LibResourceString* strings = nullptr);
    virtual ~EventDisplay() = default;

    const char* GetName(int id);
    // The IDS_ key of the list label; "" for a command the editor does not offer.
    const char* GetListLabel(int id);
    int GetParamCount(int id);
    // Parameter j (0 to 19): 0 value, 1 colour, 2 file; 0 when the command is unknown.
    int GetParamType(int id, int j);
    const char* GetParamLabel(int id, int j);
    const char* GetParamDialogTitle(int id, int j);
    const char* GetParamExtension(int id, int j);
    const char* GetParamKeyword(int id, int j);

    // The command whose list label translates exactly to text; 0 (or null)
    // when none. A slot without a list label translates to "@@".
    int GetIdByText(const char* text);
    const char* GetNameByText(const char* text);

    // Slots whose number is not 0; the used slots come first.
    int GetCommandCount() const;
    // The list-label key of the slot at that position (0 to 49), without search.
    const char* GetListLabelAt(int index);

    int GetLastValue() const { return m_lastValue; }
    int GetLastParamType() const { return m_lastParamType; }

private:
    static const EXPE_COMMAND* Find(int id);
    static const EXPE_COMMAND_PARAM* FindParam(int id, int j);
    int FindSlotByText(const char* text) const;
    const char* Keep(const char* text);

    int m_lastValue = 0;
    std::string m_text;
    int m_lastParamType = 0;
    LibResourceString* m_strings;
    ExpeCommands m_commands;
};
