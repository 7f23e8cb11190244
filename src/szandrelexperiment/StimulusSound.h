#pragma once
// What the main runner's engine plays: segments of wave files at the volume
// the script chose, and their lengths measured without a device for the
// verification pass. The program's is ZandrelSound, the tests' a fake.
#include <cstdint>
#include <string>

class StimulusSound {
public:
    virtual ~StimulusSound() = default;

    // Opens the audio device for the stimulus window (0: none); true on success.
    virtual bool Init(std::uint32_t window) = 0;
    // Plays [beginMs, endMs) of the file (endMs <= 0: to the end) and returns
    // the segment's length in milliseconds, -1 on failure.
    virtual float LoadAndPlay(const char* path, float beginMs, float endMs) = 0;
    // The segment's length without playing it, -1 on failure. Needs no Init.
    virtual float GetDuration(const char* path, float beginMs, float endMs) = 0;
    // Volume in decibels (0 full, negative softer), kept for every later
    // sound and applied to the current one at once; false when there is no
    // current sound yet.
    virtual bool SetVolume(int decibels) = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() = 0;
    // Why the last LoadAndPlay or GetDuration refused its file or segment as
    // no player can play it ("rate: 500 Hz, ..."); "" otherwise.
    virtual const std::string& GetRefusal() const = 0;
};
