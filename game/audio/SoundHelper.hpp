#pragma once

#include "engine/core/Component.hpp"

#include "game/audio/SoundCache.hpp"

#include <memory>
#include <vector>

namespace engine::audio {
class AudioSource;
}

namespace game {

/// Plays one clip of its own list at random; scenes bind PlayerClip to a button or animation event.
class SoundHelper final : public engine::Component {
public:
    std::vector<SoundCache::ClipPtr> clips;

    SoundHelper();
    ~SoundHelper() override;

    /// A uniformly chosen clip of `clips` as a one-shot; nothing for an empty list.
    void PlayerClip();
    [[nodiscard]] engine::audio::AudioSource& Source() { return *audioSource; }

    void Awake() override;

private:
    std::unique_ptr<engine::audio::AudioSource> audioSource;
};

}  // namespace game
