/*
 * Carries one bag slot as three integers, which Fields hands to a visitor under their keys.
 */
#pragma once

#include <cstdint>

namespace game::dto {

/// One non-empty bag slot.
struct InventorySlotDto {
    std::int32_t slotIndex = 0;
    std::int32_t itemId = 0;
    std::int32_t amount = 0;

    template <class V>
    void Fields(V& v) {
        v("slotIndex", slotIndex);
        v("itemId", itemId);
        v("amount", amount);
    }
};

}  // namespace game::dto
