/*
 * Script class whose Reset names the event section TRIAL_EVENTS and sets every settings key level
 * through SetKeyLevels; Load, Save and ClearSections only forward to ScriptBase.
 */
#include "ScriptZandrel.h"

// The qualified calls run this class's own Reset and ClearSections in the constructor and
// destructor.
ScriptZandrel::ScriptZandrel() { ScriptZandrel::Reset(); }

ScriptZandrel::~ScriptZandrel() { ScriptZandrel::ClearSections(); }

void ScriptZandrel::Reset() {
    ScriptBase::Reset();
    m_events.SetName("TRIAL_EVENTS");
    SetKeyLevels(m_settings);
    m_settings.EnableResponseItems(4);
}

void ScriptZandrel::SetKeyLevels(ScriptSectionSettings& s) {
    s.SetTrialOrderLevel(KEY_REQUIRED);
    s.SetTrainingOrderLevel(KEY_OPTIONAL);
    s.SetInstructionFormatLevel(KEY_OPTIONAL);
    s.SetFinalMessageFormatLevel(KEY_OPTIONAL);
    s.SetResponseFormatLevel(KEY_REQUIRED);
    s.SetTextFormatLevel(KEY_OPTIONAL);
    s.SetImageFormatLevel(KEY_OPTIONAL);
    s.SetInputLevel(KEY_REQUIRED);
    s.SetCorrectLevel(KEY_OPTIONAL);
    s.SetSoundFeedbackLevel(KEY_OPTIONAL);
    s.SetDisplayFeedbackLevel(KEY_OPTIONAL);
    s.SetTextFeedbackLevel(KEY_OPTIONAL);
    s.SetPauseLevel(KEY_OPTIONAL);
    s.SetTrialCommandsLevel(KEY_OPTIONAL);
    s.SetResponseStatusLevel(KEY_UNEXPECTED);
    s.SetBreakInfoLevel(KEY_OPTIONAL);
}

bool ScriptZandrel::Load(bool allGroups) { return ScriptBase::Load(allGroups); }

bool ScriptZandrel::Save(const char* path, int mode) { return ScriptBase::Save(path, mode); }

void ScriptZandrel::ClearSections() { ScriptBase::ClearSections(); }

std::string ScriptZandrel::GetCorrectResponse(int trial, int item) {
    (void)item;
    std::string text = m_settings.GetCorrect();
    // Resolved on a copy, so when ResolveTrialField fails, the CORRECT text is returned as it was
    // read.
    std::string resolved = text;
    return ResolveTrialField(resolved, trial) ? resolved : text;
}
