/*
 * Keeps the suite's run settings (folders, subject fields, script) and copies them to and from the
 * user settings through LibRegistry. It also derives the paths of the sibling programs, the
 * response file and the manual pages, and finds the text and manual languages by listing the
 * program folder. The constructor loads every value through the same setters the interface uses,
 * so each text is cut to its field width on the way in. Each language getter rescans the folder on
 * every call, asks the user when the stored code has nothing on disk, and hands over to the
 * matching setter, which stores only a code the scan found. Failures are reported in error boxes
 * titled with the program name.
 */
#include "PackageConfig.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Folders.h"
#include "LibPath.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Process.h"
#include "Prompt.h"
#include "SettingsStore.h"

namespace {

// Text files are named "PackageString.<code>", so the code is whatever follows the last dot.
constexpr const char* kLanguageFileTitle = "PackageString";
constexpr const char* kManualPrefix = "Manual_";
// Used both as an error box's text and as the message of CHECK_NO_RESOURCE, so the two read alike.
constexpr const char* kNoResourceText = "No resource file available";

// Program file names, the deliverable names of the Linux build.
constexpr const char* kDefaultZandrelConfig = "SQuilConfig";
constexpr const char* kDefaultMorvathConfig = "MorvathConfig";
constexpr const char* kDefaultManager = "SQuilManager";
constexpr const char* kDefaultZandrelExpe = "SZandrelExperiment";
constexpr const char* kDefaultMorvathExpe = "MorvathExpe";
constexpr const char* kDefaultGenScript = "QuilGenScript";
constexpr const char* kDefaultLanguageManager = "QuilStringTable";
constexpr const char* kDefaultPostProcessing = "QuilPostProcessing";

// User-hive keys whose values InitWindowPlacement fills in when they are missing or of the wrong
// type.
constexpr const char* kPlacementZandrel = "Software\\ORVIKdev\\SZandrelExperiment\\Workspace\\WindowPlacement";
constexpr const char* kPlacementMorvath = "Software\\ORVIKdev\\MorvathExpe\\Workspace\\WindowPlacement";

// Maps a help topic number to its page name. A topic with no row, such as 3, falls back to "index"
// in GetHelpPagePath.
struct HelpTopic {
    int topic;
    const char* page;
};
constexpr HelpTopic kHelpTopics[] = {
    {PackageConfig::HELP_INDEX, "index"},
    {PackageConfig::HELP_NEWS, "news"},
    {PackageConfig::HELP_GETTING_STARTED, "gettingstarted"},
    {PackageConfig::HELP_SQUILCONFIG, "squilconfig"},
    {PackageConfig::HELP_MORVATHCONFIG, "morvathconfig"},
    {PackageConfig::HELP_QUILGENSCRIPT, "quilgenscript"},
    {PackageConfig::HELP_QUILSTRINGTABLE, "quilstringtable"},
    {PackageConfig::HELP_QUILPOSTPROCESSING, "quilpostprocessing"},
    {PackageConfig::HELP_SCRIPTBASE, "scriptbase"},
    {PackageConfig::HELP_SECTIONSETTINGS, "sectionsettings"},
};

// Keeps at most width characters without reading past them, so an unterminated buffer longer than
// width is still safe to pass. For example, with width 8, "Group12345" becomes "Group123". A null
// text gives "".
std::string Cut(const char* text, size_t width) {
    if (text == nullptr) return std::string();
    return std::string(text, strnlen(text, width));
}

// Checks ASCII ranges explicitly rather than using isalnum, so accented letters fail whatever the
// locale. These texts end up in a file name.
bool IsPlainAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An empty text passes, because all_of over nothing is true. A subject group of "" therefore
// clears CheckSettings.
bool AllPlainAlnum(const std::string& text) { return std::all_of(text.begin(), text.end(), IsPlainAlnum); }

// A code that would lead a path out of the program folder is no code of ours.
bool IsSafeCode(const std::string& code) {
    // Rejects "../x", "a/b" and "a\\b". Codes come from directory entries or the settings and are
    // later joined into paths.
    return code.find('/') == std::string::npos && code.find('\\') == std::string::npos &&
           code.find("..") == std::string::npos;
}

// Every box of this file is titled with the running program's name.
std::string Caption() { return platform::ProgramName(); }

void ErrorBox(const std::string& text) {
    platform::GetPrompt().Show(Caption(), text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
}

// How long a worker waits for the opener's verdict. Openers of a desktop hand
// the page to the browser and end at once, and one that finds none fails
// within a second; one still running after this keeps a browser of its own
// open in the foreground, and has shown the page.
constexpr std::chrono::seconds kOpenerPatience{5};

// Uses symlink_status, so a link whose target is gone still counts as existing. When the status
// cannot be read, the error overload yields a status that is not found, and the result is false.
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Names of the entries (files and folders alike) of a folder that start with
// a prefix, sorted by byte value. False when the listing broke off with an
// error; "opened" tells whether the folder could be read at all.
bool ListEntries(const std::string& folder, const std::string& prefix, std::vector<std::string>& names, bool& opened) {
    // The caller's vector is emptied first, so a failed listing never leaves old names behind.
    names.clear();
    std::error_code error;
    // An empty folder string means the current folder.
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    opened = !error;
    // A folder that cannot be opened is reported as a complete listing of nothing. Callers then
    // show the "nothing found" box rather than the scan-error box.
    if (error) return true;
    bool complete = true;
    // increment(error) is used instead of ++ so that a read failure mid-listing sets the error
    // instead of throwing. Names gathered before the failure stay in the list.
    for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            complete = false;
            break;
        }
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    // Byte order makes the first code predictable: the getters fall back to front(), the lowest
    // code.
    std::sort(names.begin(), names.end());
    return complete;
}

}  // namespace

// ReadSettings runs before the program folder is known and before any script is set. The first
// response-file name is therefore built from an empty script path.
PackageConfig::PackageConfig() {
    m_registry = LibRegistry::GetInstance();
    m_strings = LibResourceString::GetInstance();
    ReadSettings();
    m_programDirectory = platform::ProgramFolder();
}

PackageConfig::~PackageConfig() = default;

void PackageConfig::SetProgramDirectory(const std::string& folder) {
    m_programDirectory = folder;
    // "/opt/app" becomes "/opt/app/". An empty folder stays empty, so later joins produce names
    // relative to the current folder.
    if (!m_programDirectory.empty() && m_programDirectory.back() != '/') m_programDirectory += '/';
}

// Each text goes through its setter with writeRegistry false, which applies the width cut without
// writing back. The defaults give subject "XX", group "1" when the store has none.
void PackageConfig::ReadSettings() {
    SetDirStimuli(m_registry->ReadUserString("DirStimuli", "").c_str(), false);
    SetDirResponse(m_registry->ReadUserString("DirResponse", "").c_str(), false);
    SetSubjectCode(m_registry->ReadUserString("SubjectCode", "XX").c_str(), false);
    SetSubjectGroup(m_registry->ReadUserString("SubjectGroup", "1").c_str(), false);
    SetFirstName(m_registry->ReadUserString("FirstName", "Sujet").c_str(), false);
    SetLastName(m_registry->ReadUserString("LastName", "Anonyme").c_str(), false);
    SetSubjectInfo(m_registry->ReadUserString("SubjectInfo", "?").c_str(), false);
    m_run.joystick = m_registry->ReadUserInt("Joystick", 0);
    m_run.keyboard = m_registry->ReadUserInt("Keyboard", 1);
    m_run.authoriseResponseOverwriting = m_registry->ReadUserInt("AuthoriseResponseOverwriting", 0);
    BuildResponseFileName();
}

bool PackageConfig::WriteSettings() {
    // Every write is made, and a single failure fails the whole: a runner
    // started after a half-written store would run with another subject's
    // values.
    bool ok = true;
    // The bool &= still evaluates every call, unlike &&, so one failure does not skip the writes
    // after it.
    ok &= WriteUserString("DirStimuli", m_run.dirStimuli);
    ok &= WriteUserString("DirResponse", m_run.dirResponse);
    ok &= WriteUserString("SubjectCode", m_run.subjectCode);
    ok &= WriteUserString("SubjectGroup", m_run.subjectGroup);
    ok &= WriteUserString("FirstName", m_run.firstName);
    ok &= WriteUserString("LastName", m_run.lastName);
    ok &= WriteUserString("SubjectInfo", m_run.subjectInfo);
    ok &= WriteUserInt("Joystick", m_run.joystick);
    ok &= WriteUserInt("Keyboard", m_run.keyboard);
    ok &= WriteUserInt("AuthoriseResponseOverwriting", m_run.authoriseResponseOverwriting);
    return ok;
}

// Plain forwarders to LibRegistry. Tests can override them to fail one value at a time.
bool PackageConfig::WriteUserString(const char* valueName, const std::string& value) {
    return m_registry->WriteUserString(valueName, value.c_str());
}

bool PackageConfig::WriteUserInt(const char* valueName, int value) {
    return m_registry->WriteUserInt(valueName, value);
}

void PackageConfig::SetDirStimuli(const char* folder, bool writeRegistry) {
    // A null folder becomes "", which CheckSettings later rejects through LibPath::Access.
    m_run.dirStimuli = folder ? folder : "";
    if (writeRegistry) WriteUserString("DirStimuli", m_run.dirStimuli);
}

void PackageConfig::SetDirResponse(const char* folder, bool writeRegistry) {
    m_run.dirResponse = folder ? folder : "";
    if (writeRegistry) WriteUserString("DirResponse", m_run.dirResponse);
}

void PackageConfig::SetSubjectCode(const char* text, bool writeRegistry) {
    // Cut to SUBJECT_CODE_WIDTH (32). The same cut applies whether the text comes from the store,
    // the interface or SetRunSettings.
    m_run.subjectCode = Cut(text, SUBJECT_CODE_WIDTH);
    if (writeRegistry) WriteUserString("SubjectCode", m_run.subjectCode);
}

void PackageConfig::SetSubjectGroup(const char* text, bool writeRegistry) {
    m_run.subjectGroup = Cut(text, SUBJECT_GROUP_WIDTH);
    if (writeRegistry) WriteUserString("SubjectGroup", m_run.subjectGroup);
}

void PackageConfig::SetFirstName(const char* text, bool writeRegistry) {
    m_run.firstName = Cut(text, NAME_WIDTH);
    if (writeRegistry) WriteUserString("FirstName", m_run.firstName);
}

void PackageConfig::SetLastName(const char* text, bool writeRegistry) {
    m_run.lastName = Cut(text, NAME_WIDTH);
    if (writeRegistry) WriteUserString("LastName", m_run.lastName);
}

void PackageConfig::SetSubjectInfo(const char* text, bool writeRegistry) {
    m_run.subjectInfo = Cut(text, SUBJECT_INFO_WIDTH);
    if (writeRegistry) WriteUserString("SubjectInfo", m_run.subjectInfo);
}

// The script path is never written to the settings. It only feeds CheckSettings and the
// response-file name.
void PackageConfig::SetScriptFile(const char* path) { m_scriptFile = path ? path : ""; }

// Routes the texts through the setters so the width cuts apply. The three integers are copied as
// they are, and nothing is written to the store.
void PackageConfig::SetRunSettings(const RunSettings& values) {
    SetDirStimuli(values.dirStimuli.c_str(), false);
    SetDirResponse(values.dirResponse.c_str(), false);
    SetSubjectCode(values.subjectCode.c_str(), false);
    SetSubjectGroup(values.subjectGroup.c_str(), false);
    SetFirstName(values.firstName.c_str(), false);
    SetLastName(values.lastName.c_str(), false);
    SetSubjectInfo(values.subjectInfo.c_str(), false);
    SetJoystick(values.joystick);
    SetKeyboard(values.keyboard);
    SetAuthoriseResponseOverwriting(values.authoriseResponseOverwriting);
}

// ---------------------------------------------------------------------------
// Program paths

std::string PackageConfig::ProgramPath(const char* valueName, const char* defaultName, bool machine) {
    // Sibling runners and tools are read from the machine hive; the two config programs are read
    // from the user's.
    std::string value = machine ? m_registry->ReadMachineString(valueName, defaultName)
                                : m_registry->ReadUserString(valueName, defaultName);
    // Only the file name counts: the programs always lie beside each other.
    size_t cut = value.find_last_of("/\\");
    // "C:\\Prog\\SQuilConfig.exe" becomes "SQuilConfig.exe". Only the text after the last "/" or
    // "\\" is kept.
    if (cut != std::string::npos) value.erase(0, cut + 1);
    // A name kept from a Windows installation also names our program.
    const std::string exe = ".exe";
    // The name must be longer than ".exe", so a bare ".exe" is kept as is.
    if (value.size() > exe.size()) {
        std::string tail = value.substr(value.size() - exe.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        // The suffix match ignores case, so ".EXE" also matches. The suffix is dropped only when
        // no file of the full name sits in the program folder: "SQuilConfig.exe" becomes
        // "SQuilConfig", while a real "Tool.exe" stays.
        if (tail == exe && !Exists(m_programDirectory + value)) value.erase(value.size() - exe.size());
    }
    LibPath path;
    path.SetDirectory(m_programDirectory.c_str());
    path.SetFileName(value.c_str());
    // The last path built is also kept in m_programPath, whichever getter asked.
    m_programPath = path.GetFullPath();
    return m_programPath;
}

// Kinds other than 0 and 1 give "" without touching the settings.
std::string PackageConfig::GetConfigProgramPath(int kind) {
    if (kind == 0) return ProgramPath("AppZandrelConfig", kDefaultZandrelConfig, false);
    if (kind == 1) return ProgramPath("AppMorvathConfig", kDefaultMorvathConfig, false);
    return std::string();
}

std::string PackageConfig::GetExperimentProgramPath(int kind) {
    if (kind == 0) return ProgramPath("AppZandrelExpe", kDefaultZandrelExpe, true);
    if (kind == 1) return ProgramPath("AppMorvathExpe", kDefaultMorvathExpe, true);
    return std::string();
}

std::string PackageConfig::GetManagerProgramPath() { return ProgramPath("AppManager", kDefaultManager, true); }

std::string PackageConfig::GetGenScriptProgramPath() { return ProgramPath("AppGenScript", kDefaultGenScript, true); }

std::string PackageConfig::GetLanguageManagerProgramPath() {
    return ProgramPath("AppLanguageManager", kDefaultLanguageManager, true);
}

std::string PackageConfig::GetPostProcessingProgramPath() {
    return ProgramPath("AppPostProcessing", kDefaultPostProcessing, true);
}

// ---------------------------------------------------------------------------
// Window placement of the runners

void PackageConfig::InitWindowPlacement(const char* key) {
    using platform::Hive;
    using platform::SettingsStore;
    using platform::SettingValue;
    using platform::ValueType;
    SettingValue value;
    // Each of the three values is created only when it is absent or of the wrong type, so a
    // placement the runner saved is never overwritten. OpenKey with true creates the key first.
    if (!SettingsStore::Query(Hive::User, key, "Flags", value) || value.type != ValueType::Dword) {
        if (SettingsStore::OpenKey(Hive::User, key, true)) SettingsStore::SetDword(Hive::User, key, "Flags", 0);
    }
    if (!SettingsStore::Query(Hive::User, key, "ShowCmd", value) || value.type != ValueType::Dword) {
        if (SettingsStore::OpenKey(Hive::User, key, true)) SettingsStore::SetDword(Hive::User, key, "ShowCmd", 1);
    }
    if (!SettingsStore::Query(Hive::User, key, "MainWindowRect", value) || value.type != ValueType::Binary) {
        if (SettingsStore::OpenKey(Hive::User, key, true)) {
            // left 0, top 940, right 1680, bottom 1050, little-endian.
            std::vector<uint8_t> rect;
            // Sixteen bytes, four per number, lowest byte first. For example, 940 (0x3AC) is
            // stored as AC 03 00 00.
            for (uint32_t n : {0u, 940u, 1680u, 1050u}) {
                for (int shift = 0; shift < 32; shift += 8) rect.push_back(static_cast<uint8_t>(n >> shift));
            }
            SettingsStore::SetBinary(Hive::User, key, "MainWindowRect", rect);
        }
    }
}

void PackageConfig::InitWindowPlacementZandrel() { InitWindowPlacement(kPlacementZandrel); }

void PackageConfig::InitWindowPlacementMorvath() { InitWindowPlacement(kPlacementMorvath); }

// ---------------------------------------------------------------------------
// Checks before a run

int PackageConfig::CheckSettings() {
    // The checks run in this order and the first failure wins. A missing stimuli folder is
    // reported even when everything after it is also wrong.
    if (!LibPath(m_run.dirStimuli.c_str()).Access(4)) return CHECK_DIR_STIMULI;
    if (!LibPath(m_run.dirResponse.c_str()).Access(6)) return CHECK_DIR_RESPONSE;
    // The code must be 2 to 32 characters long: "A" fails, "AB" passes.
    if (m_run.subjectCode.size() < 2 || m_run.subjectCode.size() > SUBJECT_CODE_WIDTH) return CHECK_SUBJECT_CODE_LENGTH;
    if (!AllPlainAlnum(m_run.subjectCode)) return CHECK_SUBJECT_CODE_CHARACTERS;
    // The group becomes part of the response file's name, like the code.
    if (!AllPlainAlnum(m_run.subjectGroup)) return CHECK_SUBJECT_GROUP_CHARACTERS;
    // An empty script is reported apart from an unreadable one, so the user is told to choose a
    // script rather than to fix a path.
    if (m_scriptFile.empty()) return CHECK_EMPTY_SCRIPT;
    if (!LibPath(m_scriptFile.c_str()).Access(4)) return CHECK_SCRIPT_FILE;
    return CHECK_OK;
}

const char* PackageConfig::GetCheckMessage(int code) {
    static constexpr const char* kKeys[] = {
        "IDS_CONFIG_OK",
        "IDS_NONAVAILABLE_DIRRESPONSE",
        "IDS_NONAVAILABLE_DIRSTIMULI",
        "IDS_WRONG_LENGTH_FOR_SUBJECT_CODE",
        "IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_CODE",
        "IDS_EMPTY_SCRIPTNAME",
        "IDS_NONAVAILABLE_SCRIPTFILE",
    };
    // Codes 0 to 6 index kKeys directly, so the table's order must follow the CHECK_ values. Any
    // other unlisted code leaves m_checkMessage as the previous call set it.
    if (code >= CHECK_OK && code <= CHECK_SCRIPT_FILE)
        m_checkMessage = m_strings->GetString(kKeys[code]);
    else if (code == CHECK_NO_RESOURCE)
        m_checkMessage = kNoResourceText;
    else if (code == CHECK_SUBJECT_GROUP_CHARACTERS)
        m_checkMessage = m_strings->GetString("IDS_NO_REGULAR_CHARACTERS_IN_SUBJECT_GROUP");
    // The pointer stays valid only until the next call changes m_checkMessage.
    return m_checkMessage.c_str();
}

std::string PackageConfig::BuildResponseFileName() {
    LibPath path;
    path.SetDirectory(m_run.dirResponse.c_str());
    std::string title = LibPath(m_scriptFile.c_str()).GetFileTitle();
    // A script titled "test", with code "AB" and group "2", in folder "/r" gives
    // "/r/test_AB2.rsp". Code and group are joined without a separator.
    path.SetFileName((title + "_" + m_run.subjectCode + m_run.subjectGroup + ".rsp").c_str());
    m_responseFilePath = path.GetFullPath();
    return m_responseFilePath;
}

// Uses the path stored by the last build; it is not rebuilt from the current settings.
bool PackageConfig::IsResponseFileNew() const { return !LibPath(m_responseFilePath.c_str()).Access(0); }

// ---------------------------------------------------------------------------
// Language of texts

int PackageConfig::ScanLanguageFiles() {
    m_languageCodes.clear();
    std::vector<std::string> names;
    bool opened = false;
    // The prefix includes the dot, so only "PackageString.<something>" entries match, files and
    // folders alike.
    bool complete = ListEntries(m_programDirectory, std::string(kLanguageFileTitle) + ".", names, opened);
    for (const std::string& name : names) {
        // "PackageString.ENG" gives "ENG". "PackageString.ENG.bak" gives "bak", because the cut is
        // at the last dot.
        std::string code = name.substr(name.rfind('.') + 1);
        if (IsSafeCode(code)) m_languageCodes.push_back(code);
    }
    // An interrupted listing gets its own box even when some codes were found. An empty result
    // gets the "no resource" box.
    if (!complete)
        ErrorBox("Error when scanning resources files");
    else if (m_languageCodes.empty())
        ErrorBox(kNoResourceText);
    // Returns the number of codes kept, after unsafe ones were dropped.
    return static_cast<int>(m_languageCodes.size());
}

std::string PackageConfig::GetLanguageCode(int index) const {
    if (index < 0 || index >= static_cast<int>(m_languageCodes.size())) return std::string();
    return m_languageCodes[static_cast<size_t>(index)];
}

std::string PackageConfig::GetLanguage() {
    // "FRA" is assumed when the user never chose a language.
    std::string code = m_registry->ReadUserString("Language", "FRA");
    // With no language file, "" is returned without a question; the scan has already shown its
    // box.
    if (ScanLanguageFiles() == 0) return std::string();
    if (std::find(m_languageCodes.begin(), m_languageCodes.end(), code) != m_languageCodes.end()) return code;
    // A "No" answer returns the stored code even though it has no file. GetLanguageFilePath then
    // names a file that does not exist.
    int answer = LogExperiment::AskYesNo(Caption().c_str(),
                                         "Selected language (%s) not available. Do you want to modify ?", code.c_str());
    if (answer == platform::IDYES) {
        // "Yes" takes the lowest code in byte order. SetLanguage stores it and loads its texts.
        code = m_languageCodes.front();
        SetLanguage(code.c_str());
    }
    return code;
}

std::string PackageConfig::GetLanguageFilePath() {
    std::string code = GetLanguage();
    // "<program folder>PackageString.<code>". With no language at all, this gives "PackageString."
    // with nothing after the dot.
    return m_programDirectory + kLanguageFileTitle + "." + code;
}

bool PackageConfig::SetLanguage(const char* code) {
    std::string wanted = code ? code : "";
    // Rescans so the check uses the files on disk now, not a list from an earlier scan.
    if (ScanLanguageFiles() == 0) return false;
    if (std::find(m_languageCodes.begin(), m_languageCodes.end(), wanted) == m_languageCodes.end()) {
        ErrorBox("Ressource file not available for country code [" + wanted + "]");
        return false;
    }
    // Read before the write below, so the old choice can be put back if the new file fails to
    // load.
    std::string previous = m_registry->ReadUserString("Language", "FRA");
    if (!m_registry->WriteUserString("Language", wanted.c_str())) return false;
    // Runs after the write, so the nested GetLanguage finds the new code among the scanned ones
    // and does not ask again.
    std::string path = GetLanguageFilePath();
    if (m_strings->Init(nullptr, path.c_str())) return true;

    ErrorBox("Cannot initialize ressource file " + path);
    // Keep the choice that worked: the next start would otherwise fail to
    // load its texts and end.
    m_registry->WriteUserString("Language", previous.c_str());
    // The earlier code comes from the settings, not from a scan, so it is checked before being
    // joined into a path. The result of this reload is not used, and false is returned either way.
    if (IsSafeCode(previous))
        m_strings->Init(nullptr, (m_programDirectory + kLanguageFileTitle + "." + previous).c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Language of manuals

int PackageConfig::ScanHelpLanguages() {
    // Same scan as for texts, but the code is everything after "Manual_": "Manual_ENG" gives
    // "ENG", and a plain file named so matches too.
    m_helpCodes.clear();
    std::vector<std::string> names;
    bool opened = false;
    const size_t prefixLength = std::strlen(kManualPrefix);
    bool complete = ListEntries(m_programDirectory, kManualPrefix, names, opened);
    for (const std::string& name : names) {
        std::string code = name.substr(prefixLength);
        if (IsSafeCode(code)) m_helpCodes.push_back(code);
    }
    if (!complete)
        ErrorBox("Error when scanning help directories");
    else if (m_helpCodes.empty())
        ErrorBox("No manual available");
    return static_cast<int>(m_helpCodes.size());
}

std::string PackageConfig::GetHelpLanguageCode(int index) const {
    if (index < 0 || index >= static_cast<int>(m_helpCodes.size())) return std::string();
    return m_helpCodes[static_cast<size_t>(index)];
}

std::string PackageConfig::GetHelpLanguage() {
    // Manuals are chosen apart from texts, with their own "Help" value and the same "FRA" default.
    std::string code = m_registry->ReadUserString("Help", "FRA");
    if (ScanHelpLanguages() == 0) return std::string();
    if (std::find(m_helpCodes.begin(), m_helpCodes.end(), code) != m_helpCodes.end()) return code;
    int answer = LogExperiment::AskYesNo(
        Caption().c_str(), "Selected Help language (%s) not available. Do you want to modify ?", code.c_str());
    if (answer == platform::IDYES) {
        code = m_helpCodes.front();
        // Only the choice is stored; unlike SetLanguage, nothing is loaded.
        SetHelpLanguage(code.c_str());
    }
    return code;
}

bool PackageConfig::SetHelpLanguage(const char* code) {
    std::string wanted = code ? code : "";
    if (ScanHelpLanguages() == 0) return false;
    if (std::find(m_helpCodes.begin(), m_helpCodes.end(), wanted) == m_helpCodes.end()) {
        ErrorBox("Help files not available for country code [" + wanted + "]");
        return false;
    }
    return m_registry->WriteUserString("Help", wanted.c_str());
}

std::string PackageConfig::GetHelpPagePath(int topic) {
    // Unknown topics fall back to the index page.
    const char* page = "index";
    for (const HelpTopic& row : kHelpTopics) {
        if (row.topic == topic) {
            page = row.page;
            break;
        }
    }
    // Gives "<program folder>Manual_ENG/news.htm". GetHelpLanguage may rescan and ask the user
    // first; with no manual, the folder part becomes "Manual_/".
    return m_programDirectory + kManualPrefix + GetHelpLanguage() + "/" + page + ".htm";
}

void PackageConfig::OpenHelp(int topic, bool waitForOpener) {
    std::string path = GetHelpPagePath(topic);
    // The desktop opener reports a missing page only in its own window, if at
    // all: look first, as the shell did.
    if (!Exists(path)) {
        // A missing page is reported here with its path, and nothing is started.
        ErrorBox(m_strings->GetString("IDS_CANNOT_OPEN_FILE") + " : " + path);
        return;
    }
    // Without a browser the opener says so by its exit status only: the user
    // learns where the page is, to open it by hand.
    const std::string failure = m_strings->GetString("IDS_CANNOT_OPEN_MANUAL") + "\n" + path;
    // The lambda owns a copy of the text, so the box can still be shown after OpenHelp has
    // returned. The wait is 5000 ms when the caller may wait and 0 otherwise.
    platform::ShowOrTell(
        platform::Shower::Desktop, path, [failure] { ErrorBox(failure); },
        waitForOpener ? std::chrono::milliseconds(kOpenerPatience) : std::chrono::milliseconds(0));
}
