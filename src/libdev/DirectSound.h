#pragma once
// Wave-file playback for the runner: reads a whole RIFF wave file, cuts a
// segment of its sound data out by milliseconds and plays it once on the
// process's audio device (SoundMixer). Without Init the same reading and
// cutting only measure the segment, which the verification pass relies on.
//
// Used by one thread (the engine's); the mixer plays on its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevTypes.h"
#include "DirectSoundCodes.h"
#include "SoundMixer.h"
#include "WavePlayable.h"

// What a played file may be is decided by waveplay (libtools), which the
// verifications ask too.
constexpr std::uint32_t WAVE_MIN_RATE = waveplay::MIN_RATE;
constexpr std::uint32_t WAVE_MAX_RATE = waveplay::MAX_RATE;
constexpr std::uint64_t WAVE_MAX_CONVERTED_BYTES = waveplay::MAX_CONVERTED_BYTES;

// Where the format and the sound data of a wave file are.
using WaveChunks = waveplay::Layout;

class DirectSound {
public:
    DirectSound();
    virtual ~DirectSound();
    DirectSound(const DirectSound&) = delete;
    DirectSound& operator=(const DirectSound&) = delete;

    // Opens the audio device (once per process, shared). 0 or DSERR_NODRIVER.
    HRESULT Init(DevWindow window);
    // Reads the file and cuts the segment [*beginMs, *endMs) of its sound
    // data; *endMs <= 0 means to the end. *endMs is corrected to the real end
    // of the segment. A segment the players refuse (waveplay::CheckSegment:
    // it begins outside the data or holds no whole frame) gives
    // DSERR_INVALIDPARAM, one too long for the device E_OUTOFMEMORY, each
    // with its reason, with or without a device. After Init the segment
    // becomes the current buffer, ready to play; the previous one plays on to
    // its end.
    HRESULT LoadSegment(const char* path, float* beginMs, float* endMs);
    // Plays the current buffer once from its start; volume 0 leaves it at full
    // volume. Returns at once.
    HRESULT Play(int volume);
    HRESULT Stop();
    bool IsPlaying();
    // DSERR_NOBUFFER without a buffer.
    HRESULT SetVolume(int volume);
    HRESULT ReleaseAll();
    // Text of a result; kept until the next call.
    const char* GetErrorText(HRESULT code);
    // Why the last LoadSegment refused its file or its segment as no player
    // can play it ("rate: 500 Hz, ..."); "" after a success or a failure of
    // another kind (a file that cannot be opened, no device).
    const std::string& GetRefusal() const { return m_refusal; }

    // The chunk walk of a wave file held in memory (waveplay::ReadLayout):
    // false when it is not RIFF/WAVE, its "fmt " is shorter than 14 bytes, or
    // a "fmt " or "data" chunk is missing. Never reads outside the bytes.
    static bool ParseWave(const std::uint8_t* bytes, std::size_t size, WaveChunks* out);

private:
    HRESULT ReadWaveFile(const char* path);

    DevWindow m_window = 0;
    bool m_deviceOpen = false;
    std::shared_ptr<SoundVoice> m_buffer;
    std::vector<std::uint8_t> m_file;
    WaveChunks m_chunks;
    bool m_loaded = false;
    std::string m_errorText;
    std::string m_refusal;
};
