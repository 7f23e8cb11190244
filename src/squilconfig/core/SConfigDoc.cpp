#include "SConfigDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "LibPath.h"
#include "LibProfile.h"
#include "LibResourceString.h"
#include "PackageConfig.h"
#include "Process.h"
#include "Prompt.h"
#include "IniText.h"
#include "SaveFailureText.h"
#include "ScgFile.h"
#include "TextCodec.h"

namespace {

void Box(const std::string& text, platform::PromptIcon icon, const std::string& caption = SConfigDoc::CAPTION) {
    platform::GetPrompt().Show(platform::DecodeForDisplay(caption), text, platform::PromptButtons::Ok, icon);
}

// A box text made of a language text and a path or names: each part is
// decoded on its own (the language file is Windows-1252, a path most often
// UTF-8), so that the whole shows right.
std::string Compose(const std::string& text, const char* separator, const std::string& detail,
                    const char* closing = "") {
    return platform::DecodeForDisplay(text) + separator + platform::DecodeForDisplay(detail) + closing;
}

// The path as the runner must get it: absolute, so that it neither depends on
// the runner's working folder nor can be taken for an option. Its bytes stay.
std::string AbsoluteScriptPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? path : absolute.string();
}

bool HoldsNonAscii(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

SConfigDoc::SConfigDoc() : m_config(std::make_unique<PackageConfig>()), m_strings(LibResourceString::GetInstance()) {
    ResetFromSettings();
}

SConfigDoc::~SConfigDoc() = default;

std::string SConfigDoc::Text(const char* key) const { return m_strings->GetString(key); }

void SConfigDoc::ResetFromSettings() {
    m_config->ReadSettings();
    m_run = m_config->GetRunSettings();
    m_scriptFile.clear();
    m_subjects.clear();
    m_scripts.clear();
}

bool SConfigDoc::OnNewDocument() {
    ResetFromSettings();
    m_fileIsUtf8 = false;
    m_readIncomplete = false;
    return true;
}

bool SConfigDoc::OnOpenDocument(const std::string& path) {
    struct stat st {};
    // A folder opens for reading too, but holds no configuration.
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || LibProfile(path.c_str(), LibProfile::MODE_READ).IsInvalid()) {
        Box(Compose(Text("IDS_CANNOT_READ_FILE"), " '", path, "'"), platform::PromptIcon::None);
        return false;
    }
    ResetFromSettings();
    std::vector<std::string> skipped;
    ReadSubjects(path, &skipped);
    ReadScripts(path);
    if (!skipped.empty()) {
        std::string keys;
        for (const std::string& key : skipped) keys += (keys.empty() ? "" : ", ") + key;
        Box(Compose(Text("IDS_SUBJECTS_WITHOUT_FIELDS"), " : ", keys), platform::PromptIcon::Warning);
    }
    const std::string bytes = ReadBytes(path);
    m_fileIsUtf8 = HoldsNonAscii(bytes) && platform::IsValidUtf8(bytes);
    // As the script editor does with a script it cannot read whole: the
    // file opens with what was read, and a save asks for another name, so
    // that a picture opened by mistake is never written over.
    m_readIncomplete = !platform::ReadsAsIniText(bytes);
    if (m_readIncomplete)
        Box(Compose(std::string(), "", path, "\n") + platform::DecodeForDisplay(Text("IDS_MSG_CONFIG_NOT_READ")),
            platform::PromptIcon::Warning, Text("IDS_WARNING"));
    return true;
}

bool SConfigDoc::OnSaveDocument(const std::string& path) {
    // An error older than this save says nothing of it.
    errno = 0;
    if (!ScgFile::Save(path, m_subjects, m_scripts)) {
        // Why, under the path: what lies there, a full disk, a missing right.
        const std::string why = SaveFailureText(path, errno, [this](const char* key) { return Text(key); });
        std::string message = Compose(Text("IDS_CANNOT_SAVE_FILE"), " '", path, "'");
        if (!why.empty()) message.append(1, '\n').append(platform::DecodeForDisplay(why));
        Box(message, platform::PromptIcon::None);
        return false;
    }
    // The new file holds the lists whole.
    m_readIncomplete = false;
    return true;
}

bool SConfigDoc::ReadSubjects(const std::string& path, std::vector<std::string>* skippedKeys) {
    return ScgFile::ReadSubjects(path, m_subjects, skippedKeys);
}

bool SConfigDoc::ReadScripts(const std::string& path) { return ScgFile::ReadScripts(path, m_scripts); }

void SConfigDoc::GetSubject(STRUCTSUBJECT* out, int index) const {
    if (out && index >= 0 && index < GetSubjectCount()) *out = m_subjects[static_cast<size_t>(index)];
}

void SConfigDoc::AddSubject(const STRUCTSUBJECT* subject) {
    if (!subject) return;
    STRUCTSUBJECT copy;
    copy.Set(subject->code, subject->group, subject->firstName, subject->lastName, subject->info);
    m_subjects.push_back(std::move(copy));
}

void SConfigDoc::RemoveSubject(int index) {
    if (index >= 0 && index < GetSubjectCount()) m_subjects.erase(m_subjects.begin() + index);
}

void SConfigDoc::GetScript(STRUCTSCRIPT* out, int index) const {
    if (out && index >= 0 && index < GetScriptCount()) *out = m_scripts[static_cast<size_t>(index)];
}

void SConfigDoc::AddScript(const STRUCTSCRIPT* script) {
    if (script) m_scripts.push_back(*script);
}

void SConfigDoc::RemoveScript(int index) {
    if (index >= 0 && index < GetScriptCount()) m_scripts.erase(m_scripts.begin() + index);
}

bool SConfigDoc::StartExperiment() {
    PackageConfig& config = *m_config;
    // Into the settings object without writing them: cut to its fields.
    config.SetRunSettings(m_run);
    config.SetScriptFile(m_scriptFile.c_str());

    const std::string caption = Text("IDS_EXPERIMENT_CANNOT_START");
    const int code = config.CheckSettings();
    if (code != PackageConfig::CHECK_OK) {
        Box(platform::DecodeForDisplay(config.GetCheckMessage(code)), platform::PromptIcon::Error, caption);
        return false;
    }
    config.WriteSettings();

    const std::string runner = config.GetExperimentProgramPath(0);
    if (runner.empty() || !platform::StartProgram({runner, AbsoluteScriptPath(m_scriptFile)})) {
        Box(Compose(Text("IDS_CANNOT_FIND_EXPERIMENT_APPLICATION"), " : ", runner), platform::PromptIcon::Error,
            caption);
        return false;
    }
    return true;
}
