#pragma once
// The configuration program's document, without its window: the subject and
// script lists of the open configuration file, and beside them the values of
// the next run (folders, subject, script, input flags), which are not part of
// the file: they come from the suite's settings whenever the document is
// made, renewed or opened, and go back to them when a run starts. The frame
// binds it to a file through ConfigDocument.
#include <memory>
#include <string>
#include <vector>

#include "ConfigRecords.h"
#include "RunSettings.h"

class LibResourceString;
class PackageConfig;

class SConfigDoc {
public:
    SConfigDoc();
    virtual ~SConfigDoc();
    SConfigDoc(const SConfigDoc&) = delete;
    SConfigDoc& operator=(const SConfigDoc&) = delete;

    // The run values from the suite's settings (read again), the script path
    // empty, both lists emptied.
    void ResetFromSettings();

    // New: the values from the settings, no list, no file text.
    bool OnNewDocument();
    // Open: when the file cannot be read, the box "<IDS_CANNOT_READ_FILE>
    // '<path>'" and false, and nothing here has changed. Else the run values
    // from the settings and the two lists from the file; subject keys whose
    // value holds no field are named in a box; true.
    // A file that does not read whole as a configuration file (a picture,
    // a text without keys) opens with what was read, after a warning, and
    // Save must not write over it.
    bool OnOpenDocument(const std::string& path);
    // Save of the two lists in place of the file's SUBJECTS and SCRIPTS (every
    // other section kept); a failure shows "<IDS_CANNOT_SAVE_FILE> '<path>'"
    // and gives false, the old file untouched.
    bool OnSaveDocument(const std::string& path);

    // True when the open file's text is UTF-8 (with some non-ASCII text):
    // typed text then goes to it as UTF-8, else as Windows-1252.
    bool IsFileUtf8() const { return m_fileIsUtf8; }
    // false after an open that could not read the file whole, until a save
    // under another name.
    bool CanSaveInPlace() const { return !m_readIncomplete; }

    // Appends the file's subjects and replaces the scripts (see ScgFile).
    bool ReadSubjects(const std::string& path, std::vector<std::string>* skippedKeys = nullptr);
    bool ReadScripts(const std::string& path);

    int GetSubjectCount() const { return static_cast<int>(m_subjects.size()); }
    void GetSubject(STRUCTSUBJECT* out, int index) const;
    void AddSubject(const STRUCTSUBJECT* subject);
    void RemoveSubject(int index);
    void ClearSubjects() { m_subjects.clear(); }

    int GetScriptCount() const { return static_cast<int>(m_scripts.size()); }
    void GetScript(STRUCTSCRIPT* out, int index) const;
    void AddScript(const STRUCTSCRIPT* script);
    void RemoveScript(int index);
    void ClearScripts() { m_scripts.clear(); }

    // The values of the next run, which the view edits: the ten the settings
    // hold, and the script path that goes to the runner beside them. Texts
    // are kept as typed; PackageConfig cuts them to its fields at the start.
    RunSettings& Run() { return m_run; }
    const RunSettings& Run() const { return m_run; }
    const std::string& GetScriptFile() const { return m_scriptFile; }
    void SetScriptFile(const std::string& path) { m_scriptFile = path; }

    // Start of a run with the current values: they are checked (the first
    // failing check is shown, caption IDS_EXPERIMENT_CANNOT_START, and nothing
    // is written); then the ten subject, folder and input values are written
    // to the settings and the main runner is started, detached, with exactly
    // two arguments: its own path and the script path made absolute. A runner
    // that cannot be started shows "<IDS_CANNOT_FIND_EXPERIMENT_APPLICATION> :
    // <runner path>". True when the runner was started.
    bool StartExperiment();

    // Caption of the boxes.
    static constexpr const char* CAPTION = "SQuilConfig";

protected:
    PackageConfig& Config() { return *m_config; }
    std::string Text(const char* key) const;

private:
    std::unique_ptr<PackageConfig> m_config;
    LibResourceString* m_strings = nullptr;
    RunSettings m_run;
    std::string m_scriptFile;
    std::vector<STRUCTSUBJECT> m_subjects;
    std::vector<STRUCTSCRIPT> m_scripts;
    bool m_fileIsUtf8 = false;
    bool m_readIncomplete = false;
};
