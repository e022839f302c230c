#pragma once

#include <cstdint>

namespace game::dto {

/// One worn item; equipmentType is Weapon 0, Shield 1, Armor 2, Boots 3, Helmet 4.
struct EquipmentSlotDto {
    std::int32_t equipmentType = 0;
    std::int32_t itemId = 0;

    template <class V>
    void Fields(V& v) {
        v("equipmentType", equipmentType);
        v("itemId", itemId);
    }
};

}  // namespace game::dto
