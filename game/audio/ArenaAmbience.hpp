#pragma once

namespace engine {
class World;
}

namespace game {

/// The arena's ambience on the client: the firefly bloom of an arena event.
class ArenaAmbience {
public:
    static constexpr float BloomVolume = 0.6f;

    /// The bloom shows until now + seconds (scaled time), with its sound.
    static void StartBloom(engine::World& world, float seconds);
    /// Scaled time until which the bloom shows; 0 before the first.
    [[nodiscard]] static double BloomUntil(const engine::World& world);
};

}  // namespace game
