#pragma once
// The script class of the web-page runner: the event section is
// TRIAL_TEMPLATE; the keys of screen texts, pictures, keyboard answers, the
// single CORRECT answer, feedback and pauses are unexpected; the groups hold
// RESPONSE_ITEM1, RESPONSE_ITEM2, ... instead, one per form field the pages
// ask for, each with its own expected answer.
#include <string>

#include "ScriptBase.h"

class ScriptMorvath : public ScriptBase {
public:
    ScriptMorvath();
    ~ScriptMorvath() override;

    bool Load(bool allGroups) override;
    bool Save(const char* path, int mode) override;
    void Reset() override;
    // The level of every settings key in the web-page runner's scripts.
    static void SetKeyLevels(ScriptSectionSettings& settings);
    void ClearSections() override;

    // CORRECT of RESPONSE_ITEM<item> of the current group, its "#" references
    // resolved for the 0-based trial row (left as written when a reference
    // fails); item 0 gives "".
    std::string GetCorrectResponse(int trial, int item) override;
    // Highest RESPONSE_ITEM number + 1; 0 when the group has none.
    int GetResponseItemCount() const override { return m_settings.GetResponseItemCount(); }
};
