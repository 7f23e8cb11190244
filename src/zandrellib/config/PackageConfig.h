#pragma once
// The suite's configuration: subject and folders read from the user settings
// on construction, program paths, the checks before a run, the response-file
// name, the language of texts and of manuals.
//
// Paths use "/" and the program folder ends with "/".
#include <string>
#include <vector>

#include "RunSettings.h"

class LibRegistry;
class LibResourceString;

class PackageConfig {
public:
    // Check codes of CheckSettings().
    static constexpr int CHECK_OK = 0;
    static constexpr int CHECK_DIR_RESPONSE = 1;
    static constexpr int CHECK_DIR_STIMULI = 2;
    static constexpr int CHECK_SUBJECT_CODE_LENGTH = 3;
    static constexpr int CHECK_SUBJECT_CODE_CHARACTERS = 4;
    static constexpr int CHECK_EMPTY_SCRIPT = 5;
    static constexpr int CHECK_SCRIPT_FILE = 6;
    static constexpr int CHECK_NO_RESOURCE = 7;
    static constexpr int CHECK_SUBJECT_GROUP_CHARACTERS = 8;

    // Help topics of GetHelpPagePath()/OpenHelp().
    static constexpr int HELP_INDEX = 0;
    static constexpr int HELP_NEWS = 1;
    static constexpr int HELP_GETTING_STARTED = 2;
    static constexpr int HELP_SQUILCONFIG = 4;
    static constexpr int HELP_MORVATHCONFIG = 5;
    static constexpr int HELP_QUILGENSCRIPT = 6;
    static constexpr int HELP_QUILSTRINGTABLE = 7;
    static constexpr int HELP_QUILPOSTPROCESSING = 8;
    static constexpr int HELP_SCRIPTBASE = 9;
    static constexpr int HELP_SECTIONSETTINGS = 10;

    // Significant widths of the subject fields.
    static constexpr size_t SUBJECT_CODE_WIDTH = 32;
    static constexpr size_t SUBJECT_GROUP_WIDTH = 8;
    static constexpr size_t NAME_WIDTH = 63;
    static constexpr size_t SUBJECT_INFO_WIDTH = 255;

    PackageConfig();
    virtual ~PackageConfig();

    // Subject and folder values of the user settings.
    void ReadSettings();
    // Writes the ten values; false when any write failed.
    bool WriteSettings();

    void SetDirStimuli(const char* folder, bool writeRegistry);
    void SetDirResponse(const char* folder, bool writeRegistry);
    void SetSubjectCode(const char* text, bool writeRegistry);
    void SetSubjectGroup(const char* text, bool writeRegistry);
    void SetFirstName(const char* text, bool writeRegistry);
    void SetLastName(const char* text, bool writeRegistry);
    void SetSubjectInfo(const char* text, bool writeRegistry);
    void SetScriptFile(const char* path);
    void SetJoystick(int value) { m_run.joystick = value; }
    void SetKeyboard(int value) { m_run.keyboard = value; }
    void SetAuthoriseResponseOverwriting(int value) { m_run.authoriseResponseOverwriting = value; }

    std::string GetDirStimuli() const { return m_run.dirStimuli; }
    std::string GetDirResponse() const { return m_run.dirResponse; }
    std::string GetSubjectCode() const { return m_run.subjectCode; }
    std::string GetSubjectGroup() const { return m_run.subjectGroup; }
    std::string GetFirstName() const { return m_run.firstName; }
    std::string GetLastName() const { return m_run.lastName; }
    std::string GetSubjectInfo() const { return m_run.subjectInfo; }
    std::string GetScriptFile() const { return m_scriptFile; }
    int GetJoystick() const { return m_run.joystick; }
    int GetKeyboard() const { return m_run.keyboard; }
    int GetAuthoriseResponseOverwriting() const { return m_run.authoriseResponseOverwriting; }

    // The ten values together. Setting them goes through the setters above
    // (each text cut to its field) and writes nothing to the settings.
    const RunSettings& GetRunSettings() const { return m_run; }
    void SetRunSettings(const RunSettings& values);
    // Folder of the running program, ending with "/".
    std::string GetProgramDirectory() const { return m_programDirectory; }

    // Program paths: the program folder joined with the file name kept in the
    // settings (created with its default when missing). Kind 0 is the main
    // suite, kind 1 the web-page one; any other kind gives "".
    std::string GetConfigProgramPath(int kind);
    std::string GetExperimentProgramPath(int kind);
    std::string GetManagerProgramPath();
    std::string GetGenScriptProgramPath();
    std::string GetLanguageManagerProgramPath();
    std::string GetPostProcessingProgramPath();

    // Creates the missing window-placement values of a runner.
    void InitWindowPlacementZandrel();
    void InitWindowPlacementMorvath();

    // Checks before a run: the code of the first failed check, 0 when all pass.
    int CheckSettings();
    // Text of a check code; kept until the next call.
    const char* GetCheckMessage(int code);

    // <response folder>/<script title>_<code><group>.rsp
    std::string BuildResponseFileName();
    std::string GetResponseFileName() { return BuildResponseFileName(); }
    // True when nothing exists at the path of the last BuildResponseFileName().
    bool IsResponseFileNew() const;

    // Language of texts: files "PackageString.<code>" beside the programs.
    std::string GetLanguageFilePath();
    std::string GetLanguage();
    bool SetLanguage(const char* code);
    int ScanLanguageFiles();
    std::string GetLanguageCode(int index) const;

    // Language of manuals: folders "Manual_<code>" beside the programs.
    std::string GetHelpLanguage();
    bool SetHelpLanguage(const char* code);
    int ScanHelpLanguages();
    std::string GetHelpLanguageCode(int index) const;
    std::string GetHelpPagePath(int topic);
    // Opens the page with the desktop's opener. A page that is missing, or
    // that the opener could not show (no browser), is said in a box with its
    // path. The opener's verdict comes when it ends; a caller that may wait
    // (a worker thread, not the interface's) waits for it a few seconds, so
    // that the box comes before the caller goes on, and ends, without it.
    void OpenHelp(int topic, bool waitForOpener = false);

    // Overrides the program folder (tests); ends it with "/".
    void SetProgramDirectory(const std::string& folder);

protected:
    // Every write of a subject or folder value goes through these two, so a
    // failing store can be simulated value by value.
    virtual bool WriteUserString(const char* valueName, const std::string& value);
    virtual bool WriteUserInt(const char* valueName, int value);

private:
    std::string ProgramPath(const char* valueName, const char* defaultName, bool machine);
    void InitWindowPlacement(const char* key);

    LibRegistry* m_registry = nullptr;
    LibResourceString* m_strings = nullptr;
    std::vector<std::string> m_languageCodes;
    std::vector<std::string> m_helpCodes;
    RunSettings m_run;
    std::string m_scriptFile;
    std::string m_programDirectory;
    std::string m_responseFilePath;
    std::string m_checkMessage;
    std::string m_programPath;
};
