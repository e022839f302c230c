/*
 * Awake creates a source on the World's mixer, and PlayerClip plays through it; a call before
 * Awake does nothing.
 */
#include "game/audio/SoundHelper.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/World.hpp"

#include "game/audio/AudioOutput.hpp"

namespace game {

// Defined here because the header only forward-declares AudioSource, which unique_ptr needs
// complete to delete.
SoundHelper::SoundHelper() = default;
SoundHelper::~SoundHelper() = default;

void SoundHelper::Awake() {
    audioSource = std::make_unique<engine::audio::AudioSource>(AudioOutput::Of(GetWorld()).Mixer());
}

void SoundHelper::PlayerClip() {
    if (clips.empty() || !audioSource) return;
    const int index = GetWorld().random.RangeExclusive(0, static_cast<int>(clips.size()));
    audioSource->PlayOneShot(clips[static_cast<std::size_t>(index)]);
}

}  // namespace game
