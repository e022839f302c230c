#pragma once

namespace engine {
class World;
}

namespace game {

/// The player's input model: which of desktop and touch behaviour the screens follow.
class GameInput {
public:
    /// True on a mobile platform or while the mouse stands in for touches (forced touch mode).
    [[nodiscard]] static bool TouchMode(engine::World& world);
};

}  // namespace game
