#include "ZandrelProgram.h"

#include "EngineZandrel.h"
#include "LogExperiment.h"
#include "PackageConfig.h"
#include "SdlZandrelDevices.h"
#include "X11WakeUpErrors.h"

EngineFactory MakeZandrelEngineFactory() {
    // A late wake-up of a closed stimulus window is the lab's to read, not
    // the subject's terminal's.
    x11wakeup::SetReport([](const char* line) { LogExperiment::GetInstance()->Write("%s", line); });
    return [] { return std::unique_ptr<RunnerEngine>(new EngineAdapter<EngineZandrel>(MakeSdlZandrelDevices())); };
}
