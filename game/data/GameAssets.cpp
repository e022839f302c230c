/*
 * Finds the asset store among the World's services or registers a new one, so later calls share
 * the same store.
 */
#include "game/data/GameAssets.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"

#include <memory>

namespace game {

engine::Assets& GameAssets::Of(engine::World& world) {
    if (auto* assets = world.FindService<engine::Assets>()) return *assets;
    return world.SetService(std::make_unique<engine::Assets>(engine::Assets::DefaultRoot()));
}

}  // namespace game
