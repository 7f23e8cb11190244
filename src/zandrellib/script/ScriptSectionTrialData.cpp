/*
 * Loads, checks, edits and writes a trial table: FIELDS holds optional column names and each
 * TRIALn key holds one row of cells. Read resets everything and rejects any key other than TITLE,
 * REM, FIELDS or one beginning with TRIAL. It then reads TRIAL1 up to the number of row keys it
 * counted, and requires every row to have the same nonzero cell count. Read, SetCell and
 * ResolveFieldRef share m_columnCount, and a reference is accepted only for a column below it.
 * Rows are 0-based here and are written back as TRIAL1, TRIAL2 and so on.
 */
#include "ScriptSectionTrialData.h"

#include <cstdio>
#include <utility>

#include "AsciiCase.h"
#include "Numbers.h"

namespace {

// Builds the key name of a 1-based row, e.g. 3 gives TRIAL3; 32 bytes hold any int.
std::string RowKeyName(int number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%d", "TRIAL", number);
    return buffer;
}

}  // namespace

ScriptSectionTrialData::ScriptSectionTrialData() {
    SetName("TRIAL_DATA");
    m_fields.SetMandatoryLevel(KEY_OPTIONAL);
    m_fields.SetKeepEmptyParams(true);
}

ScriptKeyBase ScriptSectionTrialData::NewRow() const {
    ScriptKeyBase row;
    row.SetMandatoryLevel(KEY_REQUIRED);
    row.SetKeepEmptyParams(true);
    return row;
}

// Read calls this first, so reading again never keeps rows or a column count from before.
void ScriptSectionTrialData::Reset() {
    ScriptSectionBase::Reset();
    m_fields.Clear();
    m_rows.clear();
    m_columnCount = 0;
}

int ScriptSectionTrialData::Read(const char* file) {
    Reset();
    if (ScriptSectionBase::Read(file) < 0) return 0;
    const char* section = m_name.c_str();
    bool ok = true;

    if (m_rem.Read(file, section, "REM"))
        Log("%s : %s", Text("IDS_REM").c_str(), GetRem().c_str());
    else
        Log("%s : %s", Text("IDS_REM").c_str(), Text("IDS_OPTION_MISSING").c_str());

    if (m_fields.Read(file, section, "FIELDS")) {
        for (int i = 0; i < m_fields.GetParamCount(); ++i)
            Log("\t%s n\xB0%d : %s", Text("IDS_FIELDS").c_str(), i + 1, m_fields.GetParam(i).c_str());
    } else {
        Log("%s : %s", Text("IDS_FIELDS").c_str(), Text("IDS_OPTION_MISSING").c_str());
    }

    int rowKeys = 0;
    for (const std::string& name : m_keyNames) {
        if (name == "TITLE" || name == "REM" || name == "FIELDS") continue;
        // Any key beginning with TRIAL is only counted here, and the rows read afterwards are
        // TRIAL1 up to that count: keys TRIAL1 and TRIAL3 make TRIAL1 and TRIAL2 be read, and the
        // missing TRIAL2 fails the table.
        if (name.compare(0, 5, "TRIAL") == 0) {
            ++rowKeys;
            continue;
        }
        Log("!! [%s] %s : %s !!", section, Text("IDS_UNEXPECTED_KEY").c_str(), name.c_str());
        ok = false;
    }
    // Every unexpected key has been logged by now, and no row is read.
    if (!ok) return 0;

    m_columnCount = 0;
    for (int l = 0; l < rowKeys; ++l) {
        const std::string keyName = RowKeyName(l + 1);
        ScriptKeyBase row = NewRow();
        // A missing number is logged by the key read and fails the table:
        // loading it empty would shift every later row and lose the last one.
        if (!row.Read(file, section, keyName.c_str())) {
            ok = false;
            continue;
        }
        const int cells = row.GetParamCount();
        // A failed read stores nothing, so the next stored row grows the vector past it and fills
        // the gap with an empty NewRow; e.g. with TRIAL2 missing, storing TRIAL3 at index 2 leaves
        // index 1 empty.
        if (static_cast<int>(m_rows.size()) <= l) m_rows.resize(static_cast<std::size_t>(l) + 1, NewRow());
        m_rows[static_cast<std::size_t>(l)] = std::move(row);
        // The first row with any cell fixes the column count, e.g. 3; a later row of 2 or 0 cells
        // fails here.
        if (m_columnCount == 0) {
            m_columnCount = cells;
        } else if (cells != m_columnCount) {
            ok = false;
            Log("!! [%s] %s%d : %s (%d / %d %s) !!", section, "TRIAL", l + 1, Text("IDS_INCORRECT_NUM_PARAM").c_str(),
                cells, m_columnCount, Text("IDS_FIELDS").c_str());
        }
    }
    // Rows without any cell before the first row that has cells were not
    // compared yet; they are as wrong as a short row further down.
    if (m_columnCount != 0) {
        for (int l = 0; l < static_cast<int>(m_rows.size()); ++l) {
            const ScriptKeyBase& row = m_rows[static_cast<std::size_t>(l)];
            if (row.GetParamCount() != 0) break;
            if (row.GetRawValue().empty()) continue;  // missing row, already logged
            ok = false;
            Log("!! [%s] %s%d : %s (%d / %d %s) !!", section, "TRIAL", l + 1, Text("IDS_INCORRECT_NUM_PARAM").c_str(),
                0, m_columnCount, Text("IDS_FIELDS").c_str());
        }
    }
    // Also reached with no TRIAL key at all, so an empty table is refused.
    if (m_columnCount == 0) {
        ok = false;
        Log("!! [%s] : %s !!", section, Text("IDS_INCORRECT_NUM_PARAM").c_str());
    }
    if (ok)
        Log("[%s] : %s (%d %s x %d %s)", section, Text("IDS_CORRECT").c_str(), m_columnCount,
            Text("IDS_COLUMNS").c_str(), rowKeys, Text("IDS_ROWS").c_str());
    return ok ? 1 : 0;
}

bool ScriptSectionTrialData::Write(const char* file) {
    if (!ScriptSectionBase::Write(file)) return false;
    const char* section = m_name.c_str();
    // Each write runs even after an earlier one failed, because the call stands left of && ok; the
    // result is false if any write failed.
    bool ok = m_rem.Write(file, section, "REM", 0);
    ok = m_fields.Write(file, section, "FIELDS", 0) && ok;
    for (int r = 0; r < GetRowCount(); ++r)
        ok = m_rows[static_cast<std::size_t>(r)].Write(file, section, RowKeyName(r + 1).c_str(), 0) && ok;
    return ok;
}

std::string ScriptSectionTrialData::GetFieldName(int i) const { return m_fields.GetParam(i); }

void ScriptSectionTrialData::SetFieldName(int i, const char* name) { m_fields.SetParam(i, name); }

std::string ScriptSectionTrialData::GetCell(int column, int row) const {
    if (row < 0 || row >= GetRowCount()) return "";
    return m_rows[static_cast<std::size_t>(row)].GetParam(column);
}

void ScriptSectionTrialData::SetCell(int column, int row, const char* text) {
    if (column < 0 || row < 0) return;
    if (row >= GetRowCount()) m_rows.resize(static_cast<std::size_t>(row) + 1, NewRow());
    ScriptKeyBase& key = m_rows[static_cast<std::size_t>(row)];
    key.SetParam(column, text);
    // The column count follows the row just edited, not the widest row, and ResolveFieldRef checks
    // references against it.
    m_columnCount = key.GetParamCount();
}

int ScriptSectionTrialData::HasKey(const char* file, const char* key) const {
    return ScriptKeyBase::KeyExists(file, m_name.c_str(), key);
}

bool ScriptSectionTrialData::ResolveFieldRef(std::string& text, int row) {
    if (text.find('#') == std::string::npos) return true;
    // The parsed TrialText keeps its own copy of text, so the cell can be written back into text
    // itself.
    return ResolveFieldRef(TrialText::Of(text), row, text);
}

bool ScriptSectionTrialData::ResolveFieldRef(const TrialText& ref, int row, std::string& out) {
    if (!ref.reference) {
        out = ref.text;
        return true;
    }
    // Plain texts pass with any row; only references need a row inside the table.
    if (row < 0 || row >= GetRowCount()) return false;
    long long n = ref.column;
    if (n == -1) {
        // The name is upper case already: a name of FIELDS in any case is it.
        for (int i = 0; i < m_fields.GetParamCount(); ++i) {
            if (platform::EqualsNoCase(m_fields.GetParam(i), ref.name)) {
                n = i;
                break;
            }
        }
    }
    // Compared as long long against the column count: #3 gives column 2, read when there are at
    // least 3 columns, and #WORD, whose column is -1, takes the index of a FIELDS name Word.
    if (n >= 0 && n < m_columnCount) {
        out = GetCell(static_cast<int>(n), row);
        return true;
    }
    // References count columns from 1, so four columns print max=#4.
    Log("!! %s : %s (max=#%d)", ref.text.c_str(), Text("IDS_WRONG_PARAM").c_str(), m_columnCount);
    return false;
}
