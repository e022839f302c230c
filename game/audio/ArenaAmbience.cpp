#include "game/audio/ArenaAmbience.hpp"

#include "engine/core/World.hpp"

#include "game/audio/GameAudio.hpp"

namespace game {
namespace {

struct BloomState {
    double until = 0.0;
};

}  // namespace

void ArenaAmbience::StartBloom(engine::World& world, float seconds) {
    world.Service<BloomState>().until = world.GetTime().time + seconds;
    GameAudio::Play(world, "firefly_bloom", BloomVolume, 0.0f);
}

double ArenaAmbience::BloomUntil(const engine::World& world) {
    const BloomState* state = world.FindService<BloomState>();
    return state ? state->until : 0.0;
}

}  // namespace game
