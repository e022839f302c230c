#pragma once

#include <cstdint>

namespace game::dto {

/// Body of a gold change; a positive amount needs the server key.
struct ChangeGoldRequest {
    std::int32_t userId = 0;
    std::int32_t amount = 0;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
        v("amount", amount);
    }
};

}  // namespace game::dto
