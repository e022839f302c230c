/*
 * Drives the server side of a match's volcano on one timeline, counted in seconds from
 * match->volcanoStart. Run waits for the go, stamps that start, then each frame derives from the
 * same t when to throw and spawn chests and when to burn players. RadiusAt and DangerRadius keep
 * no state, so volcanoStart is what ties them to the running routine; a negative value means no
 * volcano. Match pointers are looked up again after each wait, because the run can end or be
 * replaced in between.
 */
#include "game/match/VolcanoEvent.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"

#include <algorithm>
#include <limits>

namespace game {
namespace {

// Score of a candidate while no spot is picked yet. All candidates for the first chest tie at 99,
// and the strict comparison in PickChestSpots keeps the first of them.
constexpr float NoSpotPicked = 99.0f;

void SendToPlayers(const Match& match, const auto& send) {
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        if (player && player->ConnectionToClient()) send(*player);
    }
}

float Separation(engine::Vec2 candidate, const std::vector<engine::Vec2>& picked) {
    float nearest = NoSpotPicked;
    for (engine::Vec2 spot : picked) nearest = std::min(nearest, engine::Vec2::Distance(candidate, spot));
    return nearest;
}

}  // namespace

float VolcanoEvent::RadiusAt(float t) {
    if (t < EruptAt || t >= EndAt) return 0.0f;
    if (t < EruptAt + GrowSeconds) return (t - EruptAt) * LavaRadius / GrowSeconds;
    if (t < CoolAt) return LavaRadius;
    // The factor 0.25 is 1 / (EndAt - CoolAt) and has to change with those two. At t = 38 the
    // radius is 2 * 8 * 0.25 = 4.
    return (EndAt - t) * LavaRadius * 0.25f;
}

float VolcanoEvent::DangerRadius(const Match* match, double serverClock) {
    if (!match || match->volcanoStart < 0.0) return 0.0f;
    const auto t = static_cast<float>(serverClock - match->volcanoStart);
    if (t < DangerFrom || t >= EndAt) return 0.0f;
    // The full 8.8 applies from 1.5 s, long before there is lava, so there is time to clear the
    // ground. It shrinks only with the cooling pool, to 4.8 at 38 s.
    if (t < CoolAt) return LavaRadius + DangerMargin;
    return RadiusAt(t) + DangerMargin;
}

// Half the living players, rounded up: 3 give 2 and 5 give 3. The clamp turns the 0 that no living
// players yield into 1.
int VolcanoEvent::ChestCount(int livingPlayers) { return std::clamp((livingPlayers + 1) / 2, 1, 3); }

std::vector<engine::Vec2> VolcanoEvent::PickChestSpots(MatchManager& host, Match& match) {
    std::vector<engine::Vec2> picked;
    GameManager* games = host.Games();
    if (!games) return picked;
    const int count = ChestCount(match.GetAlivePlayerCount());
    for (int chest = 0; chest < count; ++chest) {
        engine::Vec2 best;
        float bestScore = -std::numeric_limits<float>::infinity();
        for (int candidate = 0; candidate < ChestCandidates; ++candidate) {
            const engine::Vec2 spot = games->FindEventSpot(match, ChestRingMin, ChestRingMax, ChestClearance).XY();
            const float score = Separation(spot, picked);
            if (score > bestScore) {
                bestScore = score;
                best = spot;
            }
        }
        picked.push_back(best);
    }
    return picked;
}

engine::Task VolcanoEvent::Run(MatchManager& host, int matchId, int runNumber, bool forced) {
    if (!host.ServerGuard("VolcanoEvent.Run")) co_return;
    if (Match* match = host.MatchRecord(matchId)) match->volcanoStart = -1.0;
    while (true) {
        const Match* match = host.RunningMatch(matchId, runNumber);
        // A run stopped before its go ends here: a later run's go must not wake this volcano.
        if (!match) co_return;
        if (match->goTime >= 0.0) break;
        co_await engine::NextFrame();
    }
    if (!forced) {
        co_await engine::Seconds(StartAfterGo);
        const Match* match = host.MatchRecord(matchId);
        // Another volcano, such as a forced one, may have started during the wait; going on would
        // restart its clock.
        if (match && match->volcanoStart >= 0.0) co_return;
    }
    Match* match = host.RunningMatch(matchId, runNumber);
    if (!match) co_return;

    match->volcanoStart = host.ServerClock();
    const engine::Vec2 centre = match->centerPosition.XY();
    SendToPlayers(*match, [centre](LobbyPlayer& player) { player.TargetVolcano(nullptr, centre); });
    host.AnnounceToMatch(matchId, EruptText);
    std::vector<engine::Vec2> spots;
    bool isPicked = false;
    int thrown = 0;
    int landed = 0;
    float nextTick = FirstTickAt;
    while ((match = host.RunningMatch(matchId, runNumber)) != nullptr) {
        const auto t = static_cast<float>(host.ServerClock() - match->volcanoStart);
        if (t >= EndAt) break;
        // The flag, not an empty list, marks the pick as done, so a pick that found no spots is
        // not repeated and announced again each frame.
        if (t >= ChestsAt && !isPicked) {
            spots = PickChestSpots(host, *match);
            isPicked = true;
            host.AnnounceToMatch(matchId, ChestsText);
        }
        const int spotCount = static_cast<int>(spots.size());
        // Throws are due at 8.0, 8.6 and 9.2 s. A loop rather than a single test lets a long frame
        // catch up.
        while (thrown < spotCount && static_cast<float>(thrown) * ChestGap + ChestsAt <= t) {
            const engine::Vec2 target = spots[static_cast<std::size_t>(thrown)];
            SendToPlayers(*match, [centre, target](LobbyPlayer& player) { player.TargetVolcanoChest(nullptr, centre, target); });
            ++thrown;
        }
        // Each chest lands 1.4 s after its throw, the first at 9.4 s; landed < thrown keeps the
        // spawn behind the throw message.
        while (landed < thrown && static_cast<float>(landed) * ChestGap + ChestsAt + ChestFlightSeconds <= t) {
            const engine::Vec2 spot = spots[static_cast<std::size_t>(landed)];
            if (GameManager* games = host.Games()) games->SpawnBonusChest(matchId, {spot.x, spot.y, 0.0f}, true);
            ++landed;
        }
        if (t >= nextTick) {
            // Stepping from the planned time instead of t keeps the half-second pace. Ticks missed
            // in a long frame follow one per frame.
            nextTick += TickSeconds;
            BurnPlayers(host, matchId, runNumber, centre, RadiusAt(t));
        }
        co_await engine::NextFrame();
    }
    match = host.MatchRecord(matchId);
    // If a later run has already started on this record, the start may belong to its volcano and
    // must stay.
    if (match && (match->runNumber == runNumber || !match->hasStarted)) match->volcanoStart = -1.0;
}

void VolcanoEvent::BurnPlayers(MatchManager& host, int matchId, int runNumber, engine::Vec2 centre, float radius) {
    const Match* match = host.RunningMatch(matchId, runNumber);
    if (!match) return;
    // Iterates over a copy, so the loop stays valid if damage changes the match's player list.
    const std::vector<engine::Handle<LobbyPlayer>> players = match->players;
    for (const engine::Handle<LobbyPlayer>& entry : players) {
        // Asked again before each player, since the damage just dealt may have ended the run.
        if (!host.RunningMatch(matchId, runNumber)) return;
        LobbyPlayer* player = entry.Get();
        if (!player || player->currentMatchId.Get() != matchId) continue;
        Health* health = player->Health();
        const float distance = engine::Vec2::Distance(player->GetObject().Position().XY(), centre);
        if (health && health->IsAlive() && distance < radius)
            health->TakeEnvironmentDamage(TickDamage, TickDamage, centre, LavaCause, 0.0f);
    }
}

}  // namespace game
