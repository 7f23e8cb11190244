#pragma once
// One run of one script: the document opens the script named on the command
// line, runs the verification thread, then the experiment thread, and closes the
// program after one run. It owns the block both threads read, the four stop and
// end events (local to this process) and the two threads. Everything here runs
// on the GUI thread and never blocks its event loop: waits are timers.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Events.h"
#include "ExpeThreadParam.h"
#include "RunnerEngine.h"
#include "RunnerThreads.h"
#include "Thread.h"

class LibResourceString;
class PackageConfig;

class SExpeDoc final : public QObject {
    Q_OBJECT
public:
    // How often a stopping thread is looked at, and how long the strip stays
    // after the run, in milliseconds.
    static constexpr int POLL_INTERVAL_MS = 100;
    static constexpr int CLOSE_DELAY_MS = 1000;

    SExpeDoc(EngineFactory factory, RunnerWindow* mainWindow, QObject* parent = nullptr);
    ~SExpeDoc() override;

    // Caption of the boxes the document shows.
    void SetTitle(const std::string& title) { m_title = title; }
    // The experiment thread runs this procedure instead of the shell's own
    // pass; set before the document opens.
    void SetExperimentProc(ExperimentProc proc) { m_experimentProc = std::move(proc); }

    // Opens the script, reads the settings once for the whole run and starts
    // the verification thread. False (after a box) when the script cannot be
    // read or the thread cannot start: the program ends.
    bool OnOpenDocument(const char* path);
    // No script: nothing starts.
    bool OnNewDocument();
    // Stops both threads, then emits closed().
    void OnCloseDocument();

    // The four commands of the worker threads (9991 to 9994); others are ignored.
    void OnCommand(int command);
    void OnVerificationDone();
    void OnVerificationFailed();
    void OnExperimentAborted();
    void OnExperimentDone();

    // Sets both stop events and calls `then` on the GUI thread once both
    // threads have ended; returns at once.
    void StopThreads(std::function<void()> then = {});
    static bool IsThreadRunning(const platform::Thread& thread);

    void SignalStopVerif();
    void SignalStopRegular();
    // The runner was told to end by a signal: both stop events, and the
    // event that ends the run without waiting for the subject.
    void EndRun();

    const EXPE_THREAD_PARAM& GetThreadParam() const { return m_param; }
    const platform::Thread& GetVerificationThread() const { return m_verifThread; }
    const platform::Thread& GetExperimentThread() const { return m_regularThread; }
    bool IsExperimentStarted() const { return m_experimentStarted; }
    // What the program ends with: 0 only when the experiment thread reported
    // a run that went to its end (ID_EXPERIMENT_DONE, or the run-completed
    // event before its ID_EXPERIMENT_ABORTED); 1 after a failure, an Escape or
    // a stop, and when no script was given.
    int GetExitCode() const { return m_runCompleted ? 0 : 1; }
    bool IsClosing() const { return m_closeStarted; }

    // Tests: make the next thread starts fail (as when the system refuses a thread).
    void FailThreadStartsForTests(bool fail) { m_failThreadStarts = fail; }

signals:
    // The main window is asked to close (it then calls OnCloseDocument).
    void closeRequested();
    // The document starts closing: pending boxes must be answered now.
    void closing();
    // Both threads have ended after OnCloseDocument: the window may go.
    void closed();

private:
    bool StartThread(platform::Thread& thread, bool verification);
    void PostCloseRequest();
    int CloseDelayMs() const;
    void PollStop();
    void ShowError(const char* key);

    EXPE_THREAD_PARAM m_param;
    platform::Thread m_verifThread;
    platform::Thread m_regularThread;
    LibResourceString* m_strings;
    EngineFactory m_factory;
    ExperimentProc m_experimentProc;
    RunnerWindow* m_mainWindow;
    std::string m_title;
    std::unique_ptr<PackageConfig> m_config;
    platform::ManualResetEvent m_stopVerif;
    platform::ManualResetEvent m_stopRegular;
    platform::ManualResetEvent m_threadVerifKilled;
    platform::ManualResetEvent m_threadRegularKilled;
    platform::ManualResetEvent m_runCompletedEvent;
    platform::ManualResetEvent m_responseFileCreatedEvent;
    platform::ManualResetEvent m_endRun;

    QTimer m_stopTimer;
    std::vector<std::function<void()>> m_afterStop;
    int m_stopPolls = 0;
    bool m_verifTraced = false;
    bool m_regularTraced = false;
    bool m_experimentStarted = false;
    bool m_runCompleted = false;
    bool m_closeStarted = false;
    bool m_failThreadStarts = false;
};
