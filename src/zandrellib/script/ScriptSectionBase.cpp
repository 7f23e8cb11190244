/*
 * Handles the TITLE and REM keys shared by every section. Check opens the file and gives the
 * section's key count, Read builds on Check to log, gather key names and read both keys, and Write
 * puts them back. The string table and experiment log are singletons taken at construction and
 * shared by copies; assignment keeps the target's own pointers.
 */
#include "ScriptSectionBase.h"

#include <strings.h>

#include "IniFile.h"

#include <cstdarg>
#include <cstdio>

#include "LibProfile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Numbers.h"

ScriptSectionBase::ScriptSectionBase()
    : m_strings(LibResourceString::GetInstance()), m_log(LogExperiment::GetInstance()) {
    // Neither key is required; these levels survive Reset, which clears only values.
    m_rem.SetMandatoryLevel(KEY_OPTIONAL);
    m_title.SetMandatoryLevel(KEY_OPTIONAL);
}

ScriptSectionBase::ScriptSectionBase(const ScriptSectionBase& other)
    : m_name(other.m_name),
      m_strings(other.m_strings),
      m_rem(other.m_rem),
      m_title(other.m_title),
      m_log(other.m_log) {}

ScriptSectionBase& ScriptSectionBase::operator=(const ScriptSectionBase& other) {
    if (this == &other) return *this;
    m_name = other.m_name;
    m_rem = other.m_rem;
    m_title = other.m_title;
    return *this;
}

ScriptSectionBase::~ScriptSectionBase() = default;

void ScriptSectionBase::SetName(const char* name) { m_name = name ? name : ""; }

int ScriptSectionBase::Check(const char* file, bool reportMissing, bool reportPresent) {
    // Reset first, so a missing file or section leaves TITLE and REM empty rather than holding
    // values from an earlier read.
    Reset();
    LibProfile profile;
    if (!file || !profile.Open(file, LibProfile::MODE_READ)) {
        if (reportMissing) Log("!! %s '%s' !!", Text("IDS_CANNOT_READ_FILE").c_str(), file ? file : "");
        return 0;
    }
    // An empty name counts as absent without asking the file.
    const int n = m_name.empty() ? 0 : profile.KeyExists(m_name.c_str(), nullptr);
    if (n != 0) {
        if (reportPresent)
            Log("%s [%s] %s", Text("IDS_SECTION").c_str(), m_name.c_str(), Text("IDS_AVAILABLE").c_str());
    } else if (reportMissing) {
        Log("!! %s [%s] %s !!", Text("IDS_SECTION").c_str(), m_name.c_str(), Text("IDS_MISSING").c_str());
    }
    return n;
}

bool ScriptSectionBase::IsPresent(const char* file) const {
    if (!file || m_name.empty()) return false;
    for (const std::string& name : platform::IniFile::GetSectionNames(file))
        if (strcasecmp(name.c_str(), m_name.c_str()) == 0) return true;
    return false;
}

int ScriptSectionBase::Read(const char* file) {
    m_keyNames.clear();
    const int present = Check(file, true, false);
    if (present != 0) {
        Log("\n--- %s [%s] ---", Text("IDS_READING_SECTION").c_str(), m_name.c_str());
        LoadKeyNames(file);
    } else if (m_name != "SETTINGS_COMMON") {
        return -1;
    }
    int result = 0;
    if (m_title.Read(file, m_name.c_str(), "TITLE")) {
        Log("%s : %s", Text("IDS_TITLE").c_str(), GetTitle().c_str());
        ++result;
    }
    if (m_rem.Read(file, m_name.c_str(), "REM")) ++result;
    return result;
}

bool ScriptSectionBase::Write(const char* file) {
    LibProfile profile;
    if (!file || !profile.Open(file, LibProfile::MODE_CREATE)) {
        Log("!! %s '%s' !!", Text("IDS_CANNOT_WRITE_FILE").c_str(), file ? file : "");
        return false;
    }
    bool ok = m_title.Write(file, m_name.c_str(), "TITLE", 0);
    // The REM write is called before the && so it runs even when the TITLE write failed.
    ok = m_rem.Write(file, m_name.c_str(), "REM", 0) && ok;
    return ok;
}

void ScriptSectionBase::Reset() {
    m_title.Clear();
    m_rem.Clear();
}

namespace {

// The head of a key, else its first parameter, else "".
std::string HeadOrFirstParam(const ScriptKeyBase& key) {
    std::string head = key.GetHead();
    return head.empty() ? key.GetParam(0) : head;
}

}  // namespace

std::string ScriptSectionBase::GetTitle() const { return HeadOrFirstParam(m_title); }
void ScriptSectionBase::SetTitle(const char* text) { m_title.SetHead(text); }
std::string ScriptSectionBase::GetRem() const { return HeadOrFirstParam(m_rem); }
void ScriptSectionBase::SetRem(const char* text) { m_rem.SetHead(text); }

std::string ScriptSectionBase::GetSectionKeyName(int i) const {
    if (i < 0 || i >= GetSectionKeyCount()) return "";
    return m_keyNames[static_cast<std::size_t>(i)];
}

void ScriptSectionBase::Log(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    // The line is cut to at most 2,046 characters; with no log it goes to stderr with a marker so
    // it stands out.
    const std::string text = platform::FormatV(2046, format, args);
    va_end(args);
    if (m_log)
        m_log->Write("%s", text.c_str());
    else
        std::fprintf(stderr, "<<< LOG >>>> %s\n", text.c_str());
}

std::string ScriptSectionBase::Text(const char* idsKey) const {
    // With no string table the key comes back wrapped in @, so a missing text is visible on
    // screen.
    if (!m_strings) return std::string("@") + (idsKey ? idsKey : "") + "@";
    return m_strings->GetString(idsKey);
}

bool ScriptSectionBase::LoadKeyNames(const char* file) {
    m_keyNames.clear();
    LibProfile profile;
    if (!file || !profile.Open(file, LibProfile::MODE_READ)) return false;
    if (!profile.ReadKeyNames(m_name.c_str())) return false;
    for (int i = 0; i < profile.GetKeyCount(); ++i) m_keyNames.push_back(profile.GetKeyName(i));
    return true;
}
