#pragma once

#include <cstdint>

namespace game::dto {

/// Body of the developer gold call.
struct DebugAddGoldRequest {
    std::int32_t userId = 0;
    std::int32_t amount = 0;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
        v("amount", amount);
    }
};

}  // namespace game::dto
