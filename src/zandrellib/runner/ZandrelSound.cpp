/*
 * Plays sound segments through m_sound, whose calls report S_OK on success, and turns its result
 * codes into true/false, or into -1 for the timing calls; the volume chosen by SetVolume is kept
 * in m_volume and passed to each Play.
 */
#include "ZandrelSound.h"

#include <algorithm>
#include <cstdio>

ZandrelSound::ZandrelSound() = default;

ZandrelSound::~ZandrelSound() = default;

bool ZandrelSound::Init(DevWindow window) { return m_sound.Init(window) == S_OK; }

// LoadSegment takes both bounds by address and may change them, so the length returned is that of
// the segment as loaded, in the same units as the bounds; -1 when the load or the play fails.
float ZandrelSound::LoadAndPlay(const char* path, float beginMs, float endMs) {
    if (m_sound.LoadSegment(path, &beginMs, &endMs) != S_OK) return -1.0f;
    if (m_sound.Play(m_volume) != S_OK) return -1.0f;
    return endMs - beginMs;
}

float ZandrelSound::GetDuration(const char* path, float beginMs, float endMs) {
    if (m_sound.LoadSegment(path, &beginMs, &endMs) != S_OK) return -1.0f;
    return endMs - beginMs;
}

bool ZandrelSound::SetVolume(int decibels) {
    // Kept inside the device's range: a volume below the lowest level would
    // make every later sound fail.
    long long volume = static_cast<long long>(decibels) * 100;
    // In hundredths of a decibel, formed in long long so a huge decibel count cannot overflow int:
    // -120 dB gives -12000, clamped to DSBVOLUME_MIN.
    m_volume = static_cast<int>(std::clamp<long long>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX));
    HRESULT result = m_sound.SetVolume(m_volume);
    if (result != S_OK) {
        std::fprintf(stderr, "Direct Sound : %s\n", m_sound.GetErrorText(result));
        return false;
    }
    return true;
}

bool ZandrelSound::Stop() { return m_sound.Stop() == S_OK; }

bool ZandrelSound::IsPlaying() { return m_sound.IsPlaying(); }
