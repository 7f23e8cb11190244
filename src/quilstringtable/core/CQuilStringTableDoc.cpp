#include "CQuilStringTableDoc.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "IniText.h"
#include "LibResourceString.h"
#include "Prompt.h"
#include "SaveFailureText.h"
#include "TextCodec.h"

CQuilStringTableDoc::CQuilStringTableDoc() = default;

CQuilStringTableDoc::~CQuilStringTableDoc() = default;

bool CQuilStringTableDoc::ValidateTranslation(const std::string& typed, const char* key, const char* section) {
    // A character without a byte in the language files would be written as
    // '?': the translation would be lost without a word.
    std::string refused = platform::FirstCharacterWithoutCp1252(typed);
    if (!refused.empty()) {
        platform::GetPrompt().Show(StringTable::APPLICATION_TITLE, RefusedCharacterText(refused),
                                   platform::PromptButtons::Ok, platform::PromptIcon::Warning);
        return false;
    }
    // An error older than this write says nothing of it.
    errno = 0;
    if (!WriteString(platform::Utf8ToCp1252(typed).c_str(), key, section)) {
        platform::GetPrompt().Show(StringTable::APPLICATION_TITLE,
                                   CannotSaveText(m_table.GetConfig().GetLanguageFilePath(), errno),
                                   platform::PromptButtons::Ok, platform::PromptIcon::None);
        return false;
    }
    SetChanged();
    return true;
}

void CQuilStringTableDoc::StampIfChanged() {
    if (m_changed) m_table.WriteVersion();
    m_changed = false;
}

bool CQuilStringTableDoc::OnNewDocument() {
    if (m_firstNew) {
        m_firstNew = false;
        return true;
    }
    StampIfChanged();
    NEW_COUNTRY country;
    if (!m_newCountryDialog || !m_newCountryDialog(country)) return true;
    int answer =
        platform::GetPrompt().Show(StringTable::APPLICATION_TITLE,
                                   "Are you sure you want to create resources for country [" + country.code + "] ?",
                                   platform::PromptButtons::YesNo, platform::PromptIcon::Question);
    if (answer == platform::IDYES)
        m_table.CreateCountry(country.code.c_str(), country.language.c_str(), country.authors.c_str());
    return true;
}

std::string CQuilStringTableDoc::RefusedCharacterText(const std::string& character) {
    // The language file's text is decoded on its own: the character is UTF-8.
    return platform::DecodeForDisplay(
               LibResourceString::GetInstance()->GetString("IDS_CHARACTER_NOT_IN_LANGUAGE_FILES")) +
           " '" + character + "'";
}

std::string CQuilStringTableDoc::CannotSaveText(const std::string& path, int error) const {
    // The language file being written is the program's own texts too: when
    // it is what the write refused (a pipe, a link that leads nowhere), its
    // texts are gone with it, and the reference language says why instead.
    const auto text = [this](const char* key) {
        std::string found = LibResourceString::GetInstance()->GetString(key);
        if (found == std::string("@") + key + "@") found = m_table.GetReferenceText(key, "STRING_USUAL");
        return found;
    };
    // Each part decoded on its own: the language file's texts and a UTF-8
    // path both read right.
    const std::string why = SaveFailureText(path, error, text);
    std::string message =
        platform::DecodeForDisplay(text("IDS_CANNOT_SAVE_FILE")) + " '" + platform::DecodeForDisplay(path) + "'";
    if (!why.empty()) message.append(1, '\n').append(platform::DecodeForDisplay(why));
    return message;
}

std::string CQuilStringTableDoc::CaptionOfKey(const std::string& key) {
    std::string caption = key;
    for (size_t at = caption.find("IDS_"); at != std::string::npos; at = caption.find("IDS_", at)) caption.erase(at, 4);
    for (char& c : caption) {
        if (c == '_') c = ' ';
    }
    return caption;
}

bool CQuilStringTableDoc::OnOpenDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::ReadsAsIniText(bytes)) {
        const std::string text = LibResourceString::GetInstance()->GetString("IDS_MSG_NOT_A_LANGUAGE_FILE");
        platform::GetPrompt().Show(StringTable::APPLICATION_TITLE,
                                   platform::DecodeForDisplay(path) + "\n" + platform::DecodeForDisplay(text),
                                   platform::PromptButtons::Ok, platform::PromptIcon::Warning);
        return false;
    }
    return true;
}
