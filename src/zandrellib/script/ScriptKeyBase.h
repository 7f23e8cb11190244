#pragma once
// One key line of a script section, KEY=value. A value is a head (free text)
// followed by parameters in angle brackets: TEXT_FORMAT=<FONT Arial><SIZE 24>.
// A parameter that holds "<" or ">" is written between "<%separator%" and
// "%separator%>". The typed keys of the settings groups derive from this class.
#include <string>
#include <vector>

class LibResourceString;
class LogExperiment;

// Level bits: what a missing or a present key logs when it is read.
constexpr int KEY_REQUIRED = 1;    // missing: logged, read gives 0
constexpr int KEY_OPTIONAL = 2;    // missing: silent, read gives 0
constexpr int KEY_UNEXPECTED = 4;  // present: logged, then read all the same

// Opener and closer of a parameter whose text holds "<" or ">".
constexpr const char* SEPARATOR_OPEN = "<%separator%";
constexpr const char* SEPARATOR_CLOSE = "%separator%>";

class ScriptKeyBase {
public:
    ScriptKeyBase();
    ScriptKeyBase(const ScriptKeyBase& other);
    ScriptKeyBase& operator=(const ScriptKeyBase& other);
    // Moving keeps the value as it stands, so a table of rows grows without
    // copying (and recomposing) every row it already holds.
    ScriptKeyBase(ScriptKeyBase&& other) noexcept = default;
    ScriptKeyBase& operator=(ScriptKeyBase&& other) noexcept = default;
    virtual ~ScriptKeyBase();

    // Levels. SetMandatoryLevel returns the previous level.
    int SetMandatoryLevel(int level);
    int GetMandatoryLevel() const { return m_level; }
    int IsRequired() const { return m_level & KEY_REQUIRED; }
    int IsOptional() const { return m_level & KEY_OPTIONAL; }
    int IsUnexpected() const { return m_level & KEY_UNEXPECTED; }

    // Length of the stored value (at most 255); 0 when the file cannot be
    // read, the key is missing or its value is empty.
    static int KeyExists(const char* file, const char* section, const char* key);

    // 1 when the key was read, 0 when it is absent (or empty). levelOverride 0
    // means the key's own level. trialCount serves the trial-order key only.
    virtual int Read(const char* file, const char* section, const char* key, int levelOverride = 0, int trialCount = 0);
    // Writes the composed value; formatKind 0 for plain keys, 1, 2, 4 or 8 for
    // the display formats (colours turned to file order, some names removed).
    // An empty value (or "<>" for a key that drops empty parameters) writes
    // nothing and counts as success.
    virtual bool Write(const char* file, const char* section, const char* key, int formatKind = 0);
    // Empties raw value, head and parameters; the level stays.
    virtual void Clear();

    // Value access.
    void SetValue(const char* text);
    std::string GetValue();  // recomposes and stores the raw value
    const std::string& GetRawValue() const { return m_rawValue; }
    std::string GetHead() const { return m_head; }
    void SetHead(const char* text);
    int GetParamCount() const { return static_cast<int>(m_params.size()); }
    // Index accessors give "" (or -1) outside the list, never anything worse.
    std::string GetParam(int i) const;
    std::string GetParamName(int i) const;
    std::string GetParamValue(int i) const;
    int FindParam(const char* name) const;  // exact, with case; -1 when none
    std::string GetParamValueByName(const char* name) const;
    std::string GetParamValueItem(int i, int n) const;
    void AddParam(const char* text);
    void SetParam(int i, const char* text);  // grows with empty entries; i < 0 ignored
    void AddNamedParam(const char* name, const char* value);

    // Tables (trial-data rows, column names) must keep their empty cells, or
    // the columns after them would shift: such a key composes an empty
    // parameter as "<>" and writes a value of "<>".
    void SetKeepEmptyParams(bool keep);
    bool GetKeepEmptyParams() const { return m_keepEmpty; }

    // Helpers for the typed keys.
    void ParseValue(const char* text);
    std::string ComposeValue() const;
    static std::string Trim(const char* text);
    static std::string Trim(const std::string& text) { return Trim(text.c_str()); }
    static bool IsWhite(char c);
    // A colour in memory order (0x00BBGGRR, read with "%i") in file order "0x%06x".
    static std::string FormatColor(const std::string& text);
    // One finished line (at most 2,046 characters) to the experiment log.
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Text of an IDS_ key in the language table ("@KEY@" when it has none).
    std::string Text(const char* idsKey) const;

protected:
    LibResourceString* m_strings;
    std::string m_rawValue;
    std::string m_head;
    std::vector<std::string> m_params;
    int m_level;
    LogExperiment* m_log;
    bool m_keepEmpty = false;
};
