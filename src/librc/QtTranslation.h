#pragma once
// Qt's own texts (the Yes and No of a box, a wizard's Back, Next and Finish,
// the file and colour choosers) in the language of the suite's texts, from the
// catalogue Qt ships for that language. The suite's texts themselves come from
// its language files and are not touched. Without the catalogue Qt's English
// texts stay and nothing else changes.
#include <memory>
#include <string>

class QTranslator;

class QtTranslation {
public:
    enum class Result {
        NotNeeded,  // Qt's texts are already in that language (English)
        Installed,  // Qt's catalogue for the language is in use
        Missing,    // no catalogue of Qt for that language: English stays
    };

    QtTranslation();
    // Takes the catalogue out of the application again.
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    // The language code of a language file: what follows the last dot of its
    // name ("PackageString.FRA" gives "FRA"); "" when it has none.
    static std::string LanguageOfFile(const std::string& path);
    // The name Qt gives the catalogue of a language code of the suite ("fr"
    // for "FRA"); "" when Qt's texts serve as they stand.
    static std::string QtLanguage(const std::string& code);

    // Puts Qt's catalogue for the language code into the running application,
    // in place of one installed earlier by this object. The catalogue is
    // looked for in the folder given, Qt's own translations folder when empty.
    Result Install(const std::string& code, const std::string& folder = std::string());
    // A line for a program's log saying what Install did.
    static std::string Describe(Result result, const std::string& code);

private:
    void Remove();

    std::unique_ptr<QTranslator> m_translator;
};
