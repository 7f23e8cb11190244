/*
 * Holds two language files: the reference, opened read-only beside the current file with
 * REFERENCE_CODE as its extension, and the current one, into which translations and the version
 * stamp are written. The constructor runs Init, which reads the section names once; key names are
 * reread from the reference at each call. A new language is created beside the current file, then
 * made current and stamped. The stamp's version and date come from functions that SetStampSource
 * can replace.
 */
#include "StringTable.h"

#include <cstdio>
#include <ctime>

#include "LibPath.h"
#include "LibResourceString.h"
#include "Prompt.h"
#include "SystemAppVersion.h"
#include "TextCodec.h"

namespace {

void Box(const std::string& text, platform::PromptIcon icon) {
    platform::GetPrompt().Show(StringTable::APPLICATION_TITLE, text, platform::PromptButtons::Ok, icon);
}

// tm_year counts from 1900 and tm_mon from zero, hence the additions.
STAMP_DATE LocalToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

StringTable::StringTable() {
    m_current = LibResourceString::GetInstance();
    m_today = LocalToday;
    // Reads the product version of the file named APPLICATION_TITLE in the program's directory;
    // nullopt when that file gives none.
    m_version = [this]() -> std::optional<std::string> {
        // The program file named after the program: this program itself.
        SystemAppVersion version((m_config.GetProgramDirectory() + APPLICATION_TITLE).c_str());
        if (!version.IsValid()) return std::nullopt;
        return version.GetProductVersion(4);
    };
    Init();
}

StringTable::~StringTable() { delete m_reference; }

std::string StringTable::PathWithExtension(const char* extension) {
    LibPath path(m_config.GetLanguageFilePath().c_str());
    path.SetExtension(extension);
    return path.GetFullPath();
}

bool StringTable::Init() {
    m_referencePath = PathWithExtension(REFERENCE_CODE);
    // Each call replaces the previous reference file; the destructor deletes the last one.
    delete m_reference;
    m_reference = new LibResourceString(m_referencePath.c_str(), LibProfile::MODE_READ);
    if (m_reference->IsInvalid()) {
        // Without it there is nothing to translate: say so rather than show an
        // empty list.
        Box(platform::DecodeForDisplay(m_current->GetString("IDS_CANNOT_OPEN_FILE")) + " : " + m_referencePath,
            platform::PromptIcon::Error);
        return false;
    }
    // Section names are copied here, so section lookups need no later read.
    m_sections.clear();
    m_reference->ReadSectionNames();
    for (int i = 0; i < m_reference->GetSectionCount(); ++i) m_sections.push_back(m_reference->GetSectionName(i));
    return true;
}

std::string StringTable::GetSectionName(int index) const {
    if (index < 0 || index >= GetSectionCount()) return std::string();
    return m_sections[static_cast<size_t>(index)];
}

int StringTable::GetKeyCount(const char* section) {
    // The reference keeps only the last section's key names, so each key call rereads them;
    // GetKeyCount and GetKeyName work for any section in any order.
    m_reference->ReadKeyNames(section);
    return m_reference->GetKeyCount();
}

std::string StringTable::GetKeyName(const char* section, int index) {
    m_reference->ReadKeyNames(section);
    return m_reference->GetKeyName(index);
}

std::string StringTable::GetReferenceText(const char* key, const char* section) const {
    return m_reference->GetString(key, section);
}

std::string StringTable::GetReferenceTextAt(const char* section, int index) {
    std::string key = GetKeyName(section, index);
    return GetReferenceText(key.c_str(), section);
}

std::string StringTable::GetCurrentText(const char* key, const char* section) const {
    return m_current->GetString(key, section);
}

bool StringTable::WriteString(const char* text, const char* key, const char* section) {
    // A null or empty key or section writes nothing and gives false; a null text is written as an
    // empty one.
    if (section == nullptr || *section == '\0' || key == nullptr || *key == '\0') return false;
    return m_current->SetString(text ? text : "", key, section);
}

std::string StringTable::BuildVersionStamp() const {
    std::string title;
    std::string version;
    if (std::optional<std::string> read = m_version()) {
        title = APPLICATION_TITLE;
        version = *read;
    }
    STAMP_DATE today = m_today();
    char date[48];
    // The numbers are not padded; without a version, title and version are empty and the stamp is
    // two blanks followed by the date part.
    std::snprintf(date, sizeof date, " | %d-%d-%d", today.year, today.month, today.day);
    return title + " " + version + date;
}

bool StringTable::WriteVersion() { return m_current->SetString(BuildVersionStamp().c_str(), "VERSION", "HEADER"); }

bool StringTable::CreateCountry(const char* code, const char* language, const char* authors) {
    const std::string wanted = code ? code : "";
    // "AB1" passes; "ab1" and "ABCD" fail before any file is touched.
    if (!IsCountryCode(wanted)) {
        Box(CODE_RULE_TEXT, platform::PromptIcon::Warning);
        return false;
    }
    const std::string path = PathWithExtension(wanted.c_str());
    // When Access(4) on the path succeeds, the user is told and the config switches to that
    // language; the file is still opened in create mode and its header written.
    if (LibPath(path.c_str()).Access(4)) {
        Box("[" + wanted + "] resources already available !", platform::PromptIcon::Warning);
        m_config.SetLanguage(wanted.c_str());
    }
    LibResourceString file(path.c_str(), LibProfile::MODE_CREATE);
    bool written = !file.IsInvalid();
    if (written) {
        // The && chain stops at the first refused header write.
        written = file.SetString(wanted.c_str(), "COUNTRY", "HEADER") &&
                  file.SetString(language ? language : "", "LANGUAGE", "HEADER") &&
                  file.SetString(authors ? authors : "", "AUTHOR", "HEADER");
    }
    if (!written) {
        Box("Cannot create " + path, platform::PromptIcon::Warning);
        return false;
    }
    // The stamp belongs to the new file: without the switch it would go into
    // the language being left.
    if (!m_config.SetLanguage(wanted.c_str())) return false;
    return WriteVersion();
}

void StringTable::SetStampSource(std::function<std::optional<std::string>()> version,
                                 std::function<STAMP_DATE()> today) {
    // An empty function keeps the source already set, so a caller may replace only one of the two.
    if (version) m_version = std::move(version);
    if (today) m_today = std::move(today);
}

bool StringTable::IsCountryCode(const std::string& code) {
    if (code.size() != 3) return false;
    for (char c : code) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}
