#pragma once
// The script class of the main runner and of the editor: the event section is
// TRIAL_EVENTS, TRIAL_ORDER, RESPONSE_FORMAT and INPUT are required, and
// RSTATUS_MARK_FORMAT is unexpected; response items are not read.
#include <string>

#include "ScriptBase.h"

class ScriptZandrel : public ScriptBase {
public:
    ScriptZandrel();
    ~ScriptZandrel() override;

    bool Load(bool allGroups) override;
    bool Save(const char* path, int mode) override;
    void Reset() override;
    // The level of every settings key in the main runner's scripts.
    static void SetKeyLevels(ScriptSectionSettings& settings);
    void ClearSections() override;

    // First parameter of CORRECT resolved for the 0-based trial row (left as
    // written when the reference fails); item is not used.
    std::string GetCorrectResponse(int trial, int item) override;
    int GetResponseItemCount() const override { return 1; }
};
