#pragma once
// The INFORMATION section: author, date, purpose, version, title and remark of
// an experiment, shown in the log when a script is read.
#include <string>

#include "ScriptKeyBase.h"
#include "ScriptSectionBase.h"

class ScriptSectionInformation : public ScriptSectionBase {
public:
    ScriptSectionInformation();

    // 0 when the section is absent, else 1 (missing keys never fail it).
    int Read(const char* file) override;
    // true only when every key write succeeded.
    bool Write(const char* file) override;
    void Reset() override;

    // Heads of the section's keys ("" when absent).
    std::string GetAuthor() const { return m_author.GetHead(); }
    std::string GetDate() const { return m_date.GetHead(); }
    std::string GetPurpose() const { return m_purpose.GetHead(); }
    std::string GetVersion() const { return m_version.GetHead(); }
    std::string GetTitle() const { return m_ownTitle.GetHead(); }
    std::string GetRem() const { return m_ownRem.GetHead(); }
    void SetAuthor(const char* text) { m_author.SetHead(text); }
    void SetDate(const char* text) { m_date.SetHead(text); }
    void SetPurpose(const char* text) { m_purpose.SetHead(text); }
    void SetVersion(const char* text) { m_version.SetHead(text); }
    // Also replace the pair the section base writes, so that a title or a
    // remark emptied in the editor leaves the file on the next save.
    void SetTitle(const char* text);
    void SetRem(const char* text);

private:
    ScriptKeyBase m_author;
    ScriptKeyBase m_date;
    ScriptKeyBase m_purpose;
    ScriptKeyBase m_version;
    ScriptKeyBase m_ownTitle;
    ScriptKeyBase m_ownRem;
};
