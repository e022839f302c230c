#pragma once

#include "game/model/ItemSO.hpp"

#include <string>
#include <string_view>

namespace game {

/// Pixel offset of a worn sprite.
struct PixelOffset {
    int x = 0;
    int y = 0;

    bool operator==(const PixelOffset&) const = default;
};

/// Anything worn in one of the five equipment slots.
class EquippableItemSO : public ItemSO {
public:
    [[nodiscard]] std::string_view ActionName() const { return "Equip"; }

    /// spriteRight when facing right, otherwise spriteLeft.
    [[nodiscard]] const std::string& GetSprite(FacingDirection facing) const;
    /// The attack sprite of the side (none for up and down), or GetSprite when that is missing.
    [[nodiscard]] const std::string& GetAttackSprite(FacingDirection facing) const;

    [[nodiscard]] PixelOffset OffsetLeftPx() const { return offsetLeftPx; }
    [[nodiscard]] PixelOffset OffsetRightPx() const { return offsetRightPx; }

    std::string actionSFX;
    EquipmentType equipmentType = EquipmentType::Weapon;
    std::string spriteLeft;
    std::string spriteRight;
    std::string spriteLeftAttack;
    std::string spriteRightAttack;
    PixelOffset offsetLeftPx;
    PixelOffset offsetRightPx;
};

}  // namespace game
