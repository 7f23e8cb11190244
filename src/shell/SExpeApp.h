#pragma once
// The runner application: start-up, the single running copy, the strip, the
// document, and the routing of the worker threads' progress and commands. Both
// runners use it; they differ only by their identity and their engine factory.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "LogExperiment.h"
#include "ProgramStart.h"
#include "RunnerEngine.h"
#include "RunnerIdentity.h"
#include "RunnerThreads.h"

class QtPrompt;
class RunnerDispatcher;
class RunnerSignals;
class SExpeDoc;
class SExpeMainFrm;
class SExpeView;

class SExpeApp final : public QObject {
    Q_OBJECT
public:
    // The language-file sections a runner reads, in this order.
    static constexpr const char* STRING_SECTIONS = "STRING_USUAL STRING_SCRIPT STRING_EXPERIMENT STRING_CONFIG";

    // A QApplication must exist. With installPrompt, boxes go through a Qt
    // prompt owned by the application (tests may install their own instead).
    SExpeApp(RunnerIdentity identity, EngineFactory factory, bool installPrompt = true);
    ~SExpeApp() override;

    // The runner's own experiment-thread procedure (none: the shell's pass
    // with the engine factory); set before InitInstance.
    void SetExperimentProc(ExperimentProc proc) { m_experimentProc = std::move(proc); }

    // Start-up with what the command line (StartCommandLine) asked: no file
    // (the strip alone) or the script. False when the program must end now
    // (another copy runs, the language file is missing, the script cannot be
    // opened...).
    bool InitInstance(const ProgramStart::Request& request);
    // True when InitInstance found another running copy and handed over to it.
    bool HandedOver() const { return m_start.HandedOver(); }

    static std::string Usage(const std::string& programName);
    // The runner's command line as the start of every program reads it: its
    // usage, its title on the version line, one script path (a path that
    // begins with "-" follows "--"). identity must outlive it.
    static ProgramStart::CommandLine StartCommandLine(const RunnerIdentity& identity);

    // WM_EXPE_PROGRESS on the GUI thread.
    void OnExpeProgress(int first, int second);
    // SIGTERM, SIGINT or SIGHUP came (on the GUI thread, through
    // RunnerSignals, which InitInstance installs): the run ends as after
    // Escape, without waiting for anybody; the log says which signal. The
    // first one decides, later ones change nothing.
    void OnSignal(int number);
    // The signal that ended the run; 0 when none came.
    int GetSignal() const { return m_signal; }
    void OnAppAbout();
    void OnHelp();

    SExpeDoc* GetDocument() const { return m_doc.get(); }
    SExpeMainFrm* GetMainFrame() const { return m_frame.get(); }
    SExpeView* GetActiveView() const;
    QtPrompt* GetPrompt() const { return m_start.GetPrompt(); }
    bool HasEnded() const { return m_ended; }
    // The program's exit code once the run is over (see SExpeDoc).
    int GetExitCode() const;
    // How often a later copy of the runner brought this one to the front.
    int GetRaiseCount() const { return m_raiseCount; }

signals:
    // The run is over and the strip has gone: the program may leave its loop.
    void ended(int exitCode);

protected:
    // Escape anywhere on the GUI thread, but in a box or a menu (which it
    // only closes), asks both workers to stop.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnRaiseRequested();
    // A later start, handed over to the running copy: says so in a box.
    void TellOfTheRunningCopy();
    void OnDocumentClosed();
    // What a signal asks for, done as far as the start-up has come (the log
    // and the document may not exist yet); called again as they come.
    void ApplySignal();
    void CloseStripWithoutScript();

    RunnerIdentity m_identity;
    EngineFactory m_factory;
    ExperimentProc m_experimentProc;
    // Settings, texts, Qt's own texts, prompt and lock: outlives all below.
    ProgramStart m_start;
    LogExperiment m_log;
    std::unique_ptr<RunnerDispatcher> m_dispatcher;
    std::unique_ptr<SExpeMainFrm> m_frame;
    std::unique_ptr<SExpeDoc> m_doc;
    std::unique_ptr<RunnerSignals> m_signals;
    int m_signal = 0;
    bool m_signalLogged = false;
    bool m_signalApplied = false;
    bool m_withoutScript = false;
    bool m_ended = false;
    int m_raiseCount = 0;
};

// The whole life of a runner program, through ProgramStart::Run with the
// runner's usage, its no-display advice and the exit code 1 (and a line on
// stderr) after a hand-over: answers its options, builds the Qt application
// (which is never shown the script argument, so no path is taken for a Qt
// option), starts up, runs until the strip closes. Returns the process exit
// code.
int RunnerMain(int argc, char** argv, const RunnerIdentity& identity, EngineFactory factory);
// The same for a runner with its own experiment-thread procedure.
int RunnerMain(int argc, char** argv, const RunnerIdentity& identity, EngineFactory factory, ExperimentProc experiment);
