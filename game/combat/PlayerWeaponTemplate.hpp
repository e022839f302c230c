#pragma once

namespace engine {
class Object;
}

namespace game {

/// The weapon of the player template: the blade's pivot in the hand, with the melee hitbox
/// and its trigger, which turn with the swing, and the two spawn points of shots. It sits under
/// the flipped visual, so blade and spawn points are on the side the player faces (the art faces
/// left: the blade rests pointing up and swings forward and down).
class PlayerWeaponTemplate {
public:
    static constexpr const char* HandName = "WeaponHand";
    static constexpr const char* WeaponName = "Weapon";
    static constexpr const char* FirePointName = "FirePoint";
    static constexpr const char* FirePointStaffName = "FirePointStaff";
    /// The layer of the blade's trigger: it touches only hittable bodies, so nothing else that
    /// listens on the player's body (pickups, zones) sees the blade.
    static constexpr const char* WeaponLayer = "Weapon";
    static constexpr float BladeRadius = 0.55f;
    static constexpr float BladeCentre = 0.6f;

    /// Builds the weapon and the spawn points under the player's visual root.
    static void Build(engine::Object& visualRoot);
};

}  // namespace game
