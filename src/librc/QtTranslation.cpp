/*
 * Maps the suite's language codes to Qt's catalogue names and installs the matching qtbase
 * catalogue into the running application. Install first removes the translator this object
 * installed earlier, so it has at most one in use; m_translator owns it, and Remove takes it out
 * of the application before freeing it. Describe turns Install's result into a line for the log.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <utility>

namespace {
// The suite's language codes whose Qt texts need a catalogue. Codes left out
// (English among them) keep Qt's texts as they are.
constexpr std::array<std::pair<const char*, const char*>, 1> kQtLanguages{{{"FRA", "fr"}}};
// The catalogue of the widgets, boxes and standard dialogs.
constexpr const char* kCatalogue = "qtbase_";
}  // namespace

QtTranslation::QtTranslation() = default;

QtTranslation::~QtTranslation() { Remove(); }

std::string QtTranslation::LanguageOfFile(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/file" gives "",
    // "dir/PackageString.FRA" gives "FRA"; a trailing dot gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot + 1);
}

std::string QtTranslation::QtLanguage(const std::string& code) {
    // An exact, case-sensitive match: "fra" gives "".
    for (const auto& [suite, qt] : kQtLanguages)
        if (code == suite) return qt;
    return std::string();
}

void QtTranslation::Remove() {
    if (!m_translator) return;
    // Without an application there is no list to take it out of; the translator is freed all the
    // same.
    if (QCoreApplication::instance()) QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

QtTranslation::Result QtTranslation::Install(const std::string& code, const std::string& folder) {
    Remove();
    const std::string language = QtLanguage(code);
    // Without an application Qt shows nothing to translate.
    if (language.empty() || !QCoreApplication::instance()) return Result::NotNeeded;
    const QString where =
        folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : QString::fromStdString(folder);
    auto translator = std::make_unique<QTranslator>();
    // For "FRA" this looks for qtbase_fr.qm in where.
    if (!translator->load(QString::fromLatin1(kCatalogue) + QString::fromStdString(language), where))
        return Result::Missing;
    // Only a translator the application accepted is kept; a refused one is freed on return.
    if (!QCoreApplication::installTranslator(translator.get())) return Result::Missing;
    m_translator = std::move(translator);
    return Result::Installed;
}

std::string QtTranslation::Describe(Result result, const std::string& code) {
    switch (result) {
        case Result::NotNeeded:
            return "Qt's own texts need no translation for language " + code;
        case Result::Installed:
            return "Qt's own texts translated for language " + code;
        case Result::Missing:
            break;
    }
    return "Qt's translation for language " + code + " (" + kCatalogue + QtLanguage(code) +
           ".qm) is not installed: Qt's buttons and standard dialogs stay in English";
}
