#pragma once

#include <cstdint>

namespace game::dto {

/// Body of a cosmetic unlock.
struct UnlockRequestDto {
    std::int32_t itemId = 0;

    template <class V>
    void Fields(V& v) {
        v("itemId", itemId);
    }
};

}  // namespace game::dto
