#pragma once
// The one voice of the web-page runner: a sound file plays without the caller
// waiting, a new one replaces the one playing, and Stop silences it. Called
// from the experiment thread only.
#include <string>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the wave file at the path and returns at once; false when it
    // cannot be played (nothing plays then).
    virtual bool Play(const std::string& path) = 0;
    // Stops what plays; nothing when nothing does.
    virtual void Stop() = 0;
    // Whether the audio device is open (it opens at a Play): after a Play
    // that failed, false says the device was the cause, not the file.
    virtual bool IsDeviceOpen() const { return true; }
};
