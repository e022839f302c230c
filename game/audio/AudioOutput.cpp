/*
 * Ties an audio mixer to a World: Of finds or creates the service, the constructor hooks the mixer
 * to the end of each frame, and the destructor unhooks it.
 */
#include "game/audio/AudioOutput.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"

namespace game {

namespace {

// A World without a renderer counts as having no window.
engine::audio::AudioBackendKind BackendFor(const engine::World& world) {
    const engine::Renderer* renderer = world.FindService<engine::Renderer>();
    const bool hasWindow = renderer && !renderer->IsOffscreen();
    return hasWindow ? engine::audio::AudioBackendKind::Sdl : engine::audio::AudioBackendKind::Null;
}

}  // namespace

AudioOutput::AudioOutput(engine::World& world, engine::audio::AudioBackendKind backend)
    : world(world),
      mixer(std::make_unique<engine::audio::AudioMixer>(engine::audio::AudioMixerDef{.backend = backend})) {
    phaseHandlerId = world.AddPhaseHandler(engine::Phase::EndOfFrame,
                                           [this] { mixer->Advance(this->world.GetTime().unscaledDeltaTime); });
}

// The handler captures `this`, so it must be gone before the mixer is destroyed.
AudioOutput::~AudioOutput() { world.RemovePhaseHandler(phaseHandlerId); }

AudioOutput& AudioOutput::Of(engine::World& world) {
    if (AudioOutput* existing = world.FindService<AudioOutput>()) return *existing;
    return world.SetService(std::make_unique<AudioOutput>(world, BackendFor(world)));
}

}  // namespace game
