#pragma once
// The TRIAL_DATA section: the table of an experiment, one row per trial
// (TRIAL1, TRIAL2, ...), one cell per parameter, with optional column names
// in FIELDS. Resolves the "#" references (#3, #WORD) of settings and commands.
#include <string>
#include <vector>

#include "ScriptKeyBase.h"
#include "ScriptSectionBase.h"
#include "TrialText.h"

class ScriptSectionTrialData : public ScriptSectionBase {
public:
    ScriptSectionTrialData();

    // 1 when the section is present and valid: only TITLE, REM, FIELDS and
    // TRIALn keys, rows numbered from 1 without a gap, every row with the same
    // number of cells (at least one). Every problem is logged.
    int Read(const char* file) override;
    bool Write(const char* file) override;
    void Reset() override;

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return m_columnCount; }
    int GetFieldCount() const { return m_fields.GetParamCount(); }
    std::string GetFieldName(int i) const;  // "" outside the list
    void SetFieldName(int i, const char* name);
    // "" outside the table or when the row is shorter.
    std::string GetCell(int column, int row) const;
    // Grows the table and the row as needed; the column count becomes the
    // cell count of that row. Negative positions are ignored.
    void SetCell(int column, int row, const char* text);
    // Length of the value of key in this section of file; 0 when absent.
    int HasKey(const char* file, const char* key) const;

    // A text holding "#" is a reference to one column (a number from 1, or a
    // FIELDS name in any case) of a 0-based row, and is replaced by that cell.
    // false, text unchanged, for an unknown column (logged) or a row outside
    // the table.
    bool ResolveFieldRef(std::string& text, int row);
    // The same for a text taken apart once: out becomes the text, or the
    // row's cell for a reference; false, out unchanged, as above.
    bool ResolveFieldRef(const TrialText& ref, int row, std::string& out);

private:
    ScriptKeyBase NewRow() const;

    ScriptKeyBase m_fields;
    std::vector<ScriptKeyBase> m_rows;
    int m_columnCount = 0;
};
