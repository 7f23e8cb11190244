// ScriptBase: the object, the runner's read of one group, the sections'
// accessors, references and messages.
#include "ScriptBase.h"

#include <cstdarg>
#include <fstream>
#include <sstream>

#include "IniFile.h"
#include "LibProfile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Numbers.h"

ScriptBase::ScriptBase() {
    // Either instance may be null; Log, ErrorBox and Text each check before using it.
    m_strings = LibResourceString::GetInstance();
    m_log = LogExperiment::GetInstance();
    // Only the base version runs here: a subclass's Reset, which sets its key levels, is not
    // reached from this constructor.
    ScriptBase::Reset();
}

ScriptBase::~ScriptBase() { ScriptBase::ClearSections(); }

// Clears the whole model and makes group 1 current, but leaves the two editor flags
// m_newCommonGroup and m_newGroup as they are.
void ScriptBase::Reset() {
    m_ok = false;
    m_currentGroup = 1;
    m_commonPresent = false;
    ScriptBase::ClearSections();
    m_groups.clear();
    m_groupNumbers.clear();
    m_keptSections.clear();
    m_keptInformation.clear();
    m_comments.Clear();
    m_partial.Clear();
}

void ScriptBase::ClearSections() {
    m_information.Reset();
    m_trialData.Reset();
    m_events.Reset();
    m_extra.Reset();
    m_settings.Reset();
}

void ScriptBase::SetFilePath(const char* path) { m_path = path ? path : ""; }

// Returns true with an empty out for an empty file; false when the file cannot be opened or the
// read hits a stream error.
bool ScriptBase::ReadFileBytes(const std::string& path, std::string& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return !in.bad();
}

// ---- The runner's read -------------------------------------------------------

bool ScriptBase::Open(const char* path, int group, bool allGroups) {
    // Reset comes first, so a failed open or load leaves nothing of an earlier script; m_ok then
    // stays true until a step fails.
    Reset();
    m_ok = true;
    m_path = path ? path : "";
    LibProfile file;
    // The profile is opened only to see that the file can be read, and it closes when the function
    // returns; the sections then read the path themselves.
    if (!file.Open(m_path.c_str(), LibProfile::MODE_READ)) {
        ErrorBox(Text("IDS_EXPERIMENT_CANCELED").c_str(), "%s %s", Text("IDS_CANNOT_READ_FILE").c_str(),
                 m_path.c_str());
        m_ok = false;
        return false;
    }
    // Set after the check and before Load, which reads this group's settings.
    m_currentGroup = group;
    if (!Load(allGroups)) m_ok = false;
    return m_ok;
}

// A required section read: a head without keys is an empty section, as the
// editor writes one that holds nothing yet, and reads with nothing in it.
bool ScriptBase::ReadRequired(ScriptSectionBase& section, const char* path) {
    if (section.Read(path) > 0) return true;
    // Read returns the number of keys it took; a section whose head is there with no keys under it
    // counts as read, and a missing one fails.
    return section.IsPresent(path) && platform::IniFile::GetKeyNames(path, section.GetName().c_str()).empty();
}

bool ScriptBase::Load(bool allGroups) {
    if (allGroups) return LoadAllGroups();
    const char* path = m_path.c_str();
    if (!ReadRequired(m_information, path)) return false;
    if (!ReadRequired(m_trialData, path)) return false;
    m_settings.SetGroupNumber(m_currentGroup);
    // Trial data is read before the settings because the settings group is checked against its row
    // count.
    if (!m_settings.ReadGroupChecked(path, m_trialData.GetRowCount())) return false;
    const std::string commands = m_settings.GetTrialCommandsSection();
    // A settings group that names no command section leaves the event section under the name the
    // subclass gave it.
    if (!commands.empty()) m_events.SetName(commands.c_str());
    // Each break section is read into m_extra in turn, each replacing the last, so this only
    // checks that every one can be read.
    for (int i = 0; i < m_settings.GetBreakCount(); ++i)
        if (!ReadCommandSection(m_settings.GetBreakSection(i).c_str())) return false;
    return ReadRequired(m_events, path);
}

bool ScriptBase::ReadCommandSection(const char* name) {
    if (!name || !*name) return false;
    m_extra.SetName(name);
    // Unlike ReadRequired, a section with no keys fails here.
    return m_extra.Read(m_path.c_str()) > 0;
}

// ---- Trial data -------------------------------------------------------------

std::string ScriptBase::GetTrialDataRem() const { return m_trialData.GetRem(); }
void ScriptBase::SetTrialDataRem(const char* text) { m_trialData.SetRem(text); }
int ScriptBase::GetTrialDataRowCount() const { return m_trialData.GetRowCount(); }
int ScriptBase::GetTrialDataColumnCount() const { return m_trialData.GetColumnCount(); }
std::string ScriptBase::GetTrialDataCell(int column, int row) const { return m_trialData.GetCell(column, row); }
void ScriptBase::SetTrialDataCell(int column, int row, const char* text) { m_trialData.SetCell(column, row, text); }
int ScriptBase::GetTrialDataFieldCount() const { return m_trialData.GetFieldCount(); }
std::string ScriptBase::GetTrialDataFieldName(int i) const { return m_trialData.GetFieldName(i); }
void ScriptBase::SetTrialDataFieldName(int i, const char* name) { m_trialData.SetFieldName(i, name); }
void ScriptBase::ResetTrialData() { m_trialData.Reset(); }

// ---- Trial commands -----------------------------------------------------------

std::string ScriptBase::GetEventFirstParam(int index, int trial) {
    return ResolveTrialText(m_events.GetTrialCommand(index).first, trial);
}

std::string ScriptBase::GetEventParamByName(const char* name, int index, int trial) {
    return ResolveTrialText(m_events.GetTrialCommand(index).Named(name), trial);
}

std::string ScriptBase::ResolveTrialText(const TrialText& text, int trial) {
    std::string resolved;
    // The resolved cell comes back through the out argument; on a failed reference the text as
    // written is used.
    return m_trialData.ResolveFieldRef(text, trial, resolved) ? resolved : text.text;
}

int ScriptBase::GetEventCommandCount() const { return m_events.GetCommandCount(); }
int ScriptBase::GetEventCommandId(int index) const { return m_events.GetCommandId(index); }
std::string ScriptBase::GetEventText(int index) const { return m_events.GetCommandText(index); }

// ---- References and messages ---------------------------------------------------

bool ScriptBase::ResolveTrialField(std::string& text, int trial) {
    // Skips the lookup when nothing in the text could be a reference.
    if (text.find('#') == std::string::npos) return true;
    return m_trialData.ResolveFieldRef(text, trial);
}

void ScriptBase::Log(const char* format, ...) const {
    if (!m_log) return;
    va_list args;
    va_start(args, format);
    // Formatted through FormatV with a limit of 2047, then written as a plain "%s" so that percent
    // signs in the text are not read as format again.
    const std::string text = platform::FormatV(2047, format, args);
    va_end(args);
    m_log->Write("%s", text.c_str());
}

void ScriptBase::ErrorBox(const char* caption, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(2047, format, args);
    va_end(args);
    // The message is always formatted, but it is shown through the static ShowError only when a
    // log instance exists.
    if (!m_log) return;
    LogExperiment::ShowError(caption, "%s", text.c_str());
}

std::string ScriptBase::Text(const char* idsKey) const {
    // Without the string table the key comes back marked, as "@IDS_WARNING@", so the missing table
    // stays visible in the text.
    if (!m_strings) return std::string("@") + idsKey + "@";
    return m_strings->GetString(idsKey);
}
