#include "SoundMixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DirectSoundCodes.h"
#include "SdlHost.h"
#include "SdlThreadState.h"

namespace {

constexpr int kDeviceRate = SoundMixer::DEVICE_RATE;
constexpr int kDeviceChannels = SoundMixer::DEVICE_CHANNELS;

// 24-bit samples widened to 32 bits, which the converter knows.
std::vector<std::uint8_t> Widen24(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size / 3 * 4);
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        out.push_back(0);
        out.push_back(bytes[i]);
        out.push_back(bytes[i + 1]);
        out.push_back(bytes[i + 2]);
    }
    return out;
}

// alsa-lib's report of its errors, as its header declares it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its errors itself on the standard error: eight lines on a
// machine without a sound card while SDL looks for a device, and more each
// time SDL's device watch looks again. They say nothing the runner does not
// say in its own words (no sound device), so they go nowhere. The handler is
// the library's own global: set in the file SDL loads (the same one), which
// stays loaded from here on so that SDL's closing cannot drop the handler
// with it. No alsa-lib on the machine: nothing to quiet.
void QuietAlsa() {
    static const bool quieted = [] {
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        auto setHandler = reinterpret_cast<int (*)(AlsaErrorHandler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
        return setHandler && setHandler(&IgnoreAlsaError) == 0;
    }();
    (void)quieted;
}

}  // namespace

SoundMixer& SoundMixer::Instance() {
    static SoundMixer mixer;
    return mixer;
}

float SoundMixer::GainOf(int volume) {
    if (volume >= 0) return 1.0f;
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

HRESULT SoundMixer::Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_users > 0) {
        ++m_users;
        return S_OK;
    }
    HRESULT result = S_OK;
    SdlHost::Instance().Run([&] {
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            result = DSERR_NODRIVER;
            return;
        }
        SDL_AudioSpec want{};
        want.freq = kDeviceRate;
        want.format = AUDIO_F32SYS;
        want.channels = kDeviceChannels;
        want.samples = 512;
        want.callback = &SoundMixer::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            result = DSERR_NODRIVER;
            return;
        }
        m_rate = have.freq;
        m_channels = have.channels;
        SDL_PauseAudioDevice(m_device, 0);
    });
    if (result == S_OK) m_users = 1;
    return result;
}

void SoundMixer::Close() {
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_users == 0 || --m_users > 0) return;
    std::uint32_t device = m_device;
    m_device = 0;
    guard.unlock();
    // Closing waits for the callback, which takes m_lock: not held here.
    SdlHost::Instance().Run([device] {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    });
    guard.lock();
    for (auto& voice : m_voices) voice->playing = false;
    m_voices.clear();
    m_rate = m_channels = 0;
}

bool SoundMixer::IsOpen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_users > 0;
}

HRESULT SoundMixer::CreateVoice(const WAVE_FORMAT& format, const std::uint8_t* bytes, std::size_t size,
                                std::shared_ptr<SoundVoice>* voice) {
    sdlthread::FreeStateAtThreadEnd();
    int rate = 0, channels = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_users == 0) return DSERR_UNINITIALIZED;
        rate = m_rate;
        channels = m_channels;
    }
    if (size == 0 || !bytes) return E_INVALIDARG;
    // The one decision the verifications share: whatever it lets through has
    // a source format below.
    if (!waveplay::CheckFormat(format).Playable()) return DSERR_BADFORMAT;

    SDL_AudioFormat source = 0;
    std::vector<std::uint8_t> widened;
    const unsigned bits = format.Bits();
    if (format.Coding() == waveplay::TAG_FLOAT)
        source = AUDIO_F32LSB;
    else if (bits == 8)
        source = AUDIO_U8;
    else if (bits == 16)
        source = AUDIO_S16LSB;
    else if (bits == 32)
        source = AUDIO_S32LSB;
    else {
        widened = Widen24(bytes, size);
        bytes = widened.data();
        size = widened.size();
        source = AUDIO_S32LSB;
    }

    SDL_AudioStream* stream =
        SDL_NewAudioStream(source, static_cast<Uint8>(format.channels), static_cast<int>(format.rate), AUDIO_F32SYS,
                           static_cast<Uint8>(channels), rate);
    if (!stream) return DSERR_BADFORMAT;
    auto made = std::make_shared<SoundVoice>();
    HRESULT result = S_OK;
    if (SDL_AudioStreamPut(stream, bytes, static_cast<int>(size)) != 0 || SDL_AudioStreamFlush(stream) != 0) {
        result = E_OUTOFMEMORY;
    } else {
        made->samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
        int got =
            SDL_AudioStreamGet(stream, made->samples.data(), static_cast<int>(made->samples.size() * sizeof(float)));
        made->samples.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(float) : 0);
    }
    SDL_FreeAudioStream(stream);
    if (result != S_OK) return result;
    *voice = std::move(made);
    return S_OK;
}

void SoundMixer::Start(const std::shared_ptr<SoundVoice>& voice) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (std::find(m_voices.begin(), m_voices.end(), voice) == m_voices.end()) m_voices.push_back(voice);
    voice->position = 0;
    voice->playing = true;
}

void SoundMixer::Stop(const std::shared_ptr<SoundVoice>& voice) {
    std::lock_guard<std::mutex> guard(m_lock);
    voice->playing = false;
}

int SoundMixer::ActiveVoices() {
    std::lock_guard<std::mutex> guard(m_lock);
    int count = 0;
    for (auto& voice : m_voices) count += voice->playing ? 1 : 0;
    return count;
}

void SoundMixer::Callback(void* self, std::uint8_t* stream, int length) {
    static_cast<SoundMixer*>(self)->Mix(reinterpret_cast<float*>(stream),
                                        static_cast<std::size_t>(length) / sizeof(float));
}

void SoundMixer::Mix(float* out, std::size_t count) {
    std::fill(out, out + count, 0.0f);
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& voice : m_voices) {
        if (!voice->playing) continue;
        float gain = voice->gain;
        std::size_t position = voice->position;
        std::size_t available = voice->samples.size() > position ? voice->samples.size() - position : 0;
        std::size_t n = std::min(available, count);
        const float* source = voice->samples.data() + position;
        for (std::size_t i = 0; i < n; ++i) out[i] += source[i] * gain;
        voice->position = position + n;
        if (position + n >= voice->samples.size()) voice->playing = false;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // A voice nobody holds any more is dropped once it has ended.
    m_voices.erase(
        std::remove_if(m_voices.begin(), m_voices.end(),
                       [](const std::shared_ptr<SoundVoice>& v) { return !v->playing && v.use_count() == 1; }),
        m_voices.end());
}
