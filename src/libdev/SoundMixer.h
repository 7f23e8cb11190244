#pragma once
// The runner's one audio device and its mixer. Every wave segment becomes a
// voice converted once to the device's format; voices play together and a
// voice that is no longer referenced is dropped when it has ended, so a sound
// that was replaced is never cut short.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DevTypes.h"
#include "WavePlayable.h"

// The fields of a "fmt " chunk a voice is made from.
using WAVE_FORMAT = waveplay::Format;

class SoundVoice {
public:
    // Device-format samples (interleaved float, device channels).
    std::vector<float> samples;
    std::atomic<std::size_t> position{0};
    std::atomic<bool> playing{false};
    std::atomic<float> gain{1.0f};
};

class SoundMixer {
public:
    // The format the device is opened with; every voice is converted to it.
    static constexpr int DEVICE_RATE = waveplay::DEVICE_RATE;
    static constexpr int DEVICE_CHANNELS = waveplay::DEVICE_CHANNELS;

    static SoundMixer& Instance();

    // Opens the device (the first user) or counts one more user; 0 or a
    // failure (DSERR_NODRIVER when there is no audio device).
    HRESULT Open();
    // One user less; the last one closes the device and every voice.
    void Close();
    bool IsOpen();

    // A voice for the bytes of a segment in the given format; DSERR_BADFORMAT
    // for a format waveplay::CheckFormat refuses (or the converter does),
    // E_INVALIDARG for an empty segment.
    HRESULT CreateVoice(const WAVE_FORMAT& format, const std::uint8_t* bytes, std::size_t size,
                        std::shared_ptr<SoundVoice>* voice);
    // Plays a voice from its start (adds it to the mix); Stop halts it.
    void Start(const std::shared_ptr<SoundVoice>& voice);
    void Stop(const std::shared_ptr<SoundVoice>& voice);
    // Voices still sounding.
    int ActiveVoices();
    // Device sample rate and channel count (0 when closed).
    int Rate() const { return m_rate; }

    // Hundredths of a decibel (0 full, -10000 silence) to a linear gain.
    static float GainOf(int volume);

private:
    SoundMixer() = default;
    static void Callback(void* self, std::uint8_t* stream, int length);
    void Mix(float* out, std::size_t count);

    std::mutex m_lock;  // guards m_voices and the device
    std::vector<std::shared_ptr<SoundVoice>> m_voices;
    std::uint32_t m_device = 0;
    int m_users = 0;
    int m_rate = 0;
    int m_channels = 0;
};
