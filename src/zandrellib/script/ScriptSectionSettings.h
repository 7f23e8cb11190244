#pragma once
// One settings group: SETTINGS_COMMON (group 0) or SETTINGS_GROUPn. The
// runner reads one subject's group with every key falling back to
// SETTINGS_COMMON and every value checked (ReadGroupChecked); the editor reads
// each section by itself (ReadGroup) and writes it back (Write).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DisplayFormat.h"
#include "ScriptKeyBase.h"
#include "ScriptKeyBreak.h"
#include "ScriptKeyDisplayFmt.h"
#include "ScriptKeyFeedback.h"
#include "ScriptKeyInput.h"
#include "ScriptKeyResponseItem.h"
#include "ScriptKeyResponseStatus.h"
#include "ScriptKeyTrialOrder.h"
#include "ScriptSectionBase.h"

class ScriptSectionSettings : public ScriptSectionBase {
public:
    ScriptSectionSettings();
    ScriptSectionSettings(const ScriptSectionSettings& other);
    ScriptSectionSettings& operator=(const ScriptSectionSettings& other);
    ~ScriptSectionSettings() override;

    // "SETTINGS_COMMON" for n <= 0, else "SETTINGS_GROUP<n>".
    void SetGroupNumber(int n);
    // Runner read with fallback and checks: 1 success, 0 failure. Every
    // problem of the group is logged in one pass.
    virtual int ReadGroupChecked(const char* file, int trialCount);
    // Editor read of this section alone: 1 some key read, -1 nothing usable,
    // 0 section absent. groupIndex is not used.
    virtual int ReadGroup(const char* file, int trialCount, int groupIndex);
    // TITLE, REM, the thirteen edited keys and the lines kept from the editor's
    // read (TRIAL_COMMANDS, BREAK_INFO, RSTATUS_MARK_FORMAT, RESPONSE_ITEMn and
    // keys this model does not know, as they were read). true only when every
    // key reported success; a key with nothing to write (an empty order, an
    // INPUT without keys) reports failure without touching the file.
    bool Write(const char* file) override;
    // True when the last Write had a write refused by the file (as opposed to
    // keys that had nothing to write).
    bool LastWriteFailed() const { return m_writeFailed; }
    void Reset() override;
    // Length of a key's stored value in this section; 0 when absent or empty.
    int HasKey(const char* file, const char* key) const;

    // Trial orders.
    int GetTrialOrderCount() const { return m_trialOrder.GetOrderCount(); }
    int GetTrainingOrderCount() const { return m_trainingOrder.GetOrderCount(); }
    int GetTrialOrderAt(int position) const { return m_trialOrder.GetOrderAt(position); }
    int GetTrainingOrderAt(int position) const { return m_trainingOrder.GetOrderAt(position); }
    ScriptKeyTrialOrder* GetTrialOrderKey() { return &m_trialOrder; }
    ScriptKeyTrialOrder* GetTrainingOrderKey() { return &m_trainingOrder; }

    // Response format and correct answer.
    int GetResponseFormatFieldCount() const { return m_responseFormat.GetParamCount(); }
    std::string GetResponseFormatField(int i) const { return m_responseFormat.GetParam(i); }
    std::string GetCorrect() const { return m_correct.GetParam(0); }
    ScriptKeyBase* GetResponseFormatKey() { return &m_responseFormat; }
    ScriptKeyBase* GetCorrectKey() { return &m_correct; }
    // RESPONSE_FORMAT takes text as its whole value (split into head and
    // parameters).
    void SetResponseFormat(const char* text);
    // RESPONSE_FORMAT becomes one parameter per field and no head; a field
    // holding "<" or ">" stays one field.
    void SetResponseFormatFields(const std::vector<std::string>& fields);
    // Parameter 0 of CORRECT becomes text; head and further parameters stay.
    void SetCorrect(const char* text);

    // Pause: parameter 0 when PAUSE has parameters, else its head, else 0.
    int GetPause() const;
    // Replaces the whole value of PAUSE by the number, so that what the
    // runner reads is what was set.
    void SetPause(int ms);
    ScriptKeyBase* GetPauseKey() { return &m_pause; }

    // Trial commands and breaks.
    std::string GetTrialCommandsSection() const { return m_trialCommands.GetParam(0); }
    int GetBreakCount() const { return m_breakInfo.GetBreakCount(); }
    int GetBreakTrial(int i) const { return m_breakInfo.GetBreakTrial(i); }
    std::string GetBreakSection(int i) const { return m_breakInfo.GetBreakSection(i); }

    // Feedback.
    int GetFeedbackFlags() const { return m_feedbackFlags; }
    std::string GetSoundFeedbackItem(int i, int listFlag) const { return m_soundFeedback.GetItem(listFlag, i); }
    std::string GetDisplayFeedbackItem(int i, int listFlag) const { return m_displayFeedback.GetItem(listFlag, i); }
    std::string GetTextFeedbackItem(int i, int listFlag) const { return m_textFeedback.GetItem(listFlag, i); }
    int GetSoundFeedbackCount(int listFlag) const { return m_soundFeedback.GetItemCount(listFlag); }
    int GetDisplayFeedbackCount(int listFlag) const { return m_displayFeedback.GetItemCount(listFlag); }
    int GetTextFeedbackCount(int listFlag) const { return m_textFeedback.GetItemCount(listFlag); }
    ScriptKeyFeedback* GetSoundFeedbackKey() { return &m_soundFeedback; }
    ScriptKeyFeedback* GetDisplayFeedbackKey() { return &m_displayFeedback; }
    ScriptKeyFeedback* GetTextFeedbackKey() { return &m_textFeedback; }

    // Input.
    int GetInputChoiceKeyCount() const { return m_input.GetChoiceKeyCount(); }
    std::string GetInputChoiceKeyName(int i) const { return m_input.GetChoiceKeyName(i); }
    std::string GetInputCategoryOfKey(const char* key) const { return m_input.GetCategoryOfKey(key); }
    ScriptKeyInput* GetInputKey() { return &m_input; }
    const ScriptKeyInput* GetInputKey() const { return &m_input; }

    // Display formats.
    ScriptKeyDisplayFmt* GetInstructionFormatKey() { return &m_instructionFormat; }
    ScriptKeyDisplayFmt* GetFinalMessageFormatKey() { return &m_finalMessageFormat; }
    ScriptKeyDisplayFmt* GetTextFormatKey() { return &m_textFormat; }
    ScriptKeyDisplayFmt* GetImageFormatKey() { return &m_imageFormat; }
    const ScriptKeyDisplayFmt* GetInstructionFormatKey() const { return &m_instructionFormat; }
    const ScriptKeyDisplayFmt* GetFinalMessageFormatKey() const { return &m_finalMessageFormat; }
    const ScriptKeyDisplayFmt* GetTextFormatKey() const { return &m_textFormat; }
    const ScriptKeyDisplayFmt* GetImageFormatKey() const { return &m_imageFormat; }
    int GetInstructionFormatSource() const;
    void SetInstructionFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor, const char* font,
                              int size, int source);
    void SetFinalMessageFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor, const char* font,
                               int size, int source);
    void SetTextFormat(int position, COLORREF bkColor, COLORREF txtColor, const char* font, int size, int source);
    void SetImageFormat(int position, COLORREF bkColor, int source);

    // Response-status marks.
    std::string GetMarkErr() const { return m_responseStatus.GetMarkErr(); }
    std::string GetMarkOk() const { return m_responseStatus.GetMarkOk(); }
    std::string GetMarkXxx() const { return m_responseStatus.GetMarkXxx(); }
    std::string GetMarkNa() const { return m_responseStatus.GetMarkNa(); }

    // Response items: RESPONSE_ITEMn at position n, position 0 an empty item.
    // Positions outside the list give "", 0 or an empty item.
    int GetResponseItemCount() const { return static_cast<int>(m_responseItems.size()); }
    ScriptKeyResponseItem GetResponseItem(int i) const;
    int GetResponseItemNumber(int i) const;
    std::string GetResponseItemLabel(int i) const;
    int GetResponseItemValueCount(int i) const;
    std::string GetResponseItemValue(int i, int j) const;
    std::string GetResponseItemCorrect(int i) const;
    void EnableResponseItems(int flags) { m_responseItemsOn = flags & 1; }

    // Level setters; each returns the previous level.
    int SetTrialOrderLevel(int level) { return m_trialOrder.SetMandatoryLevel(level); }
    int SetTrainingOrderLevel(int level) { return m_trainingOrder.SetMandatoryLevel(level); }
    int SetInputLevel(int level) { return m_input.SetMandatoryLevel(level); }
    int SetInstructionFormatLevel(int level) { return m_instructionFormat.SetMandatoryLevel(level); }
    int SetFinalMessageFormatLevel(int level) { return m_finalMessageFormat.SetMandatoryLevel(level); }
    int SetTextFormatLevel(int level) { return m_textFormat.SetMandatoryLevel(level); }
    int SetImageFormatLevel(int level) { return m_imageFormat.SetMandatoryLevel(level); }
    int SetResponseFormatLevel(int level) { return m_responseFormat.SetMandatoryLevel(level); }
    int SetCorrectLevel(int level) { return m_correct.SetMandatoryLevel(level); }
    int SetSoundFeedbackLevel(int level) { return m_soundFeedback.SetMandatoryLevel(level); }
    int SetDisplayFeedbackLevel(int level) { return m_displayFeedback.SetMandatoryLevel(level); }
    int SetTextFeedbackLevel(int level) { return m_textFeedback.SetMandatoryLevel(level); }
    int SetPauseLevel(int level) { return m_pause.SetMandatoryLevel(level); }
    int SetResponseStatusLevel(int level) { return m_responseStatus.SetMandatoryLevel(level); }
    int SetTrialCommandsLevel(int level) { return m_trialCommands.SetMandatoryLevel(level); }
    int SetBreakInfoLevel(int level) { return m_breakInfo.SetMandatoryLevel(level); }

    // ---- Editor pages: one key rewritten at a time ------------------------
    // Items and records are appended without composing the key's value; the
    // value is composed again when the group is copied or assigned, which is
    // how a page hands its copy back to the script.
    void ClearInput() { m_input.Clear(); }
    // false when the key name has no known prefix (logged, nothing added).
    bool AddInputChoiceKey(const char* category, const char* key) { return m_input.AddChoiceKey(category, key, false); }
    void ClearTextFeedback() { m_textFeedback.Clear(); }
    void ClearDisplayFeedback() { m_displayFeedback.Clear(); }
    void ClearSoundFeedback() { m_soundFeedback.Clear(); }
    void AddTextFeedbackItem(const char* text, int listFlag) { m_textFeedback.AddItem(listFlag, text, false); }
    void AddDisplayFeedbackItem(const char* text, int listFlag) { m_displayFeedback.AddItem(listFlag, text, false); }
    void AddSoundFeedbackItem(const char* text, int listFlag) { m_soundFeedback.AddItem(listFlag, text, false); }
    // The first block of an order as the order page shows it.
    void GetTrialOrderDefinition(std::string& text, int* first, int* last) const {
        m_trialOrder.GetDefinition(text, first, last);
    }
    void GetTrainingOrderDefinition(std::string& text, int* first, int* last) const {
        m_trainingOrder.GetDefinition(text, first, last);
    }
    void SetTrialOrderSequence(int last, int first) { m_trialOrder.SetSequence(last, first); }
    void SetTrainingOrderSequence(int last, int first) { m_trainingOrder.SetSequence(last, first); }
    void SetTrialOrderList(const char* text) { m_trialOrder.SetList(text); }
    void SetTrainingOrderList(const char* text) { m_trainingOrder.SetList(text); }
    void SetTrialOrderRandom(int last, int first) { m_trialOrder.SetRandom(last, first); }
    void SetTrainingOrderRandom(int last, int first) { m_trainingOrder.SetRandom(last, first); }

    // Lines of the section that Write keeps as read (name, value), in file order.
    const std::vector<std::pair<std::string, std::string>>& GetKeptLines() const { return m_keptLines; }

private:
    // The runner's read, step by step (ReadGroupChecked).
    struct CheckedRead;
    // One key read from a section at a level: 1 read, 0 absent, -1 rejected.
    using KeyRead = std::function<int(const char* section, int level)>;
    // How a key missing from the group's own section is taken from
    // SETTINGS_COMMON: MayReject for keys whose read can refuse a value (a
    // refusal in either section fails the group, and one in the group's
    // section is not replaced); FoundOrMissing for keys whose read only finds
    // or misses them. Either way a required key in neither section fails it.
    enum class Fallback { MayReject, FoundOrMissing };
    int ReadOwnOrCommon(CheckedRead& read, const ScriptKeyBase& key, Fallback fallback, const KeyRead& keyRead);
    int ReadPlainChecked(CheckedRead& read, ScriptKeyBase& key, const char* name);
    void ReadFormatsChecked(CheckedRead& read);
    void ReadOrderChecked(CheckedRead& read, ScriptKeyTrialOrder& key, const char* name, const char* phase);
    // A key whose first parameter is its value (CORRECT, TRIAL_COMMANDS):
    // present without one fails the group.
    void ReadFirstParamChecked(CheckedRead& read, ScriptKeyBase& key, const char* name, const char* label);
    void ReadResponseFormatChecked(CheckedRead& read);
    void ReadFeedbackChecked(CheckedRead& read);
    void ReadPauseChecked(CheckedRead& read);
    void ReadBreaksChecked(CheckedRead& read);
    void ReadResponseItems(const char* file, int& result, bool* anyRead);
    void KeepUnwrittenLines(const char* file);

    ScriptKeyDisplayFmt m_instructionFormat;
    ScriptKeyDisplayFmt m_finalMessageFormat;
    ScriptKeyDisplayFmt m_textFormat;
    ScriptKeyDisplayFmt m_imageFormat;
    ScriptKeyTrialOrder m_trialOrder;
    ScriptKeyTrialOrder m_trainingOrder;
    ScriptKeyBase m_responseFormat;
    ScriptKeyInput m_input;
    ScriptKeyBase m_correct;
    ScriptKeyFeedback m_soundFeedback;
    ScriptKeyFeedback m_displayFeedback;
    ScriptKeyFeedback m_textFeedback;
    ScriptKeyBase m_pause;
    ScriptKeyBase m_trialCommands;
    ScriptKeyBreak m_breakInfo;
    ScriptKeyResponseStatus m_responseStatus;
    std::vector<ScriptKeyResponseItem> m_responseItems;
    int m_responseItemsOn = 0;
    int m_feedbackFlags = 0;
    std::string m_commonName = "SETTINGS_COMMON";
    std::vector<std::pair<std::string, std::string>> m_keptLines;
    // Values of edited keys that the editor's read refused, as read.
    std::vector<std::pair<std::string, std::string>> m_refusedLines;
    bool m_writeFailed = false;
};
