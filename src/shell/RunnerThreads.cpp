#include "RunnerThreads.h"

#include "Events.h"
#include "RunnerWindow.h"

namespace {

// One pass of an engine; the end event is set whatever happens, after the
// outcome has been posted, so the document sees the command before the thread
// counts as finished.
unsigned RunPass(EXPE_THREAD_PARAM* block, const EngineFactory& factory, bool verification) {
    RunnerWindow* window = block->mainWindow;
    platform::ManualResetEvent* stop = verification ? block->stopVerif : block->stopRegular;
    platform::ManualResetEvent* ended = verification ? block->threadVerifKilled : block->threadRegularKilled;
    const int succeeded = verification ? ID_VERIFICATION_DONE : ID_EXPERIMENT_DONE;
    const int failed = verification ? ID_VERIFICATION_FAILED : ID_EXPERIMENT_ABORTED;
    {
        std::unique_ptr<RunnerEngine> engine = factory ? factory() : nullptr;
        int result = -1;
        if (engine) {
            engine->Init(block->scriptPath, verification, block->config);
            engine->SetMainWindow(window);
            engine->SetStopEvent(stop);
            engine->SetResponseFileCreatedEvent(block->responseFileCreated);
            engine->SetEndEvent(block->endRun);
            result = verification ? engine->RunSimulation() : engine->RunExperiment();
            // A run ended by a signal opens no viewer: the session may be
            // going, and whoever sent it is not at the screen. The log
            // says why the run ended.
            const bool signalled = block->endRun && block->endRun->IsSet();
            if (result != 0 && !signalled) engine->ShowLog();
        }
        if (window) window->PostCommand(result == 0 ? succeeded : failed);
        if (ended) ended->Set();
        // The engine goes here: the run's devices stop with it.
    }
    return verification ? VERIFICATION_THREAD_RESULT : EXPERIMENT_THREAD_RESULT;
}

}  // namespace

unsigned VerificationThreadProc(EXPE_THREAD_PARAM* block, const EngineFactory& factory) {
    return RunPass(block, factory, true);
}

unsigned ExperimentThreadProc(EXPE_THREAD_PARAM* block, const EngineFactory& factory) {
    return RunPass(block, factory, false);
}
