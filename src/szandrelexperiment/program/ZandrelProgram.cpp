#include "ZandrelProgram.h"

#include "EngineZandrel.h"
#include "PackageConfig.h"
#include "SdlZandrelDevices.h"

EngineFactory MakeZandrelEngineFactory() {
    return [] { return std::unique_ptr<RunnerEngine>(new EngineAdapter<EngineZandrel>(MakeSdlZandrelDevices())); };
}
