#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include <cstddef>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The HUD layer that points at where the local player's hits come from. Keeps at most four
/// marked sources; a fifth replaces the oldest.
class UICombatIndicators final : public engine::Component {
public:
    static constexpr std::size_t MaxMarkers = 4;

    /// Marks the source when the layer exists in the scene.
    static void ShowHit(engine::World& world, engine::Vec2 hitFrom);

    [[nodiscard]] const std::vector<engine::Vec2>& Markers() const { return markers; }

private:
    void Mark(engine::Vec2 hitFrom);

    std::vector<engine::Vec2> markers;
    std::size_t oldest = 0;
};

}  // namespace game
