/*
 * Defines boots: an equippable whose constructor fixes the slot, with default defense and speed.
 */
#pragma once

#include "game/model/EquippableItemSO.hpp"

namespace game {

class BootsItemSO : public EquippableItemSO {
public:
    BootsItemSO() { equipmentType = EquipmentType::Boots; }

    [[nodiscard]] std::string GetDescription() const override;

    int defense = 2;
    int speed = 16;
};

}  // namespace game
