/*
 * Creates the monsters of a match, both the steady trickle and those of events. MonsterSpawnLoop
 * waits for the go, then repeatedly removes the dead, compares the living with a cap that grows
 * over time and adds at most one monster per pass. SpawnSingleMonster looks for free ground
 * itself, whereas SpawnEventMonster takes the position from its caller. Both set a monster up
 * before spawning it on the network and record it in match.monsters, so event monsters use up room
 * under the loop's cap.
 */
#include "game/match/MatchManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr double GoPollSeconds = 0.5;
constexpr int FastTicksUntil = 30;
constexpr double FastTickSeconds = 4.0;
constexpr double SlowTickSeconds = 3.0;
constexpr float SpawnClearance = 1.0f;

// An object without Health counts as living until it is destroyed.
bool IsLivingMonster(const engine::Handle<engine::Object>& entry) {
    const engine::Object* object = entry.Get();
    if (!object || object->IsDestroyed()) return false;
    const Health* health = object->Get<Health>();
    return !health || health->IsAlive();
}

}  // namespace

// Integer division raises the cap by one every seven seconds: 2 at the go, 3 at 7 s, 6 at 30 s,
// until the maximum holds it.
int MatchManager::MonsterCap(int secondsSinceGo, int maximum) { return std::min(maximum, secondsSinceGo / 7 + 2); }

// Stricter than IsLivingMonster: without Health an object is not counted, and a dead elite frees
// its place even before it is pruned.
int MatchManager::CountElites(const Match& match) {
    return static_cast<int>(std::count_if(match.monsters.begin(), match.monsters.end(), [](const auto& entry) {
        const engine::Object* object = entry.Get();
        const Monster* monster = object ? object->Get<Monster>() : nullptr;
        const Health* health = object ? object->Get<Health>() : nullptr;
        return monster && monster->isElite.Get() && health && health->IsAlive();
    }));
}

void MatchManager::PruneMonsters(Match& match) {
    std::erase_if(match.monsters, [](const engine::Handle<engine::Object>& entry) { return !IsLivingMonster(entry); });
}

// The loop belongs to the run that started it: a match reset and started again meanwhile has a
// loop of its own.
engine::Task MatchManager::MonsterSpawnLoop(int matchId, int runNumber) {
    if (!ServerGuard("MatchManager.MonsterSpawnLoop")) co_return;
    while (true) {
        const Match* match = RunningMatch(matchId, runNumber);
        // Also leaves when the run is over; the loop further down then finds no match and ends
        // without spawning.
        if (!match || match->goTime >= 0.0) break;
        co_await engine::Seconds(GoPollSeconds);
    }
    co_await engine::Seconds(FirstSpawnDelay);
    while (Match* match = RunningMatch(matchId, runNumber)) {
        // Pruning must come first, since the list size is compared with the cap as the number of
        // living monsters.
        PruneMonsters(*match);
        const int cap = MonsterCap(match->SecondsSinceGo(ServerClock()), MaxMonstersPerMatch);
        GameManager* games = Games();
        // Event monsters are in the list as well: at 30 s the cap is at most 6, so eight slimes
        // from an event keep this from adding more until enough have died.
        if (games && static_cast<int>(match->monsters.size()) < cap) SpawnSingleMonster(*match, games->RandomMonsterPrefab());
        // Passes come every 4 s during the first 30 s and every 3 s afterwards.
        co_await engine::Seconds(match->SecondsSinceGo(ServerClock()) < FastTicksUntil ? FastTickSeconds : SlowTickSeconds);
    }
}

void MatchManager::SpawnSingleMonster(Match& match, const std::string& templateName) {
    if (!ServerGuard("MatchManager.SpawnSingleMonster")) return;
    GameManager* games = Games();
    const WorldBorder* border = match.border.Get();
    if (!games || !border || templateName.empty()) return;
    // Keeps the ring at least one unit wide when the border has shrunk: with a minimum radius of 3
    // and only 2 left inside the border, the maximum becomes 4.
    const float maxRadius = std::max(border->currentRadius.Get() - MonsterBorderPadding, games->monsterMinRadius + 1.0f);
    engine::Vec3 spot;
    bool isFree = false;
    // Stops at the first free spot. If all tries are blocked, nothing is spawned and the loop has
    // to wait for its next pass.
    for (int attempt = 0; attempt < SpawnTries && !isFree; ++attempt) {
        spot = games->GetRandomPosition(match.centerPosition, games->monsterMinRadius, maxRadius);
        isFree = !games->IsBlocked(spot.XY(), SpawnClearance, games->monsterBlockMask);
    }
    if (!isFree) return;
    engine::Object* object = GetWorld().Instantiate(templateName, spot);
    if (!object) return;
    if (Monster* monster = object->Get<Monster>()) {
        monster->matchId = match.matchId;
        // Drawn only from 40 s on, and elites counted only for a successful draw.
        if (match.goTime >= 0.0 && static_cast<float>(match.SecondsSinceGo(ServerClock())) >= EliteFromSeconds &&
            GetWorld().random.Value01Exclusive() < EliteChance && CountElites(match) < MaxElites)
            monster->MakeElite();
        // Bats fly in at once; every other monster comes up out of the ground.
        if (!object->Get<BatAI>()) monster->StartRising(false, 0.0f);
    }
    // Done after the match id, elite state and rising are set, so the monster enters the network
    // already set up. Objects without an identity stay local to the server.
    if (object->Get<net::NetworkIdentity>()) net::NetworkContext::Of(GetWorld()).Server().Spawn(*object);
    match.monsters.emplace_back(object);
}

// Creates one monster exactly where asked, without testing cap, border or obstacles; that is up to
// the caller. Returns null if the guard refuses, the name is empty or nothing could be
// instantiated.
engine::Object* MatchManager::SpawnEventMonster(Match& match, const std::string& templateName, engine::Vec2 position,
                                                const MonsterAction& action, bool rise) {
    if (!ServerGuard("MatchManager.SpawnEventMonster")) return nullptr;
    if (templateName.empty()) return nullptr;
    engine::Object* object = GetWorld().Instantiate(templateName, {position.x, position.y, 0.0f});
    if (!object) return nullptr;
    if (Monster* monster = object->Get<Monster>()) {
        monster->matchId = match.matchId;
        if (rise && !object->Get<BatAI>()) monster->StartRising(false, 0.0f);
    }
    // Runs after the default rise, so an action can start a different one, and before the network
    // spawn, so its changes are already in place then.
    if (action) action(*object);
    if (object->Get<net::NetworkIdentity>()) net::NetworkContext::Of(GetWorld()).Server().Spawn(*object);
    match.monsters.emplace_back(object);
    return object;
}

}  // namespace game
