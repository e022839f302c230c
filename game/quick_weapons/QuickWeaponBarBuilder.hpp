#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class UIQuickWeaponBar;

/// Builds the HUD's quick weapon bar at the bottom centre of a canvas: three slot widgets in a row,
/// each a slot picture with the weapon's icon and a selection border. A headless World gets none.
class QuickWeaponBarBuilder {
public:
    static constexpr float SlotSize = 22.0f;
    static constexpr float Spacing = 3.0f;

    static UIQuickWeaponBar* Build(engine::World& world, engine::Object& canvas);
};

}  // namespace game
