#include "ScriptSectionBase.h"

ScriptSectionBase::ScriptSectionBase() : m_strings(nullptr), m_log(nullptr)
{
    m_rem.SetMandatoryLevel(KEY_OPTIONAL);
    m_title.SetMandatoryLevel(KEY_OPTIONAL);
}

ScriptSectionBase::ScriptSectionBase(const ScriptSectionBase& other)
    : m_name(other.m_name), m_strings(other.m_strings), m_rem(other.m_rem), m_title(other.m_title),
      m_log(other.m_log)
{
}

ScriptSectionBase& ScriptSectionBase::operator=(const ScriptSectionBase& other)
{
    if (this == &other) return *this;
    m_name = other.m_name;
    m_rem = other.m_rem;
    m_title = other.m_title;
    return *this;
}

ScriptSectionBase::~ScriptSectionBase() = default;

void ScriptSectionBase::SetName(const char* name) { m_name = name ? name : ""; }
int ScriptSectionBase::Check(const char*, bool, bool) { return 0; }
int ScriptSectionBase::Read(const char*) { return -1; }
bool ScriptSectionBase::Write(const char*) { return false; }
void ScriptSectionBase::Reset()
{
    m_title.Clear();
    m_rem.Clear();
}
std::string ScriptSectionBase::GetTitle() const { return ""; }
void ScriptSectionBase::SetTitle(const char* text) { m_title.SetHead(text); }
std::string ScriptSectionBase::GetRem() const { return ""; }
void ScriptSectionBase::SetRem(const char* text) { m_rem.SetHead(text); }
std::string ScriptSectionBase::GetSectionKeyName(int) const { return ""; }
void ScriptSectionBase::Log(const char*, ...) const {}
std::string ScriptSectionBase::Text(const char* idsKey) const { return std::string("@") + idsKey + "@"; }
bool ScriptSectionBase::LoadKeyNames(const char*) { return false; }
