#include "SExpeApp.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "AboutBox.h"
#include "IniFile.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "RunnerDispatcher.h"
#include "RunnerEnd.h"
#include "RunnerSignals.h"
#include "SExpeDoc.h"
#include "SExpeMainFrm.h"
#include "SExpeView.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "SubjectWindow.h"
#include "SubjectWindowKeys.h"
#include "TextCodec.h"

namespace {

// What follows "Usage: <program name>".
constexpr const char* USAGE =
    " [--] [SCRIPT]\n"
    "Verifies the experiment script SCRIPT, then runs it for the subject set in the\n"
    "suite's settings and appends one line per test trial to the response file.\n"
    "Without SCRIPT the runner shows its strip and runs nothing.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         the next argument is the script, even when it begins with '-'\n"
    "\n"
    "SIGTERM, SIGINT (Ctrl+C) and SIGHUP end the run as Escape does: the lines\n"
    "written stay, an empty response file of this start is removed.\n"
    "\n"
    "Exit status: 0 when the run went to its end; 1 when the script or the settings\n"
    "were refused, a device failed, the run was cancelled (Escape or a signal) or\n"
    "stopped before its end, no display could be opened, or another copy was\n"
    "running (it is brought to the front; nothing runs); 2 for a wrong command line.\n";

// What the line said when no display can be opened goes on to say. Not the
// offscreen and dummy drivers: no key reaches a runner started that way, and
// it would wait at its instructions for ever.
constexpr const char* NO_DISPLAY_ADVICE =
    " Run it on a desktop. Without a screen, the demos run the runners under Xvfb and play the subject's "
    "keys: examples/run-demo.sh (SZandrelExperiment) and examples/run-web-demo.sh (MorvathExpe).";

// How long a later start's box says that another run is going on: long enough
// to read, and gone by itself from over the subject's window should nobody
// close it.
constexpr int kHandOverBoxMs = 8000;

// An Escape that a box or a menu takes for itself: it closes that box or
// menu, and only that. The key goes first to the window the box or menu is,
// then to its focus widget; both are recognised.
bool IsForABoxOrAMenu(QObject* watched) {
    if (QApplication::activePopupWidget()) return true;
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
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

SExpeApp::SExpeApp(RunnerIdentity identity, EngineFactory factory, bool installPrompt)
    : m_identity(std::move(identity)),
      m_factory(std::move(factory)),
      m_start(m_identity.programName.c_str(), installPrompt, m_identity.title) {
    // What the start-up could not do goes to the runner's log, which a lab
    // reads after the run.
    m_start.HoldNotes();
}

SExpeApp::~SExpeApp() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The previous handlers come back before anything of the run goes.
    m_signals.reset();
    // A worker waiting for an answer must get one before the document joins it.
    if (QtPrompt* prompt = m_start.GetPrompt()) prompt->AnswerAllPending();
    m_doc.reset();
    m_frame.reset();
    m_dispatcher.reset();
}

std::string SExpeApp::Usage(const std::string& programName) { return "Usage: " + programName + USAGE; }

ProgramStart::CommandLine SExpeApp::StartCommandLine(const RunnerIdentity& identity) {
    return {.name = identity.programName.c_str(),
            .usage = USAGE,
            .file = "script path",
            .versionName = identity.title.c_str()};
}

bool SExpeApp::InitInstance(const ProgramStart::Request& request) {
    const std::string& scriptPath = request.file;

    // Another copy is asked to come forward before anything of ours is made:
    // above all before the log is created, which would empty the running log.
    if (!m_start.OpenSettingsAsOnlyCopy()) {
        if (m_start.HandedOver()) TellOfTheRunningCopy();
        return false;
    }
    connect(m_start.GetSingleInstance(), &SingleInstance::raiseRequested, this, &SExpeApp::OnRaiseRequested);
    // From here on, and before the verification can create a response file,
    // a signal ends the run as Escape does instead of killing it.
    m_signals = std::make_unique<RunnerSignals>();
    connect(m_signals.get(), &RunnerSignals::received, this, &SExpeApp::OnSignal);

    {
        // The values the start reads and does not find are written with
        // their defaults (the settings fill themselves): in one save of the
        // settings file, not one save with its syncs and rename per value.
        // Made before the document starts a pass, which then finds them.
        platform::IniFile::Batch defaults(platform::SettingsStore::HivePath(platform::Hive::User));
        if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::Error)) return false;
        PackageConfig config;
        if (m_identity.placement == RunnerIdentity::Placement::Zandrel)
            config.InitWindowPlacementZandrel();
        else
            config.InitWindowPlacementMorvath();
    }

    // What the end of a run that cannot end in order writes (the display
    // gone, a signal not heeded), in the run's language, ready before it
    // may come.
    const auto reasonLine = [this](const char* key) { return "!! " + m_start.GetStrings().GetString(key) + " !!"; };
    runnerend::SetReasonLine(runnerend::Reason::DisplayGone, reasonLine("IDS_RUN_ENDED_DISPLAY_GONE"));
    runnerend::SetReasonLine(runnerend::Reason::LibraryExit, reasonLine("IDS_RUN_ENDED_BY_LIBRARY"));
    runnerend::SetReasonLine(runnerend::Reason::SignalNotHeeded, reasonLine("IDS_RUN_ENDED_SIGNAL_NOT_HEEDED"));
    m_log.Create(m_identity.logName.c_str(), true);
    for (const std::string& note : m_start.TakeNotes()) m_log.Write("%s", note.c_str());
    ApplySignal();

    m_dispatcher = std::make_unique<RunnerDispatcher>([this](int first, int second) { OnExpeProgress(first, second); },
                                                      [this](int command) {
                                                          if (m_doc) m_doc->OnCommand(command);
                                                      });
    m_frame = std::make_unique<SExpeMainFrm>(QString::fromStdString(m_identity.title));
    m_frame->SetAboutHandler([this] { OnAppAbout(); });
    m_frame->SetHelpHandler([this] { OnHelp(); });
    // The strip shown at the start takes the keys once it is mapped, which
    // on a busy machine can be after the subject's window came up; on a
    // server without a window manager nothing gives them back, and the
    // subject's answers would reach nothing. While the subject's window is
    // up, and no box of the run is, they go back to it at once.
    subjectwindow::KeepKeysWithSubject(m_frame.get());
    m_doc = std::make_unique<SExpeDoc>(m_factory, m_dispatcher.get());
    m_doc->SetTitle(m_identity.title);
    m_doc->SetExperimentProc(m_experimentProc);
    m_frame->SetCloseHandler([this] {
        if (m_doc) m_doc->OnCloseDocument();
    });
    connect(m_doc.get(), &SExpeDoc::closeRequested, this, [this] {
        if (m_frame) m_frame->close();
    });
    connect(m_doc.get(), &SExpeDoc::closing, this, [this] {
        if (QtPrompt* prompt = m_start.GetPrompt()) prompt->AnswerAllPending();
    });
    connect(m_doc.get(), &SExpeDoc::closed, this, &SExpeApp::OnDocumentClosed);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);

    const bool opened = scriptPath.empty() ? m_doc->OnNewDocument() : m_doc->OnOpenDocument(scriptPath.c_str());
    if (!opened) return false;
    // Nothing to cancel: the strip says what to do instead, and Escape
    // closes it.
    m_withoutScript = scriptPath.empty();
    if (m_withoutScript)
        if (SExpeView* view = GetActiveView())
            view->SetStatusText(m_start.GetStrings().GetString("IDS_NO_SCRIPT_GIVEN").c_str());

    m_frame->ActivateFrame();
    // A signal that came while the start-up showed a box.
    ApplySignal();
    return true;
}

int SExpeApp::GetExitCode() const { return m_doc ? m_doc->GetExitCode() : 1; }

SExpeView* SExpeApp::GetActiveView() const { return m_frame ? m_frame->GetActiveView() : nullptr; }

void SExpeApp::OnExpeProgress(int first, int second) {
    if (SExpeView* view = GetActiveView()) view->OnExpeProgress(first, second);
}

bool SExpeApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_doc &&
        !IsForABoxOrAMenu(watched)) {
        m_doc->SignalStopVerif();
        m_doc->SignalStopRegular();
        CloseStripWithoutScript();
    }
    return QObject::eventFilter(watched, event);
}

void SExpeApp::OnSignal(int number) {
    if (m_signal != 0) return;
    m_signal = number;
    // The run is marked as ended before any box is answered: a pass that
    // fails on the answer (a syntax error, a refused response file) must find
    // the end already set, or it opens the log in a viewer nobody is at.
    ApplySignal();
    // Nobody is there to answer a box: every box, now and later, takes its
    // default at once, so no pass waits for an answer that never comes.
    if (QtPrompt* prompt = m_start.GetPrompt()) prompt->AnswerAllPending();
}

void SExpeApp::ApplySignal() {
    if (m_signal == 0) return;
    if (!m_signalLogged && m_log.IsCreated()) {
        m_signalLogged = true;
        // An error line: it is written whatever the log's detail at that
        // moment, and a lab reading the log sees why the run ended.
        m_log.Write("!! %s %s !!", m_start.GetStrings().GetString("IDS_RUN_ENDED_BY_SIGNAL").c_str(),
                    RunnerSignals::Name(m_signal).c_str());
    }
    if (m_signalApplied || !m_doc) return;
    m_signalApplied = true;
    m_doc->EndRun();
    CloseStripWithoutScript();
}

// The strip shown without a script has no run to wait for: it closes on the
// next turn, as after Escape.
void SExpeApp::CloseStripWithoutScript() {
    if (!m_withoutScript || !m_frame || m_doc->IsClosing()) return;
    QMetaObject::invokeMethod(
        m_frame.get(),
        [this] {
            if (m_frame) m_frame->close();
        },
        Qt::QueuedConnection);
}

void SExpeApp::OnRaiseRequested() {
    ++m_raiseCount;
    if (!m_frame) return;
    // While the subject's window is up the keys stay there (or with a box of
    // the run over it): the strip is only shown.
    if (platform::GetSubjectWindow().id) {
        if (m_frame->isMinimized()) m_frame->showNormal();
        m_frame->raise();
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->raise();
            box->activateWindow();
        } else {
            subjectwindow::GiveKeysToSubject();
        }
        return;
    }
    m_frame->BringToFront();
}

void SExpeApp::TellOfTheRunningCopy() {
    const bool ownBoxes = m_start.GetPrompt() != nullptr;
    // Nobody sees a box on a platform without a screen.
    if (ownBoxes && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    if (!m_start.ReadLanguageFile(STRING_SECTIONS, platform::PromptIcon::Error)) return;
    const std::string text = m_start.GetStrings().GetString("IDS_ANOTHER_RUN_GOING_ON");
    if (!ownBoxes) {
        platform::GetPrompt().Show(m_identity.title, text, platform::PromptButtons::Ok,
                                   platform::PromptIcon::Information);
        return;
    }
    // Shown over the running copy's windows for whoever started this one, and
    // never with the keys: a subject may be answering. It takes no focus even
    // when clicked (its button still answers a click), and goes by itself.
    QMessageBox box(QMessageBox::Information, QString::fromStdString(m_identity.title),
                    QString::fromStdString(platform::DecodeForDisplay(text)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_ShowWithoutActivating, true);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    QTimer::singleShot(kHandOverBoxMs, &box, &QMessageBox::accept);
    box.exec();
    // Whatever the window manager did meanwhile, the keys go back to the run.
    m_start.GetSingleInstance()->AskRunningCopyForward();
}

void SExpeApp::OnDocumentClosed() {
    if (m_frame) {
        m_frame->AllowClose();
        m_frame->close();
    }
    m_ended = true;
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
    // Nothing ran after a hand-over: a lab's script must not take it for a
    // run.
    const ProgramStart::Frame frame{.commandLine = SExpeApp::StartCommandLine(identity),
                                    .noDisplayAdvice = NO_DISPLAY_ADVICE,
                                    .handedOverStatus = 1};
    const int status = ProgramStart::Run(argc, argv, frame, [&] {
        // The Qt application has connected to the display: from here on, the
        // display that goes away, or a signal that the GUI thread does not
        // heed, ends the runner at once.
        runnerend::Enable(identity.programName);
        auto app = std::make_unique<SExpeApp>(identity, std::move(factory));
        app->SetExperimentProc(std::move(experiment));
        return app;
    });
    runnerend::EndsInOrder();
    return status;
}
