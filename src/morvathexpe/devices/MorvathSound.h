#pragma once
// The web-page runner's one voice on the process's audio device: playing a
// file first silences the one playing, then loads the new one whole and starts
// it without waiting. The device opens at the first sound; when it cannot be
// opened, or a file cannot be read or is in a format the device cannot play,
// Play answers false and nothing plays (the engine reports the command's error
// and the run goes on).
//
// Called from the experiment thread only.
#include <string>

#include "DirectSound.h"
#include "SoundPlayer.h"

class MorvathSound final : public SoundPlayer {
public:
    MorvathSound();
    ~MorvathSound() override;

    bool Play(const std::string& path) override;
    void Stop() override;
    bool IsDeviceOpen() const override { return m_deviceOpen; }

    // The sound started last still plays.
    bool IsPlaying();
    // The last failure's text (device, file or format), "" after a success.
    const std::string& GetLastError() const { return m_lastError; }

private:
    bool OpenDevice();

    DirectSound m_sound;
    bool m_deviceOpen = false;
    std::string m_lastError;
};
