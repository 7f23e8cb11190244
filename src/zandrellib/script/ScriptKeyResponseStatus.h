#pragma once
// RSTATUS_MARK_FORMAT: the texts that stand for the status of an answer.
//   RSTATUS_MARK_FORMAT=<ok 1><err 0><xxx -><na .>
// Names are compared without case.
#include <string>

#include "ScriptKeyBase.h"

class ScriptKeyResponseStatus : public ScriptKeyBase {
public:
    ScriptKeyResponseStatus();
    ScriptKeyResponseStatus(const ScriptKeyResponseStatus& other);
    ScriptKeyResponseStatus& operator=(const ScriptKeyResponseStatus& other);
    ~ScriptKeyResponseStatus() override;

    std::string GetKeyName() const { return "RSTATUS_MARK_FORMAT"; }
    // 1 read, 0 absent, -1 no parameter or an unknown name.
    int ReadKey(const char* file, const char* section, int level);
    // Only the marks that differ from their defaults are written; nothing
    // when all are at their defaults.
    bool WriteKey(const char* file, const char* section);

    std::string GetMarkErr() const { return m_err; }
    std::string GetMarkOk() const { return m_ok; }
    std::string GetMarkXxx() const { return m_xxx; }
    std::string GetMarkNa() const { return m_na; }

    void Clear() override;  // marks back to "err", "ok", "xxx", "na"
    bool ParseParams();
    void ComposeParams();

private:
    std::string m_err = "err";
    std::string m_ok = "ok";
    std::string m_xxx = "xxx";
    std::string m_na = "na";
};
