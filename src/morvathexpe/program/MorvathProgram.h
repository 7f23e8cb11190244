#pragma once
// The assembly of the web-page runner: the shell with its identity, the
// engine for the verification, and the experiment thread that equips its
// engine with the page window and the one-voice player.
#include <functional>
#include <string>
#include <vector>

#include "PageWindow.h"
#include "RunnerThreads.h"

class EngineMorvath;

// Builds the page-window factory of a run for its engine (called on the
// experiment thread after the engine has read its settings).
using PageWindowMaker = std::function<PageWindowFactory(EngineMorvath& engine)>;

// The folders whose pages may send commands: the script's own and the
// stimuli folder.
std::vector<std::string> PageCommandFolders(EngineMorvath& engine);

// A build without the browser window: the run logs why no page can be shown
// and ends (its window cannot start).
PageWindowFactory MakeMissingPageWindowFactory(EngineMorvath& engine);

// The page window this build shows pages in: the web view on the GUI thread,
// reached through HtmlPageProxy.
PageWindowFactory MakeRunPageWindowFactory(EngineMorvath& engine);

// The experiment thread of the web-page runner: MorvathExperimentThreadProc
// with an engine that plays its sounds on the audio device and shows its
// pages in the window the maker gives.
ExperimentProc MakeMorvathExperimentProc(PageWindowMaker pages);

// The whole program: the device host for sound only, then the shell.
int MorvathMain(int argc, char** argv);
