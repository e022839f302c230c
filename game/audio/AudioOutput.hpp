#pragma once

#include "engine/audio/AudioBackend.hpp"

#include <memory>

namespace engine {
class World;
namespace audio {
class AudioMixer;
}
}  // namespace engine

namespace game {

/// The World's mixer (a service), advanced once a frame on unscaled time. A client with a window
/// plays on the SDL device; an offscreen client (tests, tools) mixes on the null back-end.
class AudioOutput {
public:
    AudioOutput(engine::World& world, engine::audio::AudioBackendKind backend);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    /// The World's output, opened on first use with the back-end its renderer calls for.
    [[nodiscard]] static AudioOutput& Of(engine::World& world);

    [[nodiscard]] engine::audio::AudioMixer& Mixer() { return *mixer; }

private:
    engine::World& world;
    std::unique_ptr<engine::audio::AudioMixer> mixer;
    int phaseHandlerId = 0;
};

}  // namespace game
