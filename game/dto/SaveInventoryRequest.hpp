#pragma once

#include "game/dto/InventorySlotDto.hpp"

#include <vector>

namespace game::dto {

/// Body of the bag save.
struct SaveInventoryRequest {
    std::vector<InventorySlotDto> items;

    template <class V>
    void Fields(V& v) {
        v("items", items);
    }
};

}  // namespace game::dto
