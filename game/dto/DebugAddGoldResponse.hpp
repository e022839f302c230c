#pragma once

#include <cstdint>

namespace game::dto {

/// Reply of the developer gold call: the new balance.
struct DebugAddGoldResponse {
    std::int32_t gold = 0;

    template <class V>
    void Fields(V& v) {
        v("gold", gold);
    }
};

}  // namespace game::dto
