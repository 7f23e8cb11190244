// ScriptBase: the writing of a whole script file. The model is written into
// the new content in memory together with what the editor's read kept aside
// (sections it did not take, the section it stopped at, comment lines), and
// the content replaces the file whole.
#include "ScriptBase.h"

#include <cerrno>
#include <filesystem>

#include "AsciiCase.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "LibProfile.h"
#include "Numbers.h"
#include "SaveFailureText.h"

bool ScriptBase::Save(const char* path, int mode) {
    m_path = path ? path : "";
    // The box says why under the path: what lies there, a full disk, a
    // missing right. An error older than this save says nothing of it.
    errno = 0;
    auto fail = [&]() {
        const std::string why = SaveFailureText(m_path, errno, [this](const char* key) { return Text(key); });
        if (why.empty())
            ErrorBox(Text("IDS_WARNING").c_str(), "%s %s", Text("IDS_CANNOT_SAVE_FILE").c_str(), m_path.c_str());
        else
            ErrorBox(Text("IDS_WARNING").c_str(), "%s %s\n%s", Text("IDS_CANNOT_SAVE_FILE").c_str(), m_path.c_str(),
                     why.c_str());
        m_ok = false;
        return false;
    };
    // The editor's mode replaces the file's content; any other mode writes
    // the script into the file as it stands. Either way the file must be one
    // that mode allows, and the old file is never touched before the new
    // content is whole.
    const bool replace = mode == LibProfile::MODE_ERASE;
    LibProfile target;
    if (!target.Open(m_path.c_str(), replace ? LibProfile::MODE_CREATE : mode)) return fail();
    std::string start;
    if (!replace && !ReadFileBytes(m_path, start) && std::filesystem::exists(m_path)) return fail();
    // Every key of the script goes into the new content in memory: a key the
    // file refuses fails the save before the disk is touched.
    std::string content;
    {
        platform::IniFile::Draft draft(m_path, start);
        if (!WriteAll(m_path.c_str())) return fail();
        content = draft.Content();
    }
    if (replace)
        content = m_comments.Place(
            content, [this](const std::string& section, const std::string& key) { return WrittenKeyOf(section, key); });
    // The one lasting way a whole file is saved: the content synced under a
    // temporary name beside the script, renamed over it, the folder synced.
    // A script reached through a symbolic link is written where the link
    // points, and keeps its permissions.
    if (!platform::ReplaceFile(m_path, content)) return fail();
    m_ok = true;
    return true;
}

bool ScriptBase::WriteAll(const char* file) {
    bool ok = true;
    ok = m_information.Write(file) && ok;
    if (!m_keptInformation.empty()) {
        LibProfile profile;
        ok = profile.Open(file, LibProfile::MODE_CREATE) && ok;
        for (const auto& [key, value] : m_keptInformation)
            ok = profile.WriteString("INFORMATION", key.c_str(), value.c_str()) && ok;
    }
    ok = platform::IniFile::EnsureSection(file, "INFORMATION") && ok;
    // A section the read never reached is kept whole in the file while the
    // model holds nothing for it.
    auto keptWhole = [&](const std::string& name) {
        for (const auto& kept : m_keptSections)
            if (platform::EqualsNoCase(kept.first, name)) return true;
        return false;
    };
    std::vector<std::string> written = {"INFORMATION"};
    // The section the read stopped at goes back line for line.
    auto writePartial = [&]() {
        ScriptKeyLines lines;
        if (!m_partial.Merge(m_events, m_trialData, lines, nullptr)) {
            ok = false;
            return;
        }
        const char* name = m_partial.GetName().c_str();
        LibProfile profile;
        ok = profile.Open(file, LibProfile::MODE_CREATE) && ok;
        for (const auto& [key, value] : lines) ok = profile.WriteString(name, key.c_str(), value.c_str()) && ok;
        ok = platform::IniFile::EnsureSection(file, name) && ok;
    };
    const bool trialDataKept =
        keptWhole("TRIAL_DATA") && m_trialData.GetRowCount() == 0 && m_trialData.GetColumnCount() == 0;
    if (m_partial.Is("TRIAL_DATA")) {
        writePartial();
        written.push_back("TRIAL_DATA");
    } else if (!trialDataKept) {
        ok = m_trialData.Write(file) && ok;
        ok = platform::IniFile::EnsureSection(file, "TRIAL_DATA") && ok;
        written.push_back("TRIAL_DATA");
    } else {
        WriteKept(file, "TRIAL_DATA", ok);
    }
    const bool eventsKept = keptWhole(m_events.GetName()) && m_events.GetCommandCount() == 0;
    if (m_partial.Is(m_events.GetName())) {
        writePartial();
    } else if (!eventsKept) {
        ok = m_events.Write(file) && ok;
        ok = platform::IniFile::EnsureSection(file, m_events.GetName().c_str()) && ok;
    } else {
        WriteKept(file, m_events.GetName(), ok);
    }
    written.push_back(m_events.GetName());
    for (int i = 0; i < GetGroupCount(); ++i) {
        const int number = GetGroupNumber(i);
        m_settings = m_groups[static_cast<std::size_t>(i)];
        m_settings.SetGroupNumber(number);
        m_settings.Write(file);
        // Keys with nothing to write are no failure of the save; a refused
        // write is.
        if (m_settings.LastWriteFailed()) ok = false;
        // A group keeps its head even with nothing in it: the groups after it
        // stay groups when the file is read again.
        ok = platform::IniFile::EnsureSection(file, m_settings.GetName().c_str()) && ok;
        written.push_back(m_settings.GetName());
    }
    LibProfile profile;
    const bool open = profile.Open(file, LibProfile::MODE_CREATE);
    for (const auto& kept : m_keptSections) {
        bool taken = false;
        for (const std::string& name : written) taken = taken || platform::EqualsNoCase(name, kept.first);
        if (taken) continue;
        ok = open && ok;
        WriteKept(file, kept.first, ok);
    }
    return ok;
}

void ScriptBase::WriteKept(const char* file, const std::string& section, bool& ok) {
    for (const auto& [name, lines] : m_keptSections) {
        if (!platform::EqualsNoCase(name, section)) continue;
        if (lines.empty()) {
            ok = platform::IniFile::EnsureSection(file, name.c_str()) && ok;
            return;
        }
        LibProfile profile;
        ok = profile.Open(file, LibProfile::MODE_CREATE) && ok;
        for (const auto& [key, value] : lines) ok = profile.WriteString(name.c_str(), key.c_str(), value.c_str()) && ok;
        return;
    }
}

std::string ScriptBase::WrittenKeyOf(const std::string& section, const std::string& key) const {
    // The event section is written under new names (X10, X20, ...) unless it
    // is written back as read.
    if (!platform::EqualsNoCase(section, m_events.GetName()) || m_partial.Is(section)) return key;
    // A section the read never reached is written back under its own names.
    for (const auto& kept : m_keptSections)
        if (platform::EqualsNoCase(kept.first, section) && m_events.GetCommandCount() == 0) return key;
    if (platform::EqualsNoCase(key, "TITLE") || platform::EqualsNoCase(key, "REM")) return key;
    for (int i = 0; i < m_events.GetCommandCount(); ++i)
        if (platform::EqualsNoCase(m_events.GetCommandSourceKey(i), key))
            return platform::FormatC("%s%d", "X", (i + 1) * 10);
    return "";
}

std::vector<std::string> ScriptBase::GetLinesASaveWouldLose() const {
    std::vector<std::string> lost;
    if (m_partial.IsEmpty()) return lost;
    ScriptKeyLines merged;
    m_partial.Merge(m_events, m_trialData, merged, &lost);
    return lost;
}
