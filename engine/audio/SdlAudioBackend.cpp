/*
 * Opens an SDL output device and lets its callback have the mix written straight into SDL's
 * buffer. Opening and starting are separate steps: no callback runs until Start, which leaves time
 * to pass on the rate the device really got. Destruction closes the device before it leaves the
 * audio subsystem.
 */
#include "engine/audio/SdlAudioBackend.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "engine/log/Log.hpp"

#include <SDL.h>

#include <span>

namespace engine::audio {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(AudioMixer& mixer, int wantedRate) {
    // A failure here returns before an object exists, so the destructor's quit only ever answers a
    // successful init.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::Warn("audio", "SDL audio unavailable, sound is off: {}", SDL_GetError());
        return nullptr;
    }
    // The callback's user data is set once the object exists; the device stays paused until Start.
    auto backend = std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(mixer, 0, wantedRate));
    SDL_AudioSpec wanted{};
    wanted.freq = wantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioBackend::Pull;
    wanted.userdata = backend.get();
    SDL_AudioSpec obtained{};
    // Only the rate may differ from the request; SDL converts sample format and channel count
    // itself, so Pull can count on stereo floats.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        log::Warn("audio", "cannot open audio device, sound is off: {}", SDL_GetError());
        return nullptr;  // the destructor quits the subsystem
    }
    backend->device = device;
    backend->outputRate = obtained.freq;
    log::Info("audio", "audio device open rate={} buffer={}", obtained.freq, obtained.samples);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(AudioMixer& owner, std::uint32_t deviceId, int rate)
    : mixer(owner), device(deviceId), outputRate(rate) {}

SdlAudioBackend::~SdlAudioBackend() {
    if (device != 0) SDL_CloseAudioDevice(device);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Start() { SDL_PauseAudioDevice(device, 0); }

void SdlAudioBackend::Pull(void* self, std::uint8_t* stream, int length) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    // SDL gives the length in bytes: 1024 stereo frames are 8192 bytes, hence 2048 floats.
    const auto floats = static_cast<std::size_t>(length) / sizeof(float);
    backend->mixer.Render(std::span<float>(reinterpret_cast<float*>(stream), floats));
}

}  // namespace engine::audio
