/*
 * Defines the shield kind of equippable item; its constructor sets the equipment type to Shield.
 */
#pragma once

#include "game/model/EquippableItemSO.hpp"

namespace game {

class ShieldItemSO : public EquippableItemSO {
public:
    ShieldItemSO() { equipmentType = EquipmentType::Shield; }

    [[nodiscard]] std::string GetDescription() const override;

    int defense = 5;
};

}  // namespace game
