#pragma once

#include "game/dto/LeaderboardEntry.hpp"

#include <optional>
#include <vector>

namespace game::dto {

/// Reply of the leaderboard: the top lines and the caller's own line, each possibly absent.
struct LeaderboardResponse {
    std::optional<std::vector<LeaderboardEntry>> top;
    std::optional<LeaderboardEntry> me;

    template <class V>
    void Fields(V& v) {
        v("top", top);
        v("me", me);
    }
};

}  // namespace game::dto
