#pragma once

#include "engine/core/Component.hpp"

#include <vector>

namespace engine {
class World;
}

namespace game {

/// Marks a player character. The lobby spawn keeps candidates away from every active one.
class Player final : public engine::Component {
public:
    /// The active players of the World, in creation order.
    [[nodiscard]] static std::vector<Player*> ActivePlayers(const engine::World& world);
};

}  // namespace game
