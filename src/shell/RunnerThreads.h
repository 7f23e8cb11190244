#pragma once
// The two worker-thread procedures of a runner. Each builds its own engine
// through the runner's factory, runs one pass, reports its outcome to the main
// window with one command, then sets its end event. The block is only read.
#include "ExpeThreadParam.h"
#include "RunnerEngine.h"

// Simulation of the whole experiment; returns VERIFICATION_THREAD_RESULT.
unsigned VerificationThreadProc(EXPE_THREAD_PARAM* block, const EngineFactory& factory);
// The run for the subject; returns EXPERIMENT_THREAD_RESULT.
unsigned ExperimentThreadProc(EXPE_THREAD_PARAM* block, const EngineFactory& factory);

// A runner whose run differs from the shell's pass (the web-page runner runs
// its own loop and always ends with ID_EXPERIMENT_ABORTED) gives the shell
// its own experiment-thread procedure; it keeps the contract above: one
// command to the main window, then the end event.
using ExperimentProc = std::function<unsigned(EXPE_THREAD_PARAM* block)>;
