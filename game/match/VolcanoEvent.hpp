#pragma once

#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include <vector>

namespace game {

class MatchManager;
struct Match;

/// The server's volcano in an arena's centre: a lava pool that grows, burns the players in it
/// every half second and cools away, and golden chests thrown out to land as beacon chests.
/// Clients draw the same timeline from the volcano start. The routine runs on the match manager.
class VolcanoEvent {
public:
    static constexpr float StartAfterGo = 10.0f;
    static constexpr float LavaRadius = 8.0f;
    static constexpr float EruptAt = 5.0f;
    static constexpr float GrowSeconds = 3.0f;
    static constexpr float CoolAt = 36.0f;
    static constexpr float EndAt = 40.0f;
    static constexpr float ChestsAt = 8.0f;
    static constexpr float ChestGap = 0.6f;
    static constexpr float ChestFlightSeconds = 1.4f;
    static constexpr float TickSeconds = 0.5f;
    static constexpr int TickDamage = 5;
    static constexpr float FirstTickAt = 5.5f;
    static constexpr float DangerFrom = 1.5f;
    static constexpr float DangerMargin = 0.8f;
    static constexpr float ChestRingMin = 11.5f;
    static constexpr float ChestRingMax = 15.0f;
    static constexpr float ChestClearance = 1.4f;
    static constexpr int ChestCandidates = 8;
    static constexpr const char* EruptText = "The center is erupting! RUN!";
    static constexpr const char* ChestsText = "Golden treasure lands outside! Grab it!";
    static constexpr const char* LavaCause = "burned by lava";

    /// Server: the volcano of that run of the match; unless forced it starts 10 s after the go.
    [[nodiscard]] static engine::Task Run(MatchManager& host, int matchId, int runNumber, bool forced);

    /// The lava radius at t seconds since the volcano start.
    [[nodiscard]] static float RadiusAt(float t);
    /// The radius the bots keep away from; 0 without a match or an active volcano.
    [[nodiscard]] static float DangerRadius(const Match* match, double serverClock);
    /// 1 to 3 landing spots by living players, each as far from the others as 8 candidates allow.
    [[nodiscard]] static std::vector<engine::Vec2> PickChestSpots(MatchManager& host, Match& match);
    /// Chests thrown for that many living players.
    [[nodiscard]] static int ChestCount(int livingPlayers);

private:
    static void BurnPlayers(MatchManager& host, int matchId, int runNumber, engine::Vec2 centre, float radius);
};

}  // namespace game
