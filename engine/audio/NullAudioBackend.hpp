#pragma once

#include "engine/audio/AudioBackend.hpp"

#include <array>

namespace engine::audio {

class AudioMixer;

/// No device: the owner's clock drives the mix, which is rendered and dropped. Tests and headless runs.
class NullAudioBackend final : public AudioBackend {
public:
    NullAudioBackend(AudioMixer& mixer, int outputRate);

    [[nodiscard]] AudioBackendKind Kind() const override { return AudioBackendKind::Null; }
    [[nodiscard]] int OutputRate() const override { return outputRate; }
    void Advance(double seconds) override;

private:
    static constexpr int ChunkFrames = 512;

    AudioMixer& mixer;
    int outputRate;
    double pendingFrames = 0.0;  // the fraction of a frame carried to the next call
    std::array<float, ChunkFrames * 2> scratch{};
};

}  // namespace engine::audio
