#pragma once

#include "engine/audio/AudioBackend.hpp"


namespace engine::audio {

class AudioMixer;

/// No device: the owner's clock moves the voices on without mixing them, as no one would hear the
/// mix. Tests and headless runs.
class NullAudioBackend final : public AudioBackend {
public:
    NullAudioBackend(AudioMixer& mixer, int outputRate);

    [[nodiscard]] AudioBackendKind Kind() const override { return AudioBackendKind::Null; }
    [[nodiscard]] int OutputRate() const override { return outputRate; }
    void Advance(double seconds) override;

private:
    AudioMixer& mixer;
    int outputRate;
    double pendingFrames = 0.0;  // the fraction of a frame carried to the next call
};

}  // namespace engine::audio
