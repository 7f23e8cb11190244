#pragma once
// One section of a script with the two keys any section may hold, TITLE and
// REM. Read, write, check and reset; the derived sections add their keys.
#include <string>
#include <vector>

#include "ScriptKeyBase.h"

class LibResourceString;
class LogExperiment;

class ScriptSectionBase {
public:
    ScriptSectionBase();
    ScriptSectionBase(const ScriptSectionBase& other);             // name, REM, TITLE
    ScriptSectionBase& operator=(const ScriptSectionBase& other);  // name, REM, TITLE
    virtual ~ScriptSectionBase();

    void SetName(const char* name);
    const std::string& GetName() const { return m_name; }

    // Non-zero (the length of the section's key-name list) when the section
    // holds at least one key; 0 when it is absent, empty or the file cannot be
    // read. Starts with Reset.
    virtual int Check(const char* file, bool reportMissing, bool reportPresent);
    // -1 when the section is absent (an absent SETTINGS_COMMON reads as present
    // and empty), else the number of TITLE and REM found (0 to 2). Derived
    // sections return 1 (success) or 0 (failure).
    virtual int Read(const char* file);
    // Writes TITLE and REM; false when the file cannot be opened for writing
    // or a key write fails.
    virtual bool Write(const char* file);
    // True when the file holds the section's head, with keys or without.
    bool IsPresent(const char* file) const;
    // TITLE and REM cleared (levels stay).
    virtual void Reset();

    // The head of TITLE, else its first parameter, else "".
    std::string GetTitle() const;
    void SetTitle(const char* text);
    // The head of REM, else its first parameter, else "".
    std::string GetRem() const;
    void SetRem(const char* text);

    // Key names of the section in file order, as the last successful Read
    // found them (a name holding a blank gives two entries).
    int GetSectionKeyCount() const { return static_cast<int>(m_keyNames.size()); }
    std::string GetSectionKeyName(int i) const;  // "" outside the list

    // One finished line (at most 2,046 characters) to the experiment log.
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Text of an IDS_ key in the language table ("@KEY@" when it has none).
    std::string Text(const char* idsKey) const;

protected:
    // Fills the key-name list from the file; false when the section has none.
    bool LoadKeyNames(const char* file);

    std::string m_name;
    LibResourceString* m_strings;
    std::vector<std::string> m_keyNames;
    ScriptKeyBase m_rem;
    ScriptKeyBase m_title;
    LogExperiment* m_log;
};
