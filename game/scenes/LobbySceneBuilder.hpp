#pragma once

#include "game/scenes/GameOptions.hpp"

namespace engine {
class World;
}

namespace game {

/// Builds the tavern lobby: the network manager with its authenticator, the start position, the
/// lobby spawn, the walls and the tavern area with its fireplace.
class LobbySceneBuilder {
public:
    static constexpr const char* SceneName = "LobbyScene";

    static void Build(engine::World& world, const GameOptions& options);
};

}  // namespace game
