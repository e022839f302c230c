#pragma once

#include "game/model/EquippableItemSO.hpp"

namespace game {

class WeaponItemSO : public EquippableItemSO {
public:
    WeaponItemSO() { equipmentType = EquipmentType::Weapon; }

    [[nodiscard]] std::string GetDescription() const override;
    /// Seconds a projectile flies before it expires; 0 for a speed of 0 or less.
    [[nodiscard]] float GetLifetime() const;
    /// The coloured on-hit line, empty for no effect (and for values outside the enumeration).
    [[nodiscard]] static std::string EffectText(WeaponEffect effect, float power);

    int damage = 10;
    float critChanceBonus = 0.05f;
    float attackCooldown = 0.5f;
    WeaponType weaponType = WeaponType::Melee;
    /// Cannot be worn together with a shield.
    bool twoHanded = false;
    /// Object template name of the projectile of a ranged weapon, empty for none.
    std::string projectilePrefab;
    float projectileSpeed = 14.0f;
    float selfDestructionDistance = 3.0f;
    FirePointType firePointType = FirePointType::Bow;
    WeaponEffect effect = WeaponEffect::None;
    float effectPower = 0.0f;
};

}  // namespace game
