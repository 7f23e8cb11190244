/*
 * Runs the experiment runner as a Qt program. RunnerMain answers --help, --version and wrong
 * command lines on the console before Qt starts, requires a display, then builds a QApplication
 * that sees only the program name, and then an SExpeApp. InitInstance either hands over to a copy
 * already running, or loads the language strings, creates the log, then the dispatcher, frame and
 * document in that order, and opens the script or an empty document. Escape reaches the document
 * through an application-wide event filter. When the document closes, ended carries its exit code
 * and ends the event loop.
 */
#include "SExpeApp.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>

#include "AboutBox.h"
#include "LibRegistry.h"
#include "PackageConfig.h"
#include "ProgramStart.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "RunnerDispatcher.h"
#include "SExpeDoc.h"
#include "SExpeMainFrm.h"
#include "SExpeView.h"
#include "SingleInstance.h"
#include "SystemAppVersion.h"

namespace {

// An Escape that a box or a menu takes for itself: it closes that box or
// menu, and only that. The key goes first to the window the box or menu is,
// then to its focus widget; both are recognised.
bool IsForABoxOrAMenu(QObject* watched) {
    // An open menu or other popup takes any Escape, whatever object the event was sent to.
    if (QApplication::activePopupWidget()) return true;
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        // An event sent to a QWindow is mapped back to the top-level widget that owns that window.
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window) {
                    widget = top;
                    break;
                }
        }
    }
    if (!widget) return false;
    QWidget* top = widget->window();
    return top->windowType() == Qt::Popup || qobject_cast<QDialog*>(top) != nullptr;
}

}  // namespace

// The QtPrompt exists only when asked for; every later use of m_prompt checks it first.
SExpeApp::SExpeApp(RunnerIdentity identity, EngineFactory factory, bool installPrompt)
    : m_identity(std::move(identity)), m_factory(std::move(factory)) {
    if (installPrompt) m_prompt = std::make_unique<QtPrompt>();
}

SExpeApp::~SExpeApp() {
    // The filter is removed first, so no key press reaches the members while they are torn down.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // A worker waiting for an answer must get one before the document joins it.
    if (m_prompt) m_prompt->AnswerAllPending();
    // The document goes before the dispatcher, whose raw pointer it was given in InitInstance.
    m_doc.reset();
    m_frame.reset();
    m_dispatcher.reset();
}

std::string SExpeApp::ParseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    // A leading -- makes the next argument the path, e.g. {--, -style} gives -style; RunnerMain
    // hands its path on in this form.
    if (args[0] == "--") return args.size() > 1 ? args[1] : std::string();
    return args[0];
}

SExpeApp::CommandLine SExpeApp::ReadCommandLine(const std::vector<std::string>& args) {
    CommandLine line = ReadArguments(args);
    // Only a run keeps a script path; help, version and refusals carry none.
    if (line.action != CommandLine::Action::Run) line.scriptPath.clear();
    return line;
}

SExpeApp::CommandLine SExpeApp::ReadArguments(const std::vector<std::string>& args) {
    CommandLine line;
    bool havePath = false;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the first -- ends the options; a second one is taken as the path.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Arguments are checked in order, so x --help still asks for help, while a b --help is
        // refused at b as a second path.
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (!optionsEnded && arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        // A lone - is not an option and is taken as a path.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            line.action = CommandLine::Action::Refused;
            line.error = "unknown option '" + arg + "'";
            return line;
        }
        if (havePath) {
            line.action = CommandLine::Action::Refused;
            line.error = "one script path only, '" + arg + "' is one too many";
            return line;
        }
        line.scriptPath = arg;
        havePath = true;
    }
    return line;
}

std::string SExpeApp::Usage(const std::string& programName) {
    return "Usage: " + programName +
           " [--] [SCRIPT]\n"
           "Verifies the experiment script SCRIPT, then runs it for the subject set in the\n"
           "suite's settings and appends one line per test trial to the response file.\n"
           "Without SCRIPT the runner shows its strip and runs nothing.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "  --         the next argument is the script, even when it begins with '-'\n"
           "\n"
           "Exit status: 0 when the run went to its end; 1 when the script or the settings\n"
           "were refused, a device failed, the run was cancelled (Escape) or stopped\n"
           "before its end, no display could be opened, or another copy was running (it\n"
           "is brought to the front; nothing runs); 2 for a wrong command line.\n";
}

// Empty until InitInstance has created the single-instance object.
std::string SExpeApp::GetWindowClassName() const { return m_instance ? m_instance->GetName() : std::string(); }

bool SExpeApp::InitInstance(const std::vector<std::string>& args) {
    // Another copy is asked to come forward before anything of ours is made:
    // above all before the log is created, which would empty the running log.
    m_instance = std::make_unique<SingleInstance>(m_identity.programName);
    // A failed Register ends startup either way: with an error box when registration itself
    // failed, or else as a hand-over, which RunnerMain reports.
    if (!m_instance->Register()) {
        if (m_instance->Failed()) {
            platform::GetPrompt().Show(m_identity.title, "Failed to register window class!",
                                       platform::PromptButtons::Ok, platform::PromptIcon::Error);
        } else {
            m_handedOver = true;
        }
        return false;
    }
    connect(m_instance.get(), &SingleInstance::raiseRequested, this, &SExpeApp::OnRaiseRequested);

    LibRegistry::SetApplicationName(m_identity.programName.c_str());
    m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");

    const std::string scriptPath = ParseCommandLine(args);

    QtTranslation::Result qtTexts = QtTranslation::Result::NotNeeded;
    std::string languageCode;
    {
        PackageConfig config;
        const std::string languageFile = config.GetLanguageFilePath();
        languageCode = QtTranslation::LanguageOfFile(languageFile);
        // PackageConfig lives only in this block; a missing language file stops startup before the
        // log exists.
        if (!m_strings.Init(STRING_SECTIONS, languageFile.c_str())) {
            platform::GetPrompt().Show(m_identity.title, "Ressource file not found " + languageFile,
                                       platform::PromptButtons::Ok, platform::PromptIcon::Error);
            return false;
        }
        qtTexts = m_qtTranslation.Install(languageCode);
        if (m_identity.placement == RunnerIdentity::Placement::Zandrel)
            config.InitWindowPlacementZandrel();
        else
            config.InitWindowPlacementMorvath();
    }

    m_log.Create(m_identity.logName.c_str(), true);
    if (!m_instance->ServerProblem().empty()) m_log.Write("%s", m_instance->ServerProblem().c_str());
    if (qtTexts == QtTranslation::Result::Missing)
        m_log.Write("%s", QtTranslation::Describe(qtTexts, languageCode).c_str());

    // A command can arrive while the document does not exist yet or has been reset, hence the
    // check on m_doc.
    m_dispatcher = std::make_unique<RunnerDispatcher>([this](int first, int second) { OnExpeProgress(first, second); },
                                                      [this](int command) {
                                                          if (m_doc) m_doc->OnCommand(command);
                                                      });
    m_frame = std::make_unique<SExpeMainFrm>(QString::fromStdString(m_identity.title));
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    m_frame->SetHelpHandler([this] { OnHelp(); });
    // The document keeps the dispatcher pointer, so the dispatcher must outlive it, and the
    // destructor's order keeps to this.
    m_doc = std::make_unique<SExpeDoc>(m_factory, m_dispatcher.get());
    m_doc->SetTitle(m_identity.title);
    m_doc->SetExperimentProc(m_experimentProc);
    // Closing the frame asks the document. The document then asks the frame to close, answers
    // pending prompts while closing, and reports closed to OnDocumentClosed.
    m_frame->SetCloseHandler([this] {
        if (m_doc) m_doc->OnCloseDocument();
    });
    connect(m_doc.get(), &SExpeDoc::closeRequested, this, [this] {
        if (m_frame) m_frame->close();
    });
    connect(m_doc.get(), &SExpeDoc::closing, this, [this] {
        if (m_prompt) m_prompt->AnswerAllPending();
    });
    connect(m_doc.get(), &SExpeDoc::closed, this, &SExpeApp::OnDocumentClosed);
    // Installed on the application, so Escape is seen whichever window or widget has the focus.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);

    // Without a script an empty document is opened; a failed open makes InitInstance return false
    // and RunnerMain exit with 1.
    const bool opened = scriptPath.empty() ? m_doc->OnNewDocument() : m_doc->OnOpenDocument(scriptPath.c_str());
    if (!opened) return false;
    // Nothing to cancel: the strip says what to do instead, and Escape
    // closes it.
    m_withoutScript = scriptPath.empty();
    if (m_withoutScript)
        if (SExpeView* view = GetActiveView()) view->SetStatusText(m_strings.GetString("IDS_NO_SCRIPT_GIVEN").c_str());

    m_frame->ActivateFrame();
    return true;
}

// 1 while no document exists, as before InitInstance has made one.
int SExpeApp::GetExitCode() const { return m_doc ? m_doc->GetExitCode() : 1; }

SExpeView* SExpeApp::GetActiveView() const { return m_frame ? m_frame->GetActiveView() : nullptr; }

// The dispatcher serves as the runner's main window port.
RunnerWindow* SExpeApp::GetMainWindowPort() const { return m_dispatcher.get(); }

void SExpeApp::OnExpeProgress(int first, int second) {
    if (SExpeView* view = GetActiveView()) view->OnExpeProgress(first, second);
}

bool SExpeApp::eventFilter(QObject* watched, QEvent* event) {
    // Escape stops both the verification and the regular run; the event is still passed on and
    // never consumed here.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_doc &&
        !IsForABoxOrAMenu(watched)) {
        m_doc->SignalStopVerif();
        m_doc->SignalStopRegular();
        // Without a script there is nothing to stop, so Escape also closes the frame. The close
        // happens later from the event loop, and not when the document is already closing.
        if (m_withoutScript && m_frame && !m_doc->IsClosing())
            QMetaObject::invokeMethod(
                m_frame.get(),
                [this] {
                    if (m_frame) m_frame->close();
                },
                Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SExpeApp::OnRaiseRequested() {
    ++m_raiseCount;
    if (m_frame) m_frame->BringToFront();
}

void SExpeApp::OnDocumentClosed() {
    if (m_frame) {
        m_frame->AllowClose();
        m_frame->close();
    }
    m_ended = true;
    // RunnerMain connects this signal to store the code and quit the event loop.
    emit ended(GetExitCode());
}

void SExpeApp::OnAppAbout() {
    AboutBox box(4, nullptr, m_identity.title.c_str(), nullptr);
    box.DoModal();
}

void SExpeApp::OnHelp() {
    PackageConfig config;
    config.OpenHelp(PackageConfig::HELP_INDEX);
}

int RunnerMain(int argc, char** argv, const RunnerIdentity& identity, EngineFactory factory) {
    return RunnerMain(argc, argv, identity, std::move(factory), ExperimentProc());
}

int RunnerMain(int argc, char** argv, const RunnerIdentity& identity, EngineFactory factory,
               ExperimentProc experiment) {
    std::vector<std::string> args;
    // argv[0], the program name, is left out of the arguments read.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // The options are answered before any window or device is needed.
    const SExpeApp::CommandLine line = SExpeApp::ReadCommandLine(args);
    // Help and version exit with 0, and a refused line exits with 2, with the usage following the
    // error on stderr.
    switch (line.action) {
        case SExpeApp::CommandLine::Action::Help:
            std::fputs(SExpeApp::Usage(identity.programName).c_str(), stdout);
            return 0;
        case SExpeApp::CommandLine::Action::Version: {
            SystemAppVersion version;
            // Without a valid version only the title is printed, with no trailing space.
            std::string number = version.IsValid() ? version.GetProductVersion(4) : std::string();
            std::printf("%s%s%s\n", identity.title.c_str(), number.empty() ? "" : " ", number.c_str());
            return 0;
        }
        case SExpeApp::CommandLine::Action::Refused:
            std::fprintf(stderr, "%s: %s\n%s", identity.programName.c_str(), line.error.c_str(),
                         SExpeApp::Usage(identity.programName).c_str());
            return 2;
        case SExpeApp::CommandLine::Action::Run:
            break;
    }
    // A value returned here is the exit code when no display can be used; the text suggests how to
    // run without a screen.
    if (const std::optional<int> code =
            ProgramStart::RequireDisplay(identity.programName,
                                         " Run it on a desktop, or without a screen with QT_QPA_PLATFORM=offscreen "
                                         "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy."))
        return *code;
    args.clear();
    // The path is handed on after --, so ParseCommandLine takes it even when it begins with a
    // dash; an empty path leaves no argument.
    if (!line.scriptPath.empty()) args = {"--", line.scriptPath};
    // Qt sees the program name only: a script path such as "-style" or
    // "-platform" is ours, not an option of Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // Closing the last window does not end the program; only the ended signal quits the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    int exitCode = 0;
    {
        // The block destroys the SExpeApp while the QApplication still exists, which its
        // destructor needs to remove its event filter.
        SExpeApp app(identity, std::move(factory));
        app.SetExperimentProc(std::move(experiment));
        if (!app.InitInstance(args)) {
            // Nothing ran: a lab's script must not take the hand-over for a run.
            if (app.HandedOver())
                std::fprintf(stderr, "%s: another copy is running; it was brought to the front and this one ends.\n",
                             identity.programName.c_str());
            return 1;
        }
        QObject::connect(&app, &SExpeApp::ended, &application, [&](int code) {
            exitCode = code;
            QApplication::quit();
        });
        application.exec();
    }
    // The code stored from ended when the loop quit.
    return exitCode;
}
