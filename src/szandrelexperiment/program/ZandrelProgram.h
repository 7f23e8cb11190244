#pragma once
// The main runner program's assembly: its engines on the SDL devices, as the
// shell builds one for each pass.
#include "RunnerEngine.h"

EngineFactory MakeZandrelEngineFactory();
