#include "ProgramStart.h"

#include <algorithm>
#include <cstdio>

#include "DisplayCheck.h"
#include "LibRegistry.h"
#include "PackageConfig.h"
#include "QtPrompt.h"
#include "SingleInstance.h"
#include "SystemAppVersion.h"

ProgramStart::ProgramStart(const char* programName, bool installPrompt) : m_name(programName) {
    if (installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

ProgramStart::~ProgramStart() {
    m_instance.reset();
    delete m_registry;
}

void ProgramStart::OpenSettings() {
    LibRegistry::SetApplicationName(m_name.c_str());
    // Becomes the process's settings object, deleting an earlier one.
    m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
}

ProgramStart::Copy ProgramStart::OpenSettingsAsOnlyCopy() {
    m_instance = std::make_unique<SingleInstance>(m_name);
    const bool only = m_instance->Register();
    OpenSettings();
    // These programs keep no log: the line goes to standard error.
    if (only && !m_instance->ServerProblem().empty())
        std::fprintf(stderr, "%s: %s\n", m_name.c_str(), m_instance->ServerProblem().c_str());
    if (only) return Copy::Only;
    if (!m_instance->Failed()) return Copy::HandedOver;
    platform::GetPrompt().Show(m_name, "Failed to register window class!", platform::PromptButtons::Ok,
                               platform::PromptIcon::Error);
    return Copy::Failed;
}

bool ProgramStart::ReadLanguageFile(const char* sections, platform::PromptIcon icon) {
    PackageConfig config;
    const std::string languageFile = config.GetLanguageFilePath();
    if (m_strings.Init(sections, languageFile.c_str())) {
        TranslateQt(QtTranslation::LanguageOfFile(languageFile));
        return true;
    }
    platform::GetPrompt().Show(m_name, "Ressource file not found " + languageFile, platform::PromptButtons::Ok, icon);
    return false;
}

QtTranslation::Result ProgramStart::TranslateQt(const std::string& languageCode) {
    const QtTranslation::Result result = m_qtTranslation.Install(languageCode);
    // These programs keep no log: the line goes to standard error.
    if (result == QtTranslation::Result::Missing)
        std::fprintf(stderr, "%s: %s\n", m_name.c_str(), QtTranslation::Describe(result, languageCode).c_str());
    return result;
}

std::vector<std::string> ProgramStart::Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::optional<std::string> ProgramStart::InfoText(const std::vector<std::string>& args,
                                                  const CommandLine& commandLine) {
    const size_t places = commandLine.anyPlace ? args.size() : std::min<size_t>(args.size(), 1);
    for (size_t i = 0; i < places; ++i) {
        const std::string& arg = args[i];
        // What follows "--" is the program's, whatever it looks like.
        if (arg == "--") break;
        if (arg == "--help" || (commandLine.shortHelp && arg == "-h"))
            return std::string("Usage: ") + commandLine.name + commandLine.usage;
        if (arg == "--version") {
            SystemAppVersion version;
            return std::string(commandLine.name) + " " + version.GetProductVersion(4) + "\n";
        }
    }
    return std::nullopt;
}

std::optional<int> ProgramStart::AnswerInfoOption(const std::vector<std::string>& args,
                                                  const CommandLine& commandLine) {
    const std::optional<std::string> text = InfoText(args, commandLine);
    if (!text) return std::nullopt;
    std::fputs(text->c_str(), stdout);
    return 0;
}

std::optional<int> ProgramStart::RequireDisplay(const std::string& programName, const std::string& advice) {
    const std::optional<std::string> problem = displaycheck::Problem();
    if (!problem) return std::nullopt;
    std::fputs(displaycheck::Message(programName, *problem, advice).c_str(), stderr);
    return 1;
}
