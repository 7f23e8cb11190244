// The main experiment runner: one argument, the script to run.
#include "EngineZandrel.h"
#include "RunnerEngine.h"
#include "RunnerIdentity.h"
#include "SExpeApp.h"

int main(int argc, char** argv) {
    return RunnerMain(argc, argv, RunnerIdentity::Zandrel(), MakeEngineFactory<EngineZandrel>());
}
