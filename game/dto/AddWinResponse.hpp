#pragma once

#include <cstdint>

namespace game::dto {

/// Reply of the win call.
struct AddWinResponse {
    std::int32_t wonMatches = 0;
    std::int32_t gold = 0;

    template <class V>
    void Fields(V& v) {
        v("wonMatches", wonMatches);
        v("gold", gold);
    }
};

}  // namespace game::dto
