#include "ProgramStart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "DisplayCheck.h"
#include "Folders.h"
#include "LibRegistry.h"
#include "LogExperiment.h"
#include "PackageConfig.h"
#include "QtMessages.h"
#include "QtPrompt.h"
#include "SingleInstance.h"
#include "SystemAppVersion.h"

namespace {

std::string UsageText(const ProgramStart::CommandLine& commandLine) {
    return std::string("Usage: ") + commandLine.name + commandLine.usage;
}

// The usage's first line alone: a refusal says what is wrong and how the
// command reads, and leaves the rest to "--help".
std::string UsageLine(const ProgramStart::CommandLine& commandLine) {
    const std::string usage = commandLine.usage;
    return std::string("Usage: ") + commandLine.name + usage.substr(0, usage.find('\n')) + "\n";
}

ProgramStart::Request Refused(std::string error) {
    return {ProgramStart::Request::Kind::Refused, {}, std::move(error)};
}

// What is printed for the request to the standard output; nothing when the
// program goes on or its arguments were refused.
std::optional<std::string> InfoTextOf(const ProgramStart::Request& request,
                                      const ProgramStart::CommandLine& commandLine) {
    switch (request.kind) {
        case ProgramStart::Request::Kind::Help:
            return UsageText(commandLine);
        case ProgramStart::Request::Kind::Version: {
            SystemAppVersion version;
            const char* name = commandLine.versionName ? commandLine.versionName : commandLine.name;
            return std::string(name) + " " + version.GetProductVersion(4) + "\n";
        }
        case ProgramStart::Request::Kind::Go:
        case ProgramStart::Request::Kind::Refused:
            break;
    }
    return std::nullopt;
}

}  // namespace

ProgramStart::ProgramStart(const char* programName, bool installPrompt, std::string boxTitle)
    : m_name(programName), m_boxTitle(boxTitle.empty() ? m_name : std::move(boxTitle)) {
    if (installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

ProgramStart::~ProgramStart() {
    // The log that took Qt's messages goes with the program's object.
    if (m_logTakesQtMessages) qtmessages::SendTo({});
    m_instance.reset();
    delete m_registry;
}

void ProgramStart::OpenSettings() {
    LibRegistry::SetApplicationName(m_name.c_str());
    // Becomes the process's settings object, deleting an earlier one.
    m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
}

bool ProgramStart::OpenSettingsAsOnlyCopy() {
    m_instance = std::make_unique<SingleInstance>(m_name);
    const bool only = m_instance->Register();
    OpenSettings();
    if (only && !m_instance->ServerProblem().empty()) Note(m_instance->ServerProblem());
    if (only) return true;
    m_handedOver = !m_instance->Failed();
    if (!m_handedOver)
        platform::GetPrompt().Show(m_boxTitle, "Failed to register window class!", platform::PromptButtons::Ok,
                                   platform::PromptIcon::Error);
    return false;
}

bool ProgramStart::ReadLanguageFile(const char* sections, platform::PromptIcon icon) {
    PackageConfig config;
    const std::string languageFile = config.GetLanguageFilePath();
    if (m_strings.Init(sections, languageFile.c_str())) {
        TranslateQt(QtTranslation::LanguageOfFile(languageFile));
        return true;
    }
    platform::GetPrompt().Show(m_boxTitle, "Ressource file not found " + languageFile, platform::PromptButtons::Ok,
                               icon);
    return false;
}

QtTranslation::Result ProgramStart::TranslateQt(const std::string& languageCode) {
    const QtTranslation::Result result = m_qtTranslation.Install(languageCode);
    if (result == QtTranslation::Result::Missing) Note(QtTranslation::Describe(result, languageCode));
    return result;
}

void ProgramStart::Note(const std::string& text) {
    if (m_holdNotes)
        m_notes.push_back(text);
    else
        std::fprintf(stderr, "%s: %s\n", m_name.c_str(), text.c_str());
}

std::vector<std::string> ProgramStart::TakeNotes() {
    m_logTakesQtMessages = true;
    qtmessages::SendTo([](const std::string& line) { LogExperiment::GetInstance()->Write("%s", line.c_str()); });
    return std::exchange(m_notes, {});
}

std::vector<std::string> ProgramStart::Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

ProgramStart::Request ProgramStart::Read(const std::vector<std::string>& args, const CommandLine& commandLine) {
    using Kind = Request::Kind;
    Request request;
    bool haveFile = false;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // No file has an empty name: taken as one, it would open a new
        // document unasked, or push out the file that follows.
        if (arg.empty()) return Refused("empty argument ''");
        if (!optionsEnded) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "--help" || arg == "-h") return {Kind::Help, {}, {}};
            if (arg == "--version") return {Kind::Version, {}, {}};
            // "-" alone is a name, as a file name may be.
            if (arg.size() > 1 && arg[0] == '-') return Refused("unknown option '" + arg + "'");
        }
        if (!commandLine.file) return Refused("unexpected argument '" + arg + "'");
        if (haveFile) return Refused(std::string("one ") + commandLine.file + " only, '" + arg + "' is one too many");
        request.file = arg;
        haveFile = true;
    }
    return request;
}

std::optional<std::string> ProgramStart::InfoText(const std::vector<std::string>& args,
                                                  const CommandLine& commandLine) {
    return InfoTextOf(Read(args, commandLine), commandLine);
}

std::optional<int> ProgramStart::AnswerInfoOption(const Request& request, const CommandLine& commandLine) {
    if (request.kind == Request::Kind::Refused) {
        std::fprintf(stderr, "%s: %s\n%s", commandLine.name, request.error.c_str(), UsageLine(commandLine).c_str());
        return 2;
    }
    const std::optional<std::string> text = InfoTextOf(request, commandLine);
    if (!text) return std::nullopt;
    std::fputs(text->c_str(), stdout);
    return 0;
}

std::optional<int> ProgramStart::EndBeforeQt(const Request& request, const Frame& frame) {
    // The options are answered before any window or device is needed.
    if (const std::optional<int> code = AnswerInfoOption(request, frame.commandLine)) return code;
    return RequireDisplay(frame.commandLine.name, frame.noDisplayAdvice);
}

int ProgramStart::EndAfterHandOver(const Frame& frame) {
    // A copy that ends with a failure status says why: nothing ran here,
    // the running copy came forward instead.
    if (frame.handedOverStatus != 0)
        std::fprintf(stderr, "%s: another copy is running; it was brought to the front and this one ends.\n",
                     frame.commandLine.name);
    return frame.handedOverStatus;
}

std::optional<int> ProgramStart::RequireDisplay(const std::string& programName, const std::string& advice) {
    const std::optional<std::string> problem = displaycheck::Problem();
    if (!problem) return std::nullopt;
    std::fputs(displaycheck::Message(programName, *problem, advice).c_str(), stderr);
    return 1;
}

std::string ProgramStart::PlatformFailureLine(const std::string& programName, const std::string& advice) {
    return displaycheck::Message(programName, "Qt could not start its platform on it", advice);
}

std::string ProgramStart::ProvideRuntimeFolder() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
    const std::string temp = platform::TempFolder();
    if (temp.empty()) return {};
    const std::string folder = temp + "runtime";
    ::mkdir(folder.c_str(), 0700);
    // Inside a folder only we can write to: nobody else can have put it
    // there, but an older one may have other rights than Qt accepts.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return {};
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}
