#pragma once

#include "engine/audio/AudioBackend.hpp"

#include <cstdint>
#include <memory>

namespace engine::audio {

class AudioMixer;

/// The SDL audio device; its thread pulls stereo floats from the mixer.
class SdlAudioBackend final : public AudioBackend {
public:
    /// Opens the default device paused; null (and one warning) when SDL has none.
    [[nodiscard]] static std::unique_ptr<SdlAudioBackend> Open(AudioMixer& mixer, int wantedRate);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    /// Starts the device thread; call once the mixer knows the output rate.
    void Start();

    [[nodiscard]] AudioBackendKind Kind() const override { return AudioBackendKind::Sdl; }
    [[nodiscard]] int OutputRate() const override { return outputRate; }
    void Advance(double) override {}

private:
    SdlAudioBackend(AudioMixer& mixer, std::uint32_t device, int outputRate);
    static void Pull(void* self, std::uint8_t* stream, int length);

    AudioMixer& mixer;
    std::uint32_t device;
    int outputRate;
};

}  // namespace engine::audio
