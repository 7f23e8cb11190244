// ScriptBase: the editor's read of every settings group. The read stops at
// the first section that fails; that section keeps what was read of it, and
// what the model does not carry (sections the read did not take, the lines of
// the section it stopped at, comment lines) is kept aside for the save.
#include "ScriptBase.h"

#include "AsciiCase.h"
#include "IniFile.h"

bool ScriptBase::LoadAllGroups() {
    Reset();
    const char* path = m_path.c_str();
    bool trialDataReached = false;
    bool eventsReached = false;
    bool trialDataFailed = false;
    bool eventsFailed = false;
    bool ok = ReadRequired(m_information, path);
    if (ok) {
        trialDataReached = true;
        ok = ReadRequired(m_trialData, path);
        trialDataFailed = !ok;
    }
    if (ok) {
        const int rows = m_trialData.GetRowCount();
        for (int i = 0;; ++i) {
            m_settings.Reset();
            m_settings.SetGroupNumber(i);
            const int r = m_settings.ReadGroup(path, rows, i);
            if (r == 0) break;
            if (r == 1) {
                m_groups.push_back(m_settings);
                m_groupNumbers.push_back(i);
                if (i == 0) m_commonPresent = true;
            }
        }
        m_settings.Reset();
        eventsReached = true;
        ok = ReadRequired(m_events, path);
        eventsFailed = !ok;
    }
    KeepUnloadedSections(trialDataReached, eventsReached);
    if (trialDataFailed) m_partial.Keep(m_path, m_trialData);
    if (eventsFailed) m_partial.Keep(m_path, m_events);
    ReadComments();
    return ok;
}

void ScriptBase::KeepUnloadedSections(bool trialDataReached, bool eventsReached) {
    m_keptSections.clear();
    m_keptInformation.clear();
    const std::string path = m_path;
    for (const std::string& section : platform::IniFile::GetSectionNames(path)) {
        if (platform::EqualsNoCase(section, "INFORMATION")) {
            static const char* const edited[] = {"TITLE", "REM", "AUTHOR", "DATE", "PURPOSE", "VERSION"};
            for (auto& line : scriptlines::Of(path, section)) {
                bool known = false;
                for (const char* key : edited) known = known || platform::EqualsNoCase(line.first, key);
                if (!known && !line.second.empty()) m_keptInformation.push_back(line);
            }
            continue;
        }
        if (trialDataReached && platform::EqualsNoCase(section, "TRIAL_DATA")) continue;
        if (eventsReached && platform::EqualsNoCase(section, m_events.GetName())) continue;
        bool loaded = false;
        for (const ScriptSectionSettings& group : m_groups)
            loaded = loaded || platform::EqualsNoCase(section, group.GetName());
        if (loaded) continue;
        m_keptSections.emplace_back(section, scriptlines::Of(path, section));
    }
}

void ScriptBase::ReadComments() {
    m_comments.Clear();
    std::string content;
    if (!ReadFileBytes(m_path, content)) return;
    m_comments.Read(content);
}
