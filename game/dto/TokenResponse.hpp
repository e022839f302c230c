#pragma once

#include <cstdint>
#include <string>

namespace game::dto {

/// Reply of the login; the stats reply reads into it too.
struct TokenResponse {
    std::int32_t userId = 0;
    std::string token;
    std::string playerName;
    std::int32_t level = 0;
    std::int32_t wonMatches = 0;
    std::int32_t gold = 0;
    std::string sessionId;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
        v("token", token);
        v("playerName", playerName);
        v("level", level);
        v("wonMatches", wonMatches);
        v("gold", gold);
        v("sessionId", sessionId);
    }
};

}  // namespace game::dto
