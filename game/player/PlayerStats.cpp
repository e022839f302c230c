#include "game/player/PlayerStats.hpp"

#include <algorithm>

namespace game {

void PlayerStats::SetLevel(std::int32_t newLevel) {
    if (!ServerGuard("PlayerStats.SetLevel")) return;
    level = std::max(1, newLevel);
}

}  // namespace game
