#pragma once
// What every program of the suite with a window, the runners included, does
// before its window: the suite's settings with the program's own "Settings"
// key, the texts of the language file those settings name, boxes through a Qt
// prompt and, for the programs that run once per user, the one-copy lock. And
// the one frame of their main() (Run): the one reading of their arguments
// ("--help", "--version", the refusal of a wrong command line, the file to
// open), the display check, a Qt application that sees the program's name
// only, the program's start-up and the event loop until the program's window
// ends it; each program gives only what sets it apart (Frame).
#include <QApplication>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "LibResourceString.h"
#include "Prompt.h"
#include "QtMessages.h"
#include "QtTranslation.h"

class LibRegistry;
class QtPrompt;
class SingleInstance;

class ProgramStart {
public:
    // What a program's arguments ask of it before anything else is made.
    struct Request {
        enum class Kind { Go, Help, Version, Refused };
        Kind kind = Kind::Go;
        std::string file{};   // the file to open when the program goes on; "" for none
        std::string error{};  // why the arguments were refused
    };

    // How a program's arguments read: the same rules for every program, so
    // that an option is never opened as a file. "--help" (or "-h") and
    // "--version" count in any place before a "--"; any other argument that
    // begins with "-" there is refused, "--" ends the options, and what
    // follows it is a file whatever it looks like. An empty argument names
    // no file and is refused wherever it stands.
    struct CommandLine {
        // The program's name: the usage starts with it, and the version line
        // too unless versionName is given.
        const char* name;
        // What follows "Usage: <name>": the rest of that line, then the lines
        // that say what the program does.
        const char* usage;
        // What the program calls the one file it may be given ("script
        // path"), in the refusal of a second; none: it takes no file.
        const char* file = nullptr;
        // What the version line calls the program; name when none.
        const char* versionName = nullptr;
    };

    // What sets one program's start apart from the six others'.
    struct Frame {
        // Its name, usage and version line, and whether it takes a file (the
        // launcher and the joiner refuse any argument).
        CommandLine commandLine;
        // What the line said when no display can be opened goes on to say.
        const char* noDisplayAdvice = " Start it on a desktop.";
        // For a program that runs once per user: the exit status of a later
        // copy that brought the running one forward. Any status but 0 is
        // explained in one line on the standard error, since nothing ran.
        int handedOverStatus = 0;
    };

    // Registers the language table as the process's own. A QApplication must
    // exist when installPrompt is set: boxes then go through a Qt prompt owned
    // here (tests install their own instead). The boxes of the start-up bear
    // boxTitle, or the program's name when it is empty.
    ProgramStart(const char* programName, bool installPrompt, std::string boxTitle = {});
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // The suite's settings, with the program's "Settings" key named after the
    // program; the settings object lives as long as this one.
    void OpenSettings();
    // The one-copy lock first, so that a later copy brings the running one
    // forward at once; then the settings, as OpenSettings. True when this is
    // the only copy and goes on; false when another copy runs and was asked
    // to come forward (HandedOver) or the lock could not be made (a box said
    // so).
    bool OpenSettingsAsOnlyCopy();
    // True when OpenSettingsAsOnlyCopy brought a running copy forward.
    bool HandedOver() const { return m_handedOver; }
    // The language file the settings name, searched in the sections given
    // (names separated by blanks). False, after a box with the icon given,
    // when it cannot be read; the box's text is fixed, there being no
    // language yet.
    // Qt's own buttons and standard dialogs follow that language from then on.
    bool ReadLanguageFile(const char* sections, platform::PromptIcon icon);
    // Qt's own texts in the language of the code given (a language file's
    // extension), in place of the language read before; a program that
    // changes language while it runs calls it.
    QtTranslation::Result TranslateQt(const std::string& languageCode);

    // What went wrong at start-up without stopping the program (the lock that
    // cannot hand over, Qt's texts missing for the language) goes to standard
    // error, after the program's name. A program that keeps a log holds it
    // instead, and takes it for its log once that exists, in order. From
    // then until this object goes, Qt's own messages go to the process's log
    // too (QtMessages.h).
    void HoldNotes() { m_holdNotes = true; }
    std::vector<std::string> TakeNotes();

    // The texts of the language file, once read.
    LibResourceString& GetStrings() { return m_strings; }
    QtPrompt* GetPrompt() const { return m_prompt.get(); }
    // The one-copy lock once OpenSettingsAsOnlyCopy made it (its signal asks
    // the window forward).
    SingleInstance* GetSingleInstance() const { return m_instance.get(); }

    // The program's arguments without its name.
    static std::vector<std::string> Arguments(int argc, char** argv);
    // What args ask, read in their order: the first option or refusal
    // decides.
    static Request Read(const std::vector<std::string>& args, const CommandLine& commandLine);
    // What "--help" or "--version" among args prints: the usage, or the name
    // and the version of the running program's file; nothing when args hold
    // neither (or are refused).
    static std::optional<std::string> InfoText(const std::vector<std::string>& args, const CommandLine& commandLine);
    // For a request of "--help" or "--version", prints InfoText to the
    // standard output and gives the exit code (0); for refused arguments,
    // prints why and the usage's first line to the standard error and gives
    // 2; nothing when the program goes on. Called before any window, lock or
    // hand-over, so that a wrong command line never reaches a running copy.
    static std::optional<int> AnswerInfoOption(const Request& request, const CommandLine& commandLine);
    // Before the Qt application: when no display can be opened, prints one
    // line saying so (the advice given ends it) to the standard error and
    // gives the exit code (1); nothing when there is a display.
    static std::optional<int> RequireDisplay(const std::string& programName, const std::string& advice);
    // The line when Qt cannot start its platform on the display the check
    // found: as the no-display line, with that reason.
    static std::string PlatformFailureLine(const std::string& programName, const std::string& advice);
    // Before the Qt application: where XDG_RUNTIME_DIR is not set (env -i,
    // su, cron), it becomes the folder "runtime" of the user's private temp
    // folder, made 0700 as Qt wants it, for this program and those it starts;
    // Qt would otherwise choose one itself and say so on the standard error.
    // The folder in use; "" when none is set and none could be made (Qt
    // then chooses, and its warning goes to the log).
    static std::string ProvideRuntimeFolder();

    // The whole life of every program of the suite, in this order: its
    // arguments read, "--help" and "--version" answered and a wrong command
    // line refused (exit 2); the display checked (exit 1); the Qt
    // application; the program's application object, made by makeApp, and
    // its InitInstance(request), given what the arguments asked (a file or
    // none) so that it reads them no more; the event loop until the object's
    // `ended` signal. The exit status is the loop's, 1 when the start-up
    // failed, or the frame's handedOverStatus when the object's HandedOver()
    // says that another copy was brought forward.
    template <class MakeApp>
    static int Run(int argc, char** argv, const Frame& frame, MakeApp makeApp);

private:
    // The part of Run before the Qt application: the exit code when the
    // program ends there.
    static std::optional<int> EndBeforeQt(const Request& request, const Frame& frame);
    // The end of a copy that handed over to the running one.
    static int EndAfterHandOver(const Frame& frame);

    void Note(const std::string& text);

    std::string m_name;
    std::string m_boxTitle;
    bool m_holdNotes = false;
    bool m_logTakesQtMessages = false;
    std::vector<std::string> m_notes;
    LibResourceString m_strings;
    QtTranslation m_qtTranslation;
    LibRegistry* m_registry = nullptr;
    std::unique_ptr<QtPrompt> m_prompt;
    std::unique_ptr<SingleInstance> m_instance;
    bool m_handedOver = false;
};

namespace programstart {
// The application object of a program that runs once per user: it says
// whether its start-up ended by bringing the running copy forward.
template <class App>
concept OneCopy = requires(const App& app) {
    { app.HandedOver() } -> std::same_as<bool>;
};

// Holds the arguments Qt keeps a reference to; a base of ProgramApplication so
// that it exists before the QApplication.
struct QtArguments {
    explicit QtArguments(char* programPath) : argv{programPath, nullptr} {}
    int argc = 1;
    char* argv[2];
};
}  // namespace programstart

// The Qt application of a program of the suite. Qt sees the program's path
// only: an argument such as "-style" stays the program's.
class ProgramApplication : private programstart::QtArguments, public QApplication {
public:
    ProgramApplication(char* programPath, bool quitOnLastWindowClosed)
        : programstart::QtArguments(programPath), QApplication(argc, argv) {
        QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    }

    // The event loop until the program's object says its window has ended;
    // the loop's exit code.
    template <class Program>
    int ExecUntil(Program* program, void (Program::*ended)()) {
        QObject::connect(program, ended, this, [] { QApplication::quit(); });
        return QApplication::exec();
    }
    // The same for a program's object that gives the exit code as it ends.
    template <class Program>
    int ExecUntil(Program* program, void (Program::*ended)(int)) {
        QObject::connect(program, ended, this, [](int exitCode) { QApplication::exit(exitCode); });
        return QApplication::exec();
    }
};

template <class MakeApp>
int ProgramStart::Run(int argc, char** argv, const Frame& frame, MakeApp makeApp) {
    const Request request = Read(Arguments(argc, argv), frame.commandLine);
    if (const std::optional<int> code = EndBeforeQt(request, frame)) return *code;
    ProvideRuntimeFolder();
    // Qt's messages wait for the program's log from here on; declared before
    // the application, so that they are held until its very end.
    const qtmessages::ProgramScope qtMessages(frame.commandLine.name);
    // Qt sees the program's path only: a file such as "-style" or "-platform"
    // stays the program's. The frame's end ends the program, not the last
    // window: a box left open would otherwise keep it running.
    ProgramApplication application = [&] {
        // The display answered the check; a Qt that still cannot start its
        // platform ends the program as if there were none.
        const qtmessages::PlatformStart platform(PlatformFailureLine(frame.commandLine.name, frame.noDisplayAdvice));
        return ProgramApplication(argv[0], /*quitOnLastWindowClosed=*/false);
    }();
    using App = typename std::invoke_result_t<MakeApp&>::element_type;
    const std::unique_ptr<App> app = makeApp();
    if (!app->InitInstance(request)) {
        if constexpr (programstart::OneCopy<App>)
            if (app->HandedOver()) return EndAfterHandOver(frame);
        return 1;
    }
    return application.ExecUntil(app.get(), &App::ended);
}
