#pragma once

#include "engine/math/Vector.hpp"

namespace engine {
class World;
}

namespace game {

/// The player's input model: which of desktop and touch behaviour the screens follow, and the
/// keyboard axes and keys the game reads.
class GameInput {
public:
    /// True on a mobile platform or while the mouse stands in for touches (forced touch mode).
    [[nodiscard]] static bool TouchMode(engine::World& world);
    /// The "Horizontal" and "Vertical" axes, raw, scaled to length 1 when longer.
    [[nodiscard]] static engine::Vec2 Move(engine::World& world);
    /// True in the frame in which Space or Left Shift went down.
    [[nodiscard]] static bool DodgePressed(engine::World& world);
    /// Switches the forced touch mode and says so in a toast.
    static void ToggleForceTouch(engine::World& world);
};

}  // namespace game
