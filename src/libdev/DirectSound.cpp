/*
 * Reads a whole wave file into memory, checks its chunk layout and format through waveplay, turns
 * the requested millisecond range into whole frames, and writes back the real end in milliseconds.
 * When Init has opened the shared mixer, LoadSegment hands that byte slice to the mixer as a
 * voice, which becomes m_buffer and which Play, Stop and SetVolume then act on. The file bytes
 * live in m_file only while a load runs, and m_chunks keeps where its format and data lie.
 * m_refusal holds the reason for the last refused file or segment. Init must come before
 * LoadSegment for anything to be playable.
 */
#include "DirectSound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace {

// Pairs a result code with its text; GetErrorText scans every entry, so were a code listed twice
// the last entry would win.
struct ErrorText {
    HRESULT code;
    const char* text;
};

const ErrorText kSoundErrors[] = {
    {S_OK, "The request completed successfully."},
    {DSERR_ALLOCATED,
     "The request failed because resources, such as a priority level, were already in use by another caller."},
    {DSERR_CONTROLUNAVAIL, "The control (volume, pan, and so forth) requested by the caller is not available."},
    {E_INVALIDARG, "An invalid parameter was passed to the returning function."},
    {DSERR_INVALIDCALL, "This function is not valid for the current state of this object."},
    {E_FAIL, "An undetermined error occurred inside the DirectSound subsystem."},
    {DSERR_PRIOLEVELNEEDED, "The caller does not have the priority level required for the function to succeed."},
    {E_OUTOFMEMORY, "The DirectSound subsystem could not allocate sufficient memory to complete the caller's request."},
    {DSERR_BADFORMAT, "The specified wave format is not supported."},
    {E_NOTIMPL, "The function called is not supported at this time."},
    {DSERR_NODRIVER, "No sound driver is available for use."},
    {DSERR_ALREADYINITIALIZED, "The object is already initialized."},
    {CLASS_E_NOAGGREGATION, "The object does not support aggregation."},
    {DSERR_BUFFERLOST, "The buffer memory has been lost and must be restored."},
    {DSERR_OTHERAPPHASPRIO, "Another application has a higher priority level, preventing this call from succeeding."},
    {DSERR_UNINITIALIZED,
     "The Initialize member function has not been called or has not been called successfully before other functions "
     "were called."},
    {E_NOINTERFACE, "The requested interface is not supported."},
    {DSERR_CANNOTREADFILE, "Cannot read wave file."},
    {DSERR_CANNOTOPENFILE, "Cannot open wave file."},
    {DSERR_NOBUFFER, "Direct Sound Buffer not initialised."},
};

// Keeps a volume within [DSBVOLUME_MIN, DSBVOLUME_MAX], so 500 becomes 0 and -20000 becomes
// -10000.
int ClampVolume(int volume) { return std::clamp(volume, DSBVOLUME_MIN, DSBVOLUME_MAX); }

}  // namespace

DirectSound::DirectSound() = default;

DirectSound::~DirectSound() { ReleaseAll(); }

HRESULT DirectSound::Init(DevWindow window) {
    // Releasing first means a repeated Init closes the device it opened before opening it again,
    // so Open and Close stay paired.
    ReleaseAll();
    m_window = window;
    HRESULT result = SoundMixer::Instance().Open();
    // Only a successful Open lets LoadSegment build voices and lets ReleaseAll close the device.
    m_deviceOpen = result == S_OK;
    return result;
}

bool DirectSound::ParseWave(const std::uint8_t* bytes, std::size_t size, WaveChunks* out) {
    // The verdict's reason is dropped here; only whether the layout is playable is returned.
    return waveplay::ReadLayout(bytes, size, out).Playable();
}

HRESULT DirectSound::ReadWaveFile(const char* path) {
    // A null path is reported like a file that cannot be opened.
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return DSERR_CANNOTOPENFILE;
    m_file.clear();
    m_file.shrink_to_fit();
    // Only a regular file has a length to read (a folder opens but has none).
    struct stat info {};
    long length = -1;
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    // A length of -1 (not a regular file, or a failed fstat, seek or ftell) or a failed rewind
    // ends the read here.
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return DSERR_CANNOTREADFILE;
    }
    try {
        // A huge length makes resize throw bad_alloc, which is reported as E_OUTOFMEMORY instead
        // of escaping.
        m_file.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return E_OUTOFMEMORY;
    }
    // An empty file skips fread and reaches ReadLayout with size 0.
    std::size_t got = length ? std::fread(m_file.data(), 1, m_file.size(), file) : 0;
    // A short read or a stream error discards the bytes.
    bool failed = got != m_file.size() || std::ferror(file);
    std::fclose(file);
    if (failed) {
        m_file.clear();
        return DSERR_CANNOTREADFILE;
    }
    // ReadLayout fills m_chunks; a refusal keeps its reason for GetRefusal.
    waveplay::Verdict layout = waveplay::ReadLayout(m_file.data(), m_file.size(), &m_chunks);
    if (!layout.Playable()) {
        m_refusal = std::move(layout.reason);
        m_file.clear();
        return DSERR_BADFORMAT;
    }
    return S_OK;
}

HRESULT DirectSound::LoadSegment(const char* path, float* beginMs, float* endMs) {
    // Cleared first, so any reason read afterwards comes from this call alone.
    m_refusal.clear();
    HRESULT result = ReadWaveFile(path);
    if (result != S_OK) return result;
    // Frees the file bytes on every exit after a successful read, so no file stays held between
    // loads.
    auto release = [this] {
        m_file.clear();
        m_file.shrink_to_fit();
    };
    const WAVE_FORMAT& format = m_chunks.format;
    // The verification refuses here what the run could not play: the same
    // decision as the mixer's, asked without a device.
    waveplay::Verdict verdict = waveplay::CheckFormat(format);
    if (!verdict.Playable()) {
        m_refusal = std::move(verdict.reason);
        release();
        return DSERR_BADFORMAT;
    }
    std::uint64_t rate = format.rate;
    std::uint64_t align = format.blockAlign;
    // A trailing partial frame is dropped: 1000 data bytes with a block align of 4 give 250
    // frames.
    std::uint64_t frames = m_chunks.dataSize / align;
    // The segment the verification measures is the one the run plays: one
    // decision for both, so a segment that could not become a buffer (it
    // holds no whole frame) is refused with its reason before any subject,
    // and nothing outside the data is ever read.
    waveplay::Segment segment;
    verdict = waveplay::CheckSegment(format, frames, *beginMs, *endMs, &segment);
    if (!verdict.Playable()) {
        // A too-long refusal of data that holds frames maps to E_OUTOFMEMORY; every other refusal
        // maps to DSERR_INVALIDPARAM.
        const bool tooLong = verdict.refusal == waveplay::Refusal::Length && frames != 0;
        m_refusal = std::move(verdict.reason);
        // As when the buffer cannot be made: the segment asked for is not
        // there, so the one before it is not played in its place.
        if (m_deviceOpen) m_loaded = false;
        release();
        return tooLong ? E_OUTOFMEMORY : DSERR_INVALIDPARAM;
    }
    const std::uint64_t beginFrame = segment.beginFrame;
    const std::uint64_t endFrame = segment.endFrame;
    // The end is rewritten from whole frames: endFrame 22050 at 44100 Hz gives 500 ms.
    if (rate != 0) *endMs = static_cast<float>(static_cast<double>(endFrame) * 1000.0 / static_cast<double>(rate));

    // The byte slice is the data offset plus whole frames: offset 44, beginFrame 100 and align 4
    // give byte 444, and the length is the frame span times align.
    std::size_t offset = m_chunks.dataOffset + static_cast<std::size_t>(beginFrame * align);
    std::size_t length = static_cast<std::size_t>((endFrame - beginFrame) * align);
    if (m_deviceOpen) {
        // Cleared before creation, so a failed CreateVoice leaves Play refusing even though the
        // old m_buffer is still held.
        m_loaded = false;
        std::shared_ptr<SoundVoice> voice;
        result = SoundMixer::Instance().CreateVoice(format, m_file.data() + offset, length, &voice);
        if (result != S_OK) {
            release();
            return result;
        }
        // The previous buffer is not stopped: the mixer keeps it to its end.
        m_buffer = std::move(voice);
        m_loaded = true;
    }
    release();
    return S_OK;
}

HRESULT DirectSound::Play(int volume) {
    if (!m_loaded || !m_buffer) return E_FAIL;
    // Volume 0 leaves whatever gain the voice already has, including one set earlier by SetVolume.
    if (volume != 0) m_buffer->gain = SoundMixer::GainOf(ClampVolume(volume));
    SoundMixer::Instance().Start(m_buffer);
    return S_OK;
}

HRESULT DirectSound::Stop() {
    // Stopping with nothing loaded is not an error.
    if (!m_buffer) return S_OK;
    if (m_buffer->playing) SoundMixer::Instance().Stop(m_buffer);
    return S_OK;
}

// False both without a buffer and once the mixer has cleared playing.
bool DirectSound::IsPlaying() { return m_buffer && m_buffer->playing; }

HRESULT DirectSound::SetVolume(int volume) {
    if (!m_buffer) return DSERR_NOBUFFER;
    // The gain applies to the current voice and to its later plays.
    m_buffer->gain = SoundMixer::GainOf(ClampVolume(volume));
    return S_OK;
}

// Repeated calls do nothing more, because the buffer is reset and the device flag is cleared.
HRESULT DirectSound::ReleaseAll() {
    if (m_buffer) {
        SoundMixer::Instance().Stop(m_buffer);
        m_buffer.reset();
    }
    m_loaded = false;
    if (m_deviceOpen) {
        SoundMixer::Instance().Close();
        m_deviceOpen = false;
    }
    return S_OK;
}

const char* DirectSound::GetErrorText(HRESULT code) {
    // The text is copied into m_errorText, so the returned pointer stays valid until the next
    // call; a code not in the table gives DEV_UNKNOWN_ERROR_TEXT.
    m_errorText = DEV_UNKNOWN_ERROR_TEXT;
    for (const ErrorText& entry : kSoundErrors)
        if (entry.code == code) m_errorText = entry.text;
    return m_errorText.c_str();
}
