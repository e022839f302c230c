#pragma once

namespace game {

class LobbyPlayer;
struct Match;

/// The two gold formulas of a match.
class RewardManager {
public:
    /// The winners' match gold: one for every entry of the match's players; 0 for none.
    [[nodiscard]] static int GetMatchGoldReward(const Match* match);
    /// Kills, boss kills and every fifth monster kill, one for taking part, and the players
    /// outlived for a placed player.
    [[nodiscard]] static int GetPerformanceGold(const LobbyPlayer* player, int totalPlayers);
};

}  // namespace game
