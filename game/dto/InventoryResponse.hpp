#pragma once

#include "game/dto/InventorySlotDto.hpp"

#include <optional>
#include <vector>

namespace game::dto {

/// Reply of the bag load; a missing list stays missing (an invalid answer).
struct InventoryResponse {
    std::optional<std::vector<InventorySlotDto>> items;

    template <class V>
    void Fields(V& v) {
        v("items", items);
    }
};

}  // namespace game::dto
