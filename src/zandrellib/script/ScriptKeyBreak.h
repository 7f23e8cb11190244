#pragma once
// BREAK_INFO: breaks after a number of trials, each running a command section.
//   BREAK_INFO=<20 PAUSE_A><40 PAUSE_B>
#include <string>
#include <vector>

#include "ScriptKeyBase.h"

class ScriptKeyBreak : public ScriptKeyBase {
public:
    ScriptKeyBreak();
    ScriptKeyBreak(const ScriptKeyBreak& other);
    ScriptKeyBreak& operator=(const ScriptKeyBreak& other);
    ~ScriptKeyBreak() override;

    // 1 read, 0 absent, -1 no parameter or a rejected break (the accepted
    // breaks stay).
    int ReadKey(const char* file, const char* section, int level);

    int GetBreakCount() const { return static_cast<int>(m_trials.size()); }
    int GetBreakTrial(int i) const;            // -1 outside the list
    std::string GetBreakSection(int i) const;  // "" outside the list

    void Clear() override;
    bool ParseParams();
    bool ComposeParams();

private:
    std::vector<int> m_trials;
    std::vector<std::string> m_sections;
};
