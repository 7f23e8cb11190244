#pragma once
// The experiment thread of the web-page runner. Unlike the main runner's, it
// ends every run, complete or not, with ID_EXPERIMENT_ABORTED and never shows
// the log: the pages drive the run to its end, and the shell closes the
// program after it. A run that reached its final message uncancelled sets the
// block's run-completed event first, so the program still ends with 0 then. (The verification thread is the shell's
// own, with an EngineMorvath built by the program's engine factory.)
#include <functional>
#include <memory>

#include "ExpeThreadParam.h"

class EngineMorvath;

// Builds the engine of the run with its devices (the page window factory and
// the sound player).
using MorvathEngineMaker = std::function<std::unique_ptr<EngineMorvath>()>;

// Builds the engine, prepares the run and shows the instruction page, runs
// the loop until the page window closes, ends the experiment, waits
// EngineMorvath::END_DELAY_MS, sets the run-completed event when the run went
// to its end, posts ID_EXPERIMENT_ABORTED and sets
// ThreadRegularKilled. Returns EXPERIMENT_THREAD_RESULT.
unsigned MorvathExperimentThreadProc(EXPE_THREAD_PARAM* block, const MorvathEngineMaker& makeEngine);
