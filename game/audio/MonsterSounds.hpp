#pragma once

#include "game/audio/SoundCache.hpp"

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The bat, slime, cyclops and chest sounds, computed sample by sample when the client starts and
/// registered under their names with their seeded variants. Their levels are kept as computed
/// (only clamped). A headless World builds none.
class MonsterSounds {
public:
    static constexpr int Rate = 22050;

    /// Builds every sound and registers each name with its variants; nothing when headless.
    static void Boot(engine::World& world);

    /// Clamps every sample to -1..1 and makes the clip; no normalisation.
    [[nodiscard]] static SoundCache::ClipPtr Make(std::string name, std::vector<float> buffer);

    [[nodiscard]] static SoundCache::ClipPtr Screech(int seed);
    [[nodiscard]] static SoundCache::ClipPtr Splat(int seed);
    [[nodiscard]] static SoundCache::ClipPtr Growl(int seed);
    [[nodiscard]] static SoundCache::ClipPtr ChestOpen();
};

}  // namespace game
