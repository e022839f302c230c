#pragma once

#include "game/scenes/GameOptions.hpp"

namespace engine {
class World;
}

namespace game {

/// Registers what the game needs before its first scene: settings, wire types, templates and
/// scenes. Call once per World, before World::Start.
void Bootstrap(engine::World& world, const GameOptions& options);

}  // namespace game
