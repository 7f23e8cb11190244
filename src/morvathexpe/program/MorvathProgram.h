#pragma once
// The assembly of the web-page runner: the shell with its identity, the
// engine for the verification, and the experiment thread that builds its
// engine with the page window and the one-voice player.
#include <memory>
#include <string>
#include <vector>

#include "MorvathDevices.h"
#include "RunnerThreads.h"

class EngineMorvath;

// The folders whose pages may send commands: the script's own and the
// stimuli folder.
std::vector<std::string> PageCommandFolders(EngineMorvath& engine);

// The page window this build shows pages in: the web view on the GUI thread,
// reached through HtmlPageProxy. A PageWindowFactory.
std::unique_ptr<PageWindow> MakeRunPageWindow(EngineMorvath& engine, MorvathEventQueue& events);

// The experiment thread of the web-page runner: MorvathExperimentThreadProc
// with an engine that plays its sounds on the audio device and shows its
// pages in the window the factory gives.
ExperimentProc MakeMorvathExperimentProc(PageWindowFactory pages);

// The whole program: the device host for sound only, then the shell.
int MorvathMain(int argc, char** argv);
