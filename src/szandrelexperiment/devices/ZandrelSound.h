#pragma once
// The engine's sound player on SDL: plays segments of wave files at the volume the
// script chose, and measures segments without a device during the
// verification pass.
#include <map>
#include <string>
#include <tuple>

#include "DirectSound.h"
#include "StimulusSound.h"

class ZandrelSound : public StimulusSound {
public:
    ZandrelSound();
    ~ZandrelSound() override;

    // Opens the audio device; true on success.
    bool Init(DevWindow window) override;
    // Plays [beginMs, endMs) of the file (endMs <= 0: to the end) and returns
    // the segment's length in milliseconds, -1 on failure.
    float LoadAndPlay(const char* path, float beginMs, float endMs) override;
    // The segment's length without playing it, -1 on failure. Needs no Init.
    // A segment measured before is not read again while its file is the same
    // file, unchanged (a verification of many trials of one sound reads and
    // checks it once).
    float GetDuration(const char* path, float beginMs, float endMs) override;
    // Volume in decibels (0 full, negative softer), kept for every later
    // sound and applied to the current one at once. False when there is no
    // current sound yet (kept, silently); a trace on stderr only when the
    // device refuses the volume.
    bool SetVolume(int decibels) override;
    int GetVolume() const { return m_volume; }
    bool Stop() override;
    bool IsPlaying() override;

    // Why the last LoadAndPlay or GetDuration refused its file or segment as
    // no player can play it ("rate: 500 Hz, ..."); "" otherwise.
    const std::string& GetRefusal() const override { return m_refusal; }

private:
    // What identifies a file's content without reading it.
    struct FileIdentity {
        unsigned long long device = 0, inode = 0, size = 0;
        long long modifiedNs = 0, changedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    struct Measured {
        FileIdentity file;
        float duration = -1.0f;
        std::string refusal;
    };

    DirectSound m_sound;
    std::map<std::tuple<std::string, float, float>, Measured> m_measured;
    int m_volume = 0;  // hundredths of a decibel
    std::string m_refusal;
};
