#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include <utility>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The volcano event on the client: the eruption at the arena's centre and the chests it throws.
class VolcanoFx final : public engine::Component {
public:
    /// The running effect, or none.
    [[nodiscard]] static VolcanoFx* Running(const engine::World& world);
    /// Replaces any running effect by a new one at `center` for the local player's match;
    /// nothing headless or without a local player.
    static void Begin(engine::World& world, engine::Vec2 center);
    /// A chest flying from `from` to `to` on the running effect; nothing headless or without one.
    static void ChestFlight(engine::World& world, engine::Vec2 from, engine::Vec2 to);

    [[nodiscard]] engine::Vec2 Center() const { return center; }
    [[nodiscard]] int MatchId() const { return matchId; }
    [[nodiscard]] const std::vector<std::pair<engine::Vec2, engine::Vec2>>& Flights() const { return flights; }

private:
    engine::Vec2 center;
    int matchId = -1;
    std::vector<std::pair<engine::Vec2, engine::Vec2>> flights;
};

}  // namespace game
