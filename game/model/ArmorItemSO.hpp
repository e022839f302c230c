#pragma once

#include "game/model/EquippableItemSO.hpp"

namespace game {

class ArmorItemSO : public EquippableItemSO {
public:
    ArmorItemSO() { equipmentType = EquipmentType::Armor; }

    [[nodiscard]] std::string GetDescription() const override;

    int defense = 5;
    int speed = 0;
    /// Fraction of melee damage sent back to the attacker.
    float thorns = 0.0f;
};

}  // namespace game
