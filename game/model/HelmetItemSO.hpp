#pragma once

#include "game/model/EquippableItemSO.hpp"

namespace game {

class HelmetItemSO : public EquippableItemSO {
public:
    HelmetItemSO() { equipmentType = EquipmentType::Helmet; }

    /// The tech bonus is left out here; the panel text shows it.
    [[nodiscard]] std::string GetDescription() const override;

    int defense = 3;
    /// Added to the base tech damage.
    int techBonus = 0;
};

}  // namespace game
