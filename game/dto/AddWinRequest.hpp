#pragma once

#include <cstdint>

namespace game::dto {

/// Body of the win call: the gold the win pays.
struct AddWinRequest {
    std::int32_t gold = 0;

    template <class V>
    void Fields(V& v) {
        v("gold", gold);
    }
};

}  // namespace game::dto
