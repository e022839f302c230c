#pragma once

#include <cstdint>
#include <vector>

namespace game::dto {

/// Reply of the cosmetics calls: owned item ids and the gold after the call.
struct CosmeticsResponse {
    std::vector<std::int32_t> unlocked;
    std::int32_t gold = 0;
    bool alreadyOwned = false;

    template <class V>
    void Fields(V& v) {
        v("unlocked", unlocked);
        v("gold", gold);
        v("alreadyOwned", alreadyOwned);
    }
};

}  // namespace game::dto
