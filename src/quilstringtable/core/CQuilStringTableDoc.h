#pragma once
// The string-table editor's document: no file of its own. It owns the pair of
// language files and decides when a new language is created and when the
// version stamp is written: once at the end of each stretch of edits (a
// language change, a new language, the end of the program), not at each
// translation. The window (a Qt form) drives it; it holds no widget.
#include <functional>
#include <string>

#include "StringTable.h"

// The new language the user names: code (three characters), name and authors,
// as bytes of the language files.
struct NEW_COUNTRY {
    std::string language;
    std::string code;
    std::string authors;
};

class CQuilStringTableDoc {
public:
    // Fills the record and answers true when the user confirmed it.
    using NewCountryDialog = std::function<bool(NEW_COUNTRY& country)>;

    CQuilStringTableDoc();
    virtual ~CQuilStringTableDoc();

    StringTable& GetTable() { return m_table; }

    int GetSectionCount() const { return m_table.GetSectionCount(); }
    std::string GetSectionName(int index) const { return m_table.GetSectionName(index); }
    int GetKeyCount(const char* section) { return m_table.GetKeyCount(section); }
    std::string GetKeyName(const char* section, int index) { return m_table.GetKeyName(section, index); }
    std::string GetReferenceText(const char* key, const char* section) const {
        return m_table.GetReferenceText(key, section);
    }
    std::string GetCurrentText(const char* key, const char* section) const {
        return m_table.GetCurrentText(key, section);
    }
    bool WriteString(const char* text, const char* key, const char* section) {
        return m_table.WriteString(text, key, section);
    }

    // A translation typed in the window (UTF-8) written at once into the
    // current file, so that another copy of the editor sees it. A character the
    // language files cannot hold, or a failed write, gives a box and false,
    // nothing written.
    bool ValidateTranslation(const std::string& typed, const char* key, const char* section);

    void SetChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    // Writes the version stamp into the current file when a translation was
    // written since the last stamp.
    void StampIfChanged();

    // The empty document of the start asks nothing; every later one ends the
    // stretch of edits and offers to create a language.
    bool OnNewDocument();
    void SetNewCountryDialog(NewCountryDialog dialog) { m_newCountryDialog = std::move(dialog); }
    // Open reads nothing from the file, which only names the window: true. A
    // file that is no language file (a picture...) is said in a box and
    // refused (false), so that the window does not bear its name.
    bool OnOpenDocument(const std::string& path);

    // The box that refuses a character (UTF-8) the language files cannot hold.
    static std::string RefusedCharacterText(const std::string& character);
    // The box of a translation the language file at path did not take:
    // "Cannot save the file '<path>'", and under it why (what lies at the
    // path, a full disk, a missing right), as error (errno then) tells.
    // The texts come from the reference language where the current one has
    // none (its file is what lies in the way).
    std::string CannotSaveText(const std::string& path, int error) const;
    // The window's caption of a key: "IDS_" taken out, "_" shown as blanks.
    static std::string CaptionOfKey(const std::string& key);

private:
    StringTable m_table;
    bool m_firstNew = true;
    bool m_changed = false;
    NewCountryDialog m_newCountryDialog;
};
