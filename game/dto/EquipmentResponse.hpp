#pragma once

#include "game/dto/EquipmentSlotDto.hpp"

#include <optional>
#include <vector>

namespace game::dto {

/// Reply of the equipment load; a missing list stays missing (an invalid answer).
struct EquipmentResponse {
    std::optional<std::vector<EquipmentSlotDto>> items;

    template <class V>
    void Fields(V& v) {
        v("items", items);
    }
};

}  // namespace game::dto
