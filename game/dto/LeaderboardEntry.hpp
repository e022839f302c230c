/*
 * Carries one ranked player; Fields passes each member by reference, so a visitor can read or fill
 * it.
 */
#pragma once

#include <cstdint>
#include <string>

namespace game::dto {

/// One leaderboard line.
struct LeaderboardEntry {
    std::int32_t rank = 0;
    std::string name;
    std::int32_t wins = 0;
    bool me = false;

    template <class V>
    void Fields(V& v) {
        v("rank", rank);
        v("name", name);
        v("wins", wins);
        v("me", me);
    }
};

}  // namespace game::dto
