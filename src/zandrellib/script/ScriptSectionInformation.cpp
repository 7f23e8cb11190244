/*
 * Reads, writes and resets the six optional keys of the INFORMATION section: author, date,
 * purpose, version, title and remark. Read logs each key's head, or a missing-option text, and
 * succeeds whenever the section itself reads. Write tries every key even after one fails. SetTitle
 * and SetRem keep the section's own keys and the TITLE/REM pair of the base class equal.
 */
#include "ScriptSectionInformation.h"

ScriptSectionInformation::ScriptSectionInformation() {
    SetName("INFORMATION");
    for (ScriptKeyBase* key : {&m_author, &m_date, &m_purpose, &m_version, &m_ownTitle, &m_ownRem})
        key->SetMandatoryLevel(KEY_OPTIONAL);
}

int ScriptSectionInformation::Read(const char* file) {
    if (ScriptSectionBase::Read(file) < 0) return 0;
    struct Line {
        ScriptKeyBase* key;
        const char* name;
        const char* label;
    };
    const Line lines[] = {
        {&m_author, "AUTHOR", "IDS_AUTHOR"},    {&m_date, "DATE", "IDS_DATE"},
        {&m_purpose, "PURPOSE", "IDS_PURPOSE"}, {&m_version, "VERSION", "IDS_VERSION"},
        {&m_ownTitle, "TITLE", "IDS_TITLE"},    {&m_ownRem, "REM", "IDS_REM"},
    };
    for (const Line& line : lines) {
        // Starts from the missing-option text and takes the key's head only when the key read
        // gives nonzero.
        std::string shown = Text("IDS_OPTION_MISSING");
        if (line.key->Read(file, m_name.c_str(), line.name)) shown = line.key->GetHead();
        Log("%s : %s", Text(line.label).c_str(), shown.c_str());
    }
    return 1;
}

bool ScriptSectionInformation::Write(const char* file) {
    if (!ScriptSectionBase::Write(file)) return false;
    const char* section = m_name.c_str();
    bool ok = m_date.Write(file, section, "DATE", 0);
    // Each key is written before `&& ok` is tested, so one failed write does not stop the writes
    // after it.
    ok = m_author.Write(file, section, "AUTHOR", 0) && ok;
    ok = m_version.Write(file, section, "VERSION", 0) && ok;
    ok = m_purpose.Write(file, section, "PURPOSE", 0) && ok;
    ok = m_ownTitle.Write(file, section, "TITLE", 0) && ok;
    ok = m_ownRem.Write(file, section, "REM", 0) && ok;
    return ok;
}

void ScriptSectionInformation::Reset() {
    ScriptSectionBase::Reset();
    for (ScriptKeyBase* key : {&m_author, &m_date, &m_purpose, &m_version, &m_ownTitle, &m_ownRem}) key->Clear();
}

void ScriptSectionInformation::SetTitle(const char* text) {
    m_ownTitle.SetHead(text);
    m_title = m_ownTitle;
}

void ScriptSectionInformation::SetRem(const char* text) {
    m_ownRem.SetHead(text);
    m_rem = m_ownRem;
}
