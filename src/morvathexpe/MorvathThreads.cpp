#include "MorvathThreads.h"

#include "Clock.h"
#include "EngineMorvath.h"
#include "Events.h"
#include "IniFile.h"
#include "RunnerWindow.h"

unsigned MorvathExperimentThreadProc(EXPE_THREAD_PARAM* block, const MorvathEngineMaker& makeEngine) {
    {
        // The run reads the script and the language file at every page.
        platform::IniFile::SteadyPhase steady;
        std::unique_ptr<EngineMorvath> built = makeEngine ? makeEngine() : nullptr;
        if (!built) built = std::make_unique<EngineMorvath>();
        EngineMorvath& engine = *built;
        if (block->config) engine.SetConfig(*block->config);
        engine.Init(block->scriptPath.c_str(), false);
        engine.SetMainWindow(block->mainWindow);
        engine.SetStopEvent(block->stopRegular);
        engine.SetResponseFileCreatedEvent(block->responseFileCreated);
        engine.SetEndEvent(block->endRun);
        if (engine.RunExperiment() == 0) {
            engine.SelectEventSection();
            engine.RunMessageLoop();
        }
        engine.EndExperiment();
        // A run cancelled before its first line leaves no empty file of its
        // own making behind.
        engine.DiscardCreatedResponseFile();
        platform::SleepMs(EngineMorvath::END_DELAY_MS);
        // The shell hears of a complete run before the abort command that
        // ends every run.
        if (engine.IsRunCompleted() && block->runCompleted) block->runCompleted->Set();
        if (block->mainWindow) block->mainWindow->PostCommand(ID_EXPERIMENT_ABORTED);
        if (block->threadRegularKilled) block->threadRegularKilled->Set();
        // The engine goes here: its page window and sound go with it.
    }
    return EXPERIMENT_THREAD_RESULT;
}
