#include "MorvathSound.h"

MorvathSound::MorvathSound() = default;

// DirectSound's own destructor stops the voice and lets the device go.
MorvathSound::~MorvathSound() = default;

bool MorvathSound::OpenDevice() {
    if (m_deviceOpen) return true;
    // Tried again at the next sound: a device that comes back (a headset
    // plugged in) is used then.
    HRESULT result = m_sound.Init(0);
    if (result != S_OK) {
        m_lastError = m_sound.GetErrorText(result);
        return false;
    }
    m_deviceOpen = true;
    return true;
}

bool MorvathSound::Play(const std::string& path) {
    // One voice: the sound playing stops even when the new one cannot start.
    m_sound.Stop();
    if (!OpenDevice()) return false;
    float beginMs = 0;
    float endMs = -1;
    HRESULT result = m_sound.LoadSegment(path.c_str(), &beginMs, &endMs);
    if (result == S_OK) result = m_sound.Play(0);
    if (result != S_OK) {
        m_lastError = m_sound.GetErrorText(result);
        return false;
    }
    m_lastError.clear();
    return true;
}

void MorvathSound::Stop() { m_sound.Stop(); }

bool MorvathSound::IsPlaying() { return m_sound.IsPlaying(); }
