#pragma once
// The devices of the web-page runner's engine, handed to it when it is built:
// the program's (the page window over the web view, the one-voice player on
// the audio device), the tests' fakes. The verification's engine has none: it
// shows no page and plays no sound.
#include <functional>
#include <memory>

#include "PageWindow.h"
#include "SoundPlayer.h"

class EngineMorvath;
class MorvathEventQueue;

// Builds the page window of a run, reporting to the given queue (the engine's);
// null when the window cannot be created. Asked at the start of the run, when
// the engine has read its script and settings (the folders its pages may
// command from).
using PageWindowFactory = std::function<std::unique_ptr<PageWindow>(EngineMorvath& engine, MorvathEventQueue& events)>;

struct MorvathDevices {
    PageWindowFactory pageWindow;
    std::unique_ptr<SoundPlayer> sound;
};
