#include "SExpeDoc.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "LibResourceString.h"
#include "LogExperiment.h"
#include "PackageConfig.h"
#include "Prompt.h"
#include "ResponseFileLock.h"
#include "RunnerThreads.h"
#include "RunnerWindow.h"

namespace {

// Diagnostic traces of the stop sequence: standard error, only when asked
// for (as the log's trace), so that a run writes nothing there by itself.
void Trace(const char* text) {
    static const bool enabled = std::getenv("ZANDREL_TRACE") != nullptr;
    if (enabled) std::fputs(text, stderr);
}

bool IsReadableFile(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, R_OK) == 0;
}

}  // namespace

SExpeDoc::SExpeDoc(EngineFactory factory, RunnerWindow* mainWindow, QObject* parent)
    : QObject(parent),
      m_strings(LibResourceString::GetInstance()),
      m_factory(std::move(factory)),
      m_mainWindow(mainWindow) {
    assert(m_strings != nullptr);
    m_stopTimer.setInterval(POLL_INTERVAL_MS);
    connect(&m_stopTimer, &QTimer::timeout, this, &SExpeDoc::PollStop);
}

SExpeDoc::~SExpeDoc() {
    // Never leave a worker running on a document that is gone.
    m_stopVerif.Set();
    m_stopRegular.Set();
    m_verifThread.Join();
    m_regularThread.Join();
    ResponseFileLock::ReleaseAll();
}

void SExpeDoc::ShowError(const char* key) {
    platform::GetPrompt().Show(m_title, m_strings->GetString(key), platform::PromptButtons::Ok,
                               platform::PromptIcon::Error);
}

bool SExpeDoc::OnOpenDocument(const char* path) {
    if (!IsReadableFile(path)) {
        std::string text = m_strings->GetString("IDS_CANNOT_OPEN_FILE");
        // The box is gone once answered: a lab reading the log after the
        // session must see why nothing ran.
        if (LogExperiment* log = LogExperiment::GetInstance(); log && log->IsCreated())
            log->Write("!! %s : %s !!", text.c_str(), path ? path : "");
        text += "\n";
        text += path ? path : "";
        platform::GetPrompt().Show(m_title, text, platform::PromptButtons::Ok, platform::PromptIcon::Error);
        return false;
    }
    m_param = EXPE_THREAD_PARAM{};
    m_param.scriptPath = path;
    m_param.mainWindow = m_mainWindow;
    m_param.stopVerif = &m_stopVerif;
    m_param.stopRegular = &m_stopRegular;
    m_param.threadVerifKilled = &m_threadVerifKilled;
    m_param.threadRegularKilled = &m_threadRegularKilled;
    m_param.runCompleted = &m_runCompletedEvent;
    m_param.responseFileCreated = &m_responseFileCreatedEvent;
    m_param.endRun = &m_endRun;
    // Read once, for both passes: a subject changed in the configuration
    // program while this run is verified must not redirect its response file.
    m_config = std::make_unique<PackageConfig>();
    m_config->SetScriptFile(path);
    m_param.config = m_config.get();

    if (!StartThread(m_verifThread, true)) {
        ShowError("IDS_CANNOT_START_VERIFICATION_PROCESS");
        return false;
    }
    return true;
}

bool SExpeDoc::OnNewDocument() { return true; }

bool SExpeDoc::StartThread(platform::Thread& thread, bool verification) {
    if (m_failThreadStarts) return false;
    EXPE_THREAD_PARAM* block = &m_param;
    EngineFactory factory = m_factory;
    if (verification)
        return thread.Start([block, factory] { return static_cast<int>(VerificationThreadProc(block, factory)); });
    if (m_experimentProc) {
        ExperimentProc proc = m_experimentProc;
        return thread.Start([block, proc] { return static_cast<int>(proc(block)); });
    }
    return thread.Start([block, factory] { return static_cast<int>(ExperimentThreadProc(block, factory)); });
}

bool SExpeDoc::IsThreadRunning(const platform::Thread& thread) {
    return thread.GetExitCode() == platform::STILL_ACTIVE;
}

void SExpeDoc::SignalStopVerif() { m_stopVerif.Set(); }
void SExpeDoc::SignalStopRegular() { m_stopRegular.Set(); }

void SExpeDoc::EndRun() {
    // First: a pass that sees its stop finds the end already set.
    m_endRun.Set();
    SignalStopVerif();
    SignalStopRegular();
}

void SExpeDoc::OnCommand(int command) {
    switch (command) {
        case ID_VERIFICATION_DONE:
            OnVerificationDone();
            break;
        case ID_VERIFICATION_FAILED:
            OnVerificationFailed();
            break;
        case ID_EXPERIMENT_ABORTED:
            // Only a runner that never reports a complete run otherwise says so.
            m_runCompleted = m_runCompletedEvent.IsSet();
            OnExperimentAborted();
            break;
        case ID_EXPERIMENT_DONE:
            m_runCompleted = true;
            OnExperimentDone();
            break;
        default:
            break;
    }
}

void SExpeDoc::OnVerificationDone() {
    if (m_closeStarted || m_experimentStarted) return;
    // The verification thread posts before it has destroyed its engine: the
    // run starts only once it has ended, so the two never overlap.
    if (IsThreadRunning(m_verifThread)) {
        QTimer::singleShot(POLL_INTERVAL_MS, this, &SExpeDoc::OnVerificationDone);
        return;
    }
    m_experimentStarted = true;
    if (!StartThread(m_regularThread, false)) {
        ShowError("IDS_CANNOT_START_EXPERIMENT_PROCESS");
        OnExperimentDone();
    }
}

void SExpeDoc::OnVerificationFailed() {
    StopThreads([this] { PostCloseRequest(); });
}

void SExpeDoc::OnExperimentAborted() {
    StopThreads([this] { QTimer::singleShot(CloseDelayMs(), this, &SExpeDoc::PostCloseRequest); });
}

void SExpeDoc::OnExperimentDone() { QTimer::singleShot(CloseDelayMs(), this, &SExpeDoc::PostCloseRequest); }

// The strip stays a moment for whoever watches the run end; after a signal
// nobody does, and the runner must be gone within its bound.
int SExpeDoc::CloseDelayMs() const { return m_endRun.IsSet() ? 0 : CLOSE_DELAY_MS; }

void SExpeDoc::PostCloseRequest() {
    QMetaObject::invokeMethod(
        this, [this] { emit closeRequested(); }, Qt::QueuedConnection);
}

void SExpeDoc::OnCloseDocument() {
    if (m_closeStarted) return;
    m_closeStarted = true;
    emit closing();
    StopThreads([this] {
        // Both passes are over: the response file is no longer this run's.
        ResponseFileLock::ReleaseAll();
        emit closed();
    });
}

void SExpeDoc::StopThreads(std::function<void()> then) {
    Trace("Doc: Stop Verification thread\n");
    m_stopVerif.Set();
    Trace("Doc: Stop regular thread\n");
    m_stopRegular.Set();
    if (then) m_afterStop.push_back(std::move(then));
    if (!m_stopTimer.isActive()) {
        m_stopPolls = 0;
        m_verifTraced = !IsThreadRunning(m_verifThread);
        m_regularTraced = !IsThreadRunning(m_regularThread);
        m_stopTimer.start();
    }
    // A first look at once: threads that have already ended cost no delay.
    QMetaObject::invokeMethod(this, &SExpeDoc::PollStop, Qt::QueuedConnection);
}

void SExpeDoc::PollStop() {
    if (!m_stopTimer.isActive()) return;
    ++m_stopPolls;
    const bool verifRunning = IsThreadRunning(m_verifThread);
    const bool regularRunning = IsThreadRunning(m_regularThread);
    if (!m_verifTraced) {
        if (m_threadVerifKilled.IsSet()) {
            Trace("Doc: eventThreadVerifKilled signaled\n");
            m_verifTraced = true;
        } else if (m_stopPolls * POLL_INTERVAL_MS >= 1000) {
            Trace("Doc: eventThreadVerifKilled timeout\n");
            m_verifTraced = true;
        }
    }
    if (!m_regularTraced && m_threadRegularKilled.IsSet()) {
        Trace("Doc: eventThreadRegularKilled signaled\n");
        m_regularTraced = true;
    }
    if (verifRunning || regularRunning) return;
    m_stopTimer.stop();
    m_verifThread.Join();
    m_regularThread.Join();
    Trace("Doc: Thread Verif Killed\n");
    Trace("Doc: Thread Regular Killed\n");
    std::vector<std::function<void()>> after;
    after.swap(m_afterStop);
    for (auto& f : after) f();
}
