#include "ZandrelSound.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

ZandrelSound::ZandrelSound() = default;

ZandrelSound::~ZandrelSound() = default;

bool ZandrelSound::Init(DevWindow window) { return m_sound.Init(window) == S_OK; }

float ZandrelSound::LoadAndPlay(const char* path, float beginMs, float endMs) {
    const HRESULT loaded = m_sound.LoadSegment(path, &beginMs, &endMs);
    m_refusal = m_sound.GetRefusal();
    if (loaded != S_OK) return -1.0f;
    if (m_sound.Play(m_volume) != S_OK) return -1.0f;
    return endMs - beginMs;
}

float ZandrelSound::GetDuration(const char* path, float beginMs, float endMs) {
    if (!path) return -1.0f;
    // Only a file that can be identified is remembered; the identity is
    // taken before the read, so a change during the read is seen next time.
    struct stat info {};
    const bool known = ::stat(path, &info) == 0;
    FileIdentity identity;
    if (known) {
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        identity.size = static_cast<unsigned long long>(info.st_size);
        identity.modifiedNs = info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec;
        identity.changedNs = info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec;
    }
    auto key = std::make_tuple(std::string(path), beginMs, endMs);
    if (known) {
        auto found = m_measured.find(key);
        if (found != m_measured.end() && found->second.file == identity) {
            m_refusal = found->second.refusal;
            return found->second.duration;
        }
    }
    float duration = -1.0f;
    if (m_sound.LoadSegment(path, &beginMs, &endMs) == S_OK) duration = endMs - beginMs;
    m_refusal = m_sound.GetRefusal();
    if (known)
        m_measured[key] = Measured{identity, duration, m_refusal};
    else
        m_measured.erase(key);
    return duration;
}

bool ZandrelSound::SetVolume(int decibels) {
    // Kept inside the device's range: a volume below the lowest level would
    // make every later sound fail.
    long long volume = static_cast<long long>(decibels) * 100;
    m_volume = static_cast<int>(std::clamp<long long>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX));
    HRESULT result = m_sound.SetVolume(m_volume);
    if (result != S_OK) {
        // No sound loaded yet (the verification never loads one): the volume
        // is kept for the next sound, which is no failure worth a trace.
        if (result != DSERR_NOBUFFER) std::fprintf(stderr, "Direct Sound : %s\n", m_sound.GetErrorText(result));
        return false;
    }
    return true;
}

bool ZandrelSound::Stop() { return m_sound.Stop() == S_OK; }

bool ZandrelSound::IsPlaying() { return m_sound.IsPlaying(); }
