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
    /// The left mouse button is held and the pointer is not over an interface element (held also
    /// counts without an event system).
    [[nodiscard]] static bool AttackHeld(engine::World& world);
    /// The "Mouse ScrollWheel" axis outside touch mode, 0 in touch mode; positive is wheel up.
    [[nodiscard]] static float WeaponScroll(engine::World& world);
    /// The world point aimed at: the pointer's world position (origin + fallback without a main
    /// camera); in touch mode origin + the fallback normalised × 3, (1, 0) standing in for a
    /// fallback shorter than 0.01.
    [[nodiscard]] static engine::Vec2 AimPoint(engine::World& world, engine::Vec2 origin, engine::Vec2 fallbackDir);
};

}  // namespace game
