#pragma once

#include "game/audio/SoundSynth.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// Our own short sound for a name that no other bank synthesises.
struct SoundRecipe {
    std::string_view name;
    float seconds = 0.0f;
    float gain = 0.7f;
    std::vector<SynthVoice> voices;
};

/// The interface, combat, pickup and match sounds that no asset ships with: each is synthesised
/// when the client starts and registered under its name, so that no sound the game plays is missing.
class BuiltinSounds {
public:
    /// Every recipe, one per name.
    [[nodiscard]] static const std::vector<SoundRecipe>& Recipes();
    /// Synthesises every recipe and registers it with the World's sound cache.
    static void Register(engine::World& world);
};

}  // namespace game
