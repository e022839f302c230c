#pragma once

#include "game/dto/EquipmentSlotDto.hpp"

#include <vector>

namespace game::dto {

/// Body of the equipment save.
struct SaveEquipmentRequest {
    std::vector<EquipmentSlotDto> items;

    template <class V>
    void Fields(V& v) {
        v("items", items);
    }
};

}  // namespace game::dto
