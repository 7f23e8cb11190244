#pragma once
// The devices of the main runner's engine, handed to it when it is built: the
// program's on SDL (MakeSdlZandrelDevices), the tests' fakes.
#include <functional>
#include <memory>

#include "ResponseInput.h"
#include "StimulusScreen.h"
#include "StimulusSound.h"

namespace platform {
class Clock;
}

struct ZandrelDevices {
    // Size of the screen the stimulus window goes on, in pixels; false when
    // unknown.
    std::function<bool(int* width, int* height)> screenSize;
    // Opens the stimulus window over the top left width by height pixels of
    // the screen; null when no window can be made.
    std::function<std::unique_ptr<StimulusScreen>(int width, int height)> openScreen;
    // True when the screen could show the picture file; needs no window (the
    // verification pass checks the pictures with it).
    std::function<bool(const char* path)> canReadBitmapFile;
    std::unique_ptr<StimulusSound> sound;
    std::unique_ptr<ResponseInput> input;
    // The clock of what the subject's stimuli and answers take (WAIT, the
    // response window, a sound's end); none: real time (steady_clock),
    // whatever clock the platform has installed. A test hands the fake clock
    // its fake devices stamp on.
    platform::Clock* clock = nullptr;
};
