/*
 * Computes match gold from a player's counters and the number of players, changing neither.
 */
#include "game/match/RewardManager.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"

#include <algorithm>

namespace game {

int RewardManager::GetMatchGoldReward(const Match* match) { return match ? match->PlayerCount() : 0; }

int RewardManager::GetPerformanceGold(const LobbyPlayer* player, int totalPlayers) {
    if (!player) return 0;
    int gold = 2 * player->matchKills.Get() + 2 * player->matchBossKills + player->matchMonsterKills / 5 + 1;
    const int placement = player->matchPlacement.Get();
    // Third of six adds 3; first place and unplaced players add nothing here.
    if (placement >= 2) gold += std::max(0, totalPlayers - placement);
    return gold;
}

}  // namespace game
