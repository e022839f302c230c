#pragma once

#include "game/audio/SoundCache.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The eleven match-event sounds (alerts, treasure, fireflies, fog, wolf, crafting, shrine, bone
/// ward, camp fire), computed into sample buffers when the client starts and registered under
/// their names, several with seeded variants. Every noise voice owns its generator, so the sounds
/// are the same on every run. A headless World builds none.
class EventSounds {
public:
    static constexpr int Rate = 22050;

    /// Builds every sound and registers each name with its variants; nothing when headless.
    static void Boot(engine::World& world);

    /// A tone gliding linearly from f0 to f1 over `dur` seconds with a 4 ms attack and an
    /// exponential decay from its start; `partial` adds a short inharmonic bell overtone. Samples
    /// past the end of the buffer are dropped.
    static void Tone(std::vector<float>& buffer, float start, float dur, float f0, float f1, float amp, float decay,
                     bool square, float partial);
    /// Seeded noise through a one-pole low-pass (and a one-pole high-pass when asked), ramped in
    /// over `attack` and decaying after it.
    static void Noise(std::vector<float>& buffer, float start, float dur, float amp, float lowpass, float attack,
                      float decay, std::uint64_t seed, bool highpass);
    /// Scales the peak to 0.9 × gain, raising a quiet buffer at most fourfold, and makes the clip.
    [[nodiscard]] static SoundCache::ClipPtr Make(std::string name, std::vector<float> buffer, float gain);

    [[nodiscard]] static SoundCache::ClipPtr EventAlert();
    [[nodiscard]] static SoundCache::ClipPtr MonsterRise(int seed);
    [[nodiscard]] static SoundCache::ClipPtr Jingle(int seed);
    [[nodiscard]] static SoundCache::ClipPtr TreasureEscape();
    [[nodiscard]] static SoundCache::ClipPtr FireflyBloom();
    [[nodiscard]] static SoundCache::ClipPtr FogWhoosh();
    [[nodiscard]] static SoundCache::ClipPtr WolfHowl();
    [[nodiscard]] static SoundCache::ClipPtr CraftDone();
    [[nodiscard]] static SoundCache::ClipPtr ShrineBless();
    [[nodiscard]] static SoundCache::ClipPtr WardBlock(int seed);
    [[nodiscard]] static SoundCache::ClipPtr FireOut();
};

}  // namespace game
