#pragma once
// One experiment script in memory: INFORMATION, TRIAL_DATA, the settings
// groups and the command sections. A runner opens it for one subject's group
// (Open); the editor loads every group (SetFilePath, then Load(true)), edits
// the groups through a working copy and writes the whole file back (Save).
// A subclass names the event section and sets the level of every settings key
// in its Reset (ScriptZandrel for the main runner and the editor).
//
// The class is implemented by concern: ScriptBase.cpp the object, the
// runner's read and the sections' accessors; ScriptBaseSettings.cpp the
// settings in use; ScriptBaseGroups.cpp the editor's groups;
// ScriptBaseEditorRead.cpp the editor's read of every group, which keeps
// aside what the model does not carry (ScriptComments, ScriptPartialSection,
// ScriptKeyLines); ScriptBaseSave.cpp the save.
//
// An object belongs to the thread that uses it.
#include <string>
#include <utility>
#include <vector>

#include "DisplayFormat.h"
#include "ScriptComments.h"
#include "ScriptKeyLines.h"
#include "ScriptPartialSection.h"
#include "ScriptSectionCommands.h"
#include "ScriptSectionInformation.h"
#include "ScriptSectionSettings.h"
#include "ScriptSectionTrialData.h"

class LibResourceString;
class LogExperiment;

class ScriptBase {
public:
    ScriptBase();
    virtual ~ScriptBase();
    ScriptBase(const ScriptBase&) = delete;
    ScriptBase& operator=(const ScriptBase&) = delete;

    // ---- Files ---------------------------------------------------------
    // Runner read of one group (allGroups false) or of every group. Shows an
    // error box (IDS_EXPERIMENT_CANCELED / IDS_CANNOT_READ_FILE) when the file
    // cannot be read. Every problem of every section read is in the log.
    bool Open(const char* path, int group, bool allGroups);
    void SetFilePath(const char* path);
    const std::string& GetFilePath() const { return m_path; }
    virtual bool Load(bool allGroups);
    // Writes the whole script to path (mode is a profile open mode; the editor
    // passes 99, which replaces the file's content; any other mode writes the
    // script into the file as it stands). The new content is built in memory
    // and saved through platform::ReplaceFile: synced beside the target, renamed over
    // it, the folder synced; so a failed save leaves the old file whole.
    // Sections and keys the model does not edit (command sections named by
    // TRIAL_COMMANDS and BREAK_INFO, unknown sections, groups the editor's
    // read did not keep, the settings lines Write does not rewrite) are
    // written back as they were read; groups keep their numbers. Comment
    // lines (";") of the script as read stand again before the section head
    // or key they stood before (the top of the file for those above the first
    // section; the end of its section for a key that is gone). false, with
    // an error box (IDS_WARNING / IDS_CANNOT_SAVE_FILE), when the file cannot
    // be written.
    virtual bool Save(const char* path, int mode);
    // After a read that stopped at a failing section, that section is written
    // back line for line, with the editor's changes in place of the lines it
    // changed. A line the editor never read but has since made a line of the
    // same key for (a row typed into a table the read could not take) would
    // be replaced: such lines as "[SECTION] key=value", empty when a save
    // keeps every line.
    std::vector<std::string> GetLinesASaveWouldLose() const;
    virtual void Reset();
    virtual void ClearSections();
    bool IsOk() const { return m_ok; }
    int GetCurrentGroup() const { return m_currentGroup; }

    // ---- Settings groups (editor) ----------------------------------------
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    // false when index is not below the number of groups.
    bool RetrieveGroup(int index);
    // Element index (the list grows as needed) becomes a copy of the current
    // settings; the current settings are reset; current group = index.
    void StoreGroup(int index);
    // Appends a copy of the current settings; resets them; current group = group.
    void AppendGroup(int group);
    // Inserts a copy of the current settings before element index (index may
    // equal the number of groups); current group = index. false beyond.
    bool InsertGroup(int index);
    void RemoveGroup(int index);
    void SetCommonGroupPresent(bool present) { m_commonPresent = present; }
    bool IsCommonGroupPresent() const { return m_commonPresent; }
    // The editor's working copy: the current settings group, by value.
    ScriptSectionSettings GetSettings() const { return m_settings; }
    // The current settings group becomes a copy of settings.
    void SetSettings(ScriptSectionSettings settings) { m_settings = std::move(settings); }
    // Every key of the current settings group cleared; the group list and
    // the current group number stay.
    void ResetSettings() { m_settings.Reset(); }
    void SetCurrentGroupNumber(int n) { m_currentGroup = n; }
    // The two editor flags: the group being edited is a new SETTINGS_COMMON
    // (common group) or a new numbered group. Reset leaves them alone; the
    // editor's New and Open clear them.
    bool IsNewCommonGroup() const { return m_newCommonGroup; }
    void SetNewCommonGroup(bool isNew) { m_newCommonGroup = isNew; }
    bool IsNewGroup() const { return m_newGroup; }
    void SetNewGroup(bool isNew) { m_newGroup = isNew; }
    // Parameter 0 of CORRECT of the current settings group into out.
    std::string& GetCorrect(std::string& out) const { return out = m_settings.GetCorrect(); }
    void ResetInformation() { m_information.Reset(); }
    // The group number element index is saved under.
    int GetGroupNumber(int index) const;

    // ---- Trial data (editor) ---------------------------------------------
    std::string GetTrialDataRem() const;
    void SetTrialDataRem(const char* text);
    int GetTrialDataRowCount() const;
    int GetTrialDataColumnCount() const;
    std::string GetTrialDataCell(int column, int row) const;
    void SetTrialDataCell(int column, int row, const char* text);
    // Names held in memory (FIELDS as read, or as the editor set them).
    int GetTrialDataFieldCount() const;
    std::string GetTrialDataFieldName(int i) const;
    void SetTrialDataFieldName(int i, const char* name);
    void ResetTrialData();

    // ---- Trial commands ----------------------------------------------------
    // Parameters resolved for the 0-based trial row; a failed reference leaves
    // the text as written.
    std::string GetEventFirstParam(int index, int trial);
    std::string GetEventParamByName(const char* name, int index, int trial);
    int GetEventCommandCount() const;
    int GetEventCommandId(int index) const;
    // Event command `index`, taken apart when it was read or changed: what a
    // runner runs at every trial, with ResolveTrialText for the trial's row.
    const TrialCommand& GetEventCommand(int index) const { return m_events.GetTrialCommand(index); }
    // A command's text for the 0-based trial row: as written, or the row's
    // cell for a "#" reference; a reference that fails (logged) stays as
    // written.
    std::string ResolveTrialText(const TrialText& text, int trial);
    std::string GetEventText(int index) const;
    // Reads the named command section into the extra section; false without
    // a name or when the read fails.
    bool ReadCommandSection(const char* name);
    ScriptSectionCommands CopyEventSection() const { return m_events; }
    void SetEventSection(const ScriptSectionCommands& commands) { m_events = commands; }
    ScriptSectionCommands* GetEventSection() { return &m_events; }
    ScriptSectionCommands* GetExtraSection() { return &m_extra; }

    // ---- Settings in use (the current settings) ----------------------------
    // File of INSTRUCTION_FORMAT, else the script's file name with "txt" as
    // extension (no folder).
    std::string GetInstructionFile() const;
    std::string GetFinalMessageFile() const;
    void GetInstructionDisplay(DISPLAY_FORMAT* out) const;
    void GetTextDisplay(DISPLAY_FORMAT* out) const;
    void GetImageDisplay(DISPLAY_FORMAT* out) const;
    void GetFinalMessageDisplay(DISPLAY_FORMAT* out) const;
    COLORREF GetImageBkColor() const;
    void SetInstructionFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor, const char* font,
                              int size, int source);
    void SetFinalMessageFormat(const char* file, int position, COLORREF bkColor, COLORREF txtColor, const char* font,
                               int size, int source);
    void SetTextFormat(int position, COLORREF bkColor, COLORREF txtColor, const char* font, int size, int source);
    void SetImageFormat(int position, COLORREF bkColor, int source);

    int GetTrialCount() const { return m_settings.GetTrialOrderCount(); }
    int GetTrainingCount() const { return m_settings.GetTrainingOrderCount(); }
    // Trial number (1-based row) at a position of the order; -1 when it is
    // beyond the trial rows.
    int GetTrialNumber(int position, bool training) const;

    int GetResponseFieldCount() const { return m_settings.GetResponseFormatFieldCount(); }
    // Resolved for the trial; "" when the reference fails.
    std::string GetResponseField(int i, int trial);
    std::string GetResponseFieldRaw(int i) const { return m_settings.GetResponseFormatField(i); }

    // Feedback item i of a list (LIST_POSITIVE, LIST_NEGATIVE,
    // LIST_NO_RESPONSE), resolved for the trial (left as written when the
    // reference fails), or raw.
    std::string GetSoundFeedback(int listFlag, int i, int trial);
    std::string GetDisplayFeedback(int listFlag, int i, int trial);
    std::string GetTextFeedback(int listFlag, int i, int trial);
    std::string GetSoundFeedbackRaw(int listFlag, int i) const;
    std::string GetDisplayFeedbackRaw(int listFlag, int i) const;
    std::string GetTextFeedbackRaw(int listFlag, int i) const;
    int GetSoundFeedbackCount(int listFlag) const { return m_settings.GetSoundFeedbackCount(listFlag); }
    int GetDisplayFeedbackCount(int listFlag) const { return m_settings.GetDisplayFeedbackCount(listFlag); }
    int GetTextFeedbackCount(int listFlag) const { return m_settings.GetTextFeedbackCount(listFlag); }
    int GetFeedbackFlags() const { return m_settings.GetFeedbackFlags(); }

    int GetPause() const { return m_settings.GetPause(); }
    std::string GetCorrect() const { return m_settings.GetCorrect(); }

    int GetInputChoiceKeyCount() const { return m_settings.GetInputChoiceKeyCount(); }
    std::string GetInputChoiceKeyName(int i) const { return m_settings.GetInputChoiceKeyName(i); }
    std::string GetInputCategoryOfKey(const char* key) const { return m_settings.GetInputCategoryOfKey(key); }

    int GetBreakCount() const { return m_settings.GetBreakCount(); }
    int GetBreakTrial(int i) const { return m_settings.GetBreakTrial(i); }
    std::string GetBreakSection(int i) const { return m_settings.GetBreakSection(i); }

    std::string GetMarkErr() const { return m_settings.GetMarkErr(); }
    std::string GetMarkOk() const { return m_settings.GetMarkOk(); }
    std::string GetMarkXxx() const { return m_settings.GetMarkXxx(); }
    std::string GetMarkNa() const { return m_settings.GetMarkNa(); }

    // The answer expected of response item `item` in the 0-based trial row,
    // and the number of response records a runner keeps, as the runner's own
    // script class defines them: a plain script expects nothing and keeps none.
    virtual std::string GetCorrectResponse(int trial, int item);
    virtual int GetResponseItemCount() const { return 0; }

    // Response item n of the current settings (RESPONSE_ITEMn).
    std::string GetResponseItemLabel(int n) const { return m_settings.GetResponseItemLabel(n); }
    int GetResponseItemValueCount(int n) const { return m_settings.GetResponseItemValueCount(n); }
    std::string GetResponseItemValue(int n, int j) const { return m_settings.GetResponseItemValue(n, j); }

    // Length of a key's value in the current settings' section of the file.
    int SettingsKeyExists(const char* key) const;
    ScriptSectionInformation* GetInformation() { return &m_information; }
    ScriptSectionSettings* GetCurrentSettings() { return &m_settings; }
    const ScriptSectionSettings* GetCurrentSettings() const { return &m_settings; }

    // ---- References and messages --------------------------------------------
    // A text without "#" stays as it is (true); else the reference is resolved
    // against the 0-based trial row.
    bool ResolveTrialField(std::string& text, int trial);
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void ErrorBox(const char* caption, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    std::string Text(const char* idsKey) const;

protected:
    std::string m_path;
    ScriptSectionCommands m_events;
    ScriptSectionCommands m_extra;
    ScriptSectionSettings m_settings;
    bool m_ok = false;
    LogExperiment* m_log = nullptr;
    LibResourceString* m_strings = nullptr;
    int m_currentGroup = 1;
    bool m_commonPresent = false;
    bool m_newCommonGroup = false;
    bool m_newGroup = false;
    ScriptSectionInformation m_information;
    ScriptSectionTrialData m_trialData;
    std::vector<ScriptSectionSettings> m_groups;

private:
    static bool ReadRequired(ScriptSectionBase& section, const char* path);
    static bool ReadFileBytes(const std::string& path, std::string& out);
    // The editor's read of every group (ScriptBaseEditorRead.cpp).
    bool LoadAllGroups();
    void KeepUnloadedSections(bool trialDataReached, bool eventsReached);
    void ReadComments();
    // The save (ScriptBaseSave.cpp).
    bool WriteAll(const char* file);
    void WriteKept(const char* file, const std::string& section, bool& ok);
    std::string WrittenKeyOf(const std::string& section, const std::string& key) const;

    // Group number each element was read from; -1 for one the editor made.
    std::vector<int> m_groupNumbers;
    // Sections the editor's read did not take into the model, whole, in file
    // order, and the INFORMATION lines it does not edit.
    std::vector<std::pair<std::string, ScriptKeyLines>> m_keptSections;
    ScriptKeyLines m_keptInformation;
    ScriptComments m_comments;
    // The section the editor's read stopped at, when it is in the file.
    ScriptPartialSection m_partial;
};
