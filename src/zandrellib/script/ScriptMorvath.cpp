/*
 * Web-page runner script built on the shared script base. Reset restores the base defaults,
 * renames the event section, sets this runner's key levels and only then enables response items;
 * loading, saving and clearing pass straight through to the base. Correct answers come from the
 * settings' response items, resolved per trial.
 */
#include "ScriptMorvath.h"

ScriptMorvath::ScriptMorvath() { ScriptMorvath::Reset(); }

ScriptMorvath::~ScriptMorvath() { ScriptMorvath::ClearSections(); }

void ScriptMorvath::Reset() {
    ScriptBase::Reset();
    m_events.SetName("TRIAL_TEMPLATE");
    SetKeyLevels(m_settings);
    m_settings.EnableResponseItems(1);
}

void ScriptMorvath::SetKeyLevels(ScriptSectionSettings& s) {
    s.SetTrialOrderLevel(KEY_REQUIRED);
    s.SetTrainingOrderLevel(KEY_OPTIONAL);
    s.SetInstructionFormatLevel(KEY_REQUIRED);
    s.SetFinalMessageFormatLevel(KEY_OPTIONAL);
    s.SetResponseFormatLevel(KEY_REQUIRED);
    s.SetTextFormatLevel(KEY_UNEXPECTED);
    s.SetImageFormatLevel(KEY_UNEXPECTED);
    s.SetInputLevel(KEY_UNEXPECTED);
    s.SetCorrectLevel(KEY_UNEXPECTED);
    s.SetSoundFeedbackLevel(KEY_UNEXPECTED);
    s.SetDisplayFeedbackLevel(KEY_UNEXPECTED);
    s.SetTextFeedbackLevel(KEY_UNEXPECTED);
    s.SetPauseLevel(KEY_UNEXPECTED);
    s.SetTrialCommandsLevel(KEY_OPTIONAL);
    s.SetResponseStatusLevel(KEY_OPTIONAL);
    s.SetBreakInfoLevel(KEY_OPTIONAL);
}

bool ScriptMorvath::Load(bool allGroups) { return ScriptBase::Load(allGroups); }

bool ScriptMorvath::Save(const char* path, int mode) { return ScriptBase::Save(path, mode); }

void ScriptMorvath::ClearSections() { ScriptBase::ClearSections(); }

std::string ScriptMorvath::GetCorrectResponse(int trial, int item) {
    if (item <= 0) return "";
    const std::string text = m_settings.GetResponseItemCorrect(item);
    std::string resolved = text;
    // The copy is resolved in place; when resolution fails the caller gets the text as written,
    // not whatever the copy was left holding.
    return ResolveTrialField(resolved, trial) ? resolved : text;
}
