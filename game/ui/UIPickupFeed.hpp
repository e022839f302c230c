#pragma once

#include "engine/core/Component.hpp"

#include <utility>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The floating pickup lines above the local player (item id and amount, newest last).
class UIPickupFeed final : public engine::Component {
public:
    void Awake() override;

    /// Adds a line when the World has a feed; nothing otherwise.
    static void Show(engine::World& world, int itemId, int quantity);
    [[nodiscard]] static UIPickupFeed* Instance(const engine::World& world);

    [[nodiscard]] const std::vector<std::pair<int, int>>& Lines() const { return lines; }

private:
    std::vector<std::pair<int, int>> lines;
};

}  // namespace game
