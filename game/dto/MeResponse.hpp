#pragma once

#include <cstdint>
#include <string>

namespace game::dto {

/// Reply of the stats endpoint as the server reads it.
struct MeResponse {
    std::int32_t userId = 0;
    std::string playerName;
    std::int32_t wonMatches = 0;
    std::int32_t gold = 0;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
        v("playerName", playerName);
        v("wonMatches", wonMatches);
        v("gold", gold);
    }
};

}  // namespace game::dto
