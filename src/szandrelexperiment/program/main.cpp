// The main experiment runner: one argument, the script to run.
#include "RunnerIdentity.h"
#include "SExpeApp.h"
#include "ZandrelProgram.h"

int main(int argc, char** argv) {
    return RunnerMain(argc, argv, RunnerIdentity::Zandrel(), MakeZandrelEngineFactory());
}
