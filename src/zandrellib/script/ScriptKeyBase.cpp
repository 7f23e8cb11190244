#include "ScriptKeyBase.h"

#include <cstdarg>
#include <cstdio>

ScriptKeyBase::ScriptKeyBase() : m_strings(nullptr), m_level(KEY_REQUIRED), m_log(nullptr) {}

ScriptKeyBase::ScriptKeyBase(const ScriptKeyBase& other)
    : m_strings(other.m_strings), m_level(other.m_level), m_log(other.m_log), m_keepEmpty(other.m_keepEmpty)
{
    SetHead(other.m_head.c_str());
    for (const std::string& p : other.m_params) AddParam(p.c_str());
}

ScriptKeyBase& ScriptKeyBase::operator=(const ScriptKeyBase& other)
{
    if (this == &other) return *this;
    Clear();
    m_level = other.m_level;
    m_keepEmpty = other.m_keepEmpty;
    SetHead(other.m_head.c_str());
    for (std::size_t i = 0; i < other.m_params.size(); ++i)
        SetParam(static_cast<int>(i), other.m_params[i].c_str());
    return *this;
}

ScriptKeyBase::~ScriptKeyBase() = default;

int ScriptKeyBase::SetMandatoryLevel(int level)
{
    int previous = m_level;
    m_level = level;
    return previous;
}

int ScriptKeyBase::KeyExists(const char*, const char*, const char*) { return 0; }

int ScriptKeyBase::Read(const char*, const char*, const char*, int, int)
{
    Clear();
    return 0;
}

bool ScriptKeyBase::Write(const char*, const char*, const char*, int) { return false; }

void ScriptKeyBase::Clear()
{
    m_rawValue.clear();
    m_head.clear();
    m_params.clear();
}

void ScriptKeyBase::SetValue(const char*) {}
std::string ScriptKeyBase::GetValue() { return m_rawValue; }
void ScriptKeyBase::SetHead(const char*) {}
std::string ScriptKeyBase::GetParam(int) const { return ""; }
std::string ScriptKeyBase::GetParamName(int) const { return ""; }
std::string ScriptKeyBase::GetParamValue(int) const { return ""; }
int ScriptKeyBase::FindParam(const char*) const { return -1; }
std::string ScriptKeyBase::GetParamValueByName(const char*) const { return ""; }
std::string ScriptKeyBase::GetParamValueItem(int, int) const { return ""; }
void ScriptKeyBase::AddParam(const char*) {}
void ScriptKeyBase::SetParam(int, const char*) {}
void ScriptKeyBase::AddNamedParam(const char*, const char*) {}
void ScriptKeyBase::SetKeepEmptyParams(bool keep) { m_keepEmpty = keep; }
void ScriptKeyBase::ParseValue(const char*) {}
std::string ScriptKeyBase::ComposeValue() const { return ""; }
std::string ScriptKeyBase::Trim(const char* text) { return text ? text : ""; }
bool ScriptKeyBase::IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
std::string ScriptKeyBase::FormatColor(const std::string&) { return "0x000000"; }
void ScriptKeyBase::Log(const char*, ...) const {}
std::string ScriptKeyBase::Text(const char* idsKey) const { return std::string("@") + idsKey + "@"; }
