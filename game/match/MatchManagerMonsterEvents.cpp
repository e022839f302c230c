/*
 * Runs the monster events of a match on the server. An event checks ServerGuard and the prefabs it
 * needs, picks a place, lets SpawnEventMonster create the monsters and tells the match through
 * Announce. The small helpers at the top are passed along as actions that adjust a monster while
 * it is being created. The blood moon is the one event that lasts: StartBloodMoon stores its end
 * time on the match and starts a coroutine, which finds the match again by id and run number
 * before each wave.
 */
#include "game/match/MatchManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/player/Player.hpp"

#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr float BatSwarmDistance = 7.0f;
constexpr float BatSpread = 1.5f;
constexpr float SlimeRainClearance = 1.5f;
constexpr int SlimeRainGroups = 2;
constexpr int SmallSlimesPerGroup = 3;
constexpr float SmallSlimeSpread = 1.6f;
constexpr float SmallSlimeDelay = 0.25f;
constexpr float EliteHuntClearance = 1.8f;
constexpr float MonsterCampClearance = 2.2f;
// In radians, about 17 degrees to either side.
constexpr float CampJitter = 0.3f;
constexpr float CampMinDistance = 1.6f;
constexpr float CampMaxDistance = 2.2f;
constexpr float CampSkeletonChance = 0.5f;
constexpr float TreasureSlimeClearance = 1.2f;
constexpr float CenterCyclopsDrop = 3.2f;
constexpr float WaveMinDistance = 3.0f;
constexpr float WaveMaxDistance = 4.5f;
constexpr float WaveClearance = 0.6f;

engine::Vec2 RandomDirection(engine::Random& random) { return random.InsideUnitCircle().Normalized(); }

// Like the helpers below it, this does nothing on an object without the component it needs, so a
// prefab of another kind passes through unchanged.
void MakeElite(engine::Object& object) {
    if (Monster* monster = object.Get<Monster>()) monster->MakeElite();
}

// For an event monster spawned with rise set, this is the second StartRising call:
// SpawnEventMonster makes the plain one before it runs the action.
void DropFromSky(engine::Object& object, float delay) {
    if (Monster* monster = object.Get<Monster>()) monster->StartRising(true, delay);
}

void MakeSmall(engine::Object& object) {
    if (SlimeAI* slime = object.Get<SlimeAI>()) slime->MakeSmall();
}

void MakeTreasure(engine::Object& object) {
    if (SlimeAI* slime = object.Get<SlimeAI>()) slime->MakeTreasure();
}

// A null player, as an expired handle gives, and a player without Health both count as not alive.
bool IsAlive(const LobbyPlayer* player) {
    const Health* health = player ? player->Health() : nullptr;
    return health && health->IsAlive();
}

}  // namespace

// ---- Monster events ----

void MatchManager::SpawnBatSwarm(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnBatSwarm") || !games || games->batPrefab.empty()) return;
    std::vector<LobbyPlayer*> living;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        if (IsAlive(entry.Get())) living.push_back(entry.Get());
    }
    if (living.empty()) return;
    engine::Random& random = GetWorld().random;
    // The upper bound is excluded, so the index stays inside the list; this needs at least one
    // entry, which the empty check above ensures.
    const LobbyPlayer* chosen = living[static_cast<std::size_t>(random.RangeExclusive(0, static_cast<int>(living.size())))];
    engine::Vec2 centre = chosen->GetObject().Position().XY() + RandomDirection(random) * BatSwarmDistance;
    // A swarm centre beyond the border moves halfway to the match centre: one that lies 20 units
    // out ends up 10 units out.
    if (const WorldBorder* border = match.border.Get(); border && border->IsOutside(centre))
        centre = centre + (match.centerPosition.XY() - centre) * 0.5f;
    // The bats scatter up to BatSpread around the shared centre. Passing true for rise has no
    // effect on an object with BatAI, which SpawnEventMonster exempts.
    for (int bat = 0; bat < BatSwarmSize; ++bat)
        SpawnEventMonster(match, games->batPrefab, centre + random.InsideUnitCircle() * BatSpread, {}, true);
    Announce(match, "A swarm of bats is coming!");
}

void MatchManager::SpawnSlimeRain(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnSlimeRain") || !games || games->slimePrefab.empty()) return;
    engine::Random& random = GetWorld().random;
    // This is not a position: x and y go to FindEventSpot as two separate numbers.
    const engine::Vec2 ring = OuterRing(match);
    std::string word;
    for (int group = 0; group < SlimeRainGroups; ++group) {
        const engine::Vec2 spot = games->FindEventSpot(match, ring.x, ring.y, SlimeRainClearance).XY();
        // Only the first group sets the word, so the announcement names a single direction
        // although the second group gets a spot of its own.
        if (group == 0) word = Direction(match, spot);
        SpawnEventMonster(match, games->slimePrefab, spot, [](engine::Object& slime) { DropFromSky(slime, 0.0f); }, true);
        // Counting from 1 staggers the small slimes behind the big one, which has delay 0: they
        // get 0.25, 0.5 and 0.75. With two groups of one big and three small slimes, up to eight
        // slimes come down.
        for (int small = 1; small <= SmallSlimesPerGroup; ++small) {
            const float delay = static_cast<float>(small) * SmallSlimeDelay;
            SpawnEventMonster(match, games->slimePrefab, spot + random.InsideUnitCircle() * SmallSlimeSpread,
                              [delay](engine::Object& slime) {
                                  MakeSmall(slime);
                                  DropFromSky(slime, delay);
                              },
                              true);
        }
    }
    Announce(match, "It's raining slimes in the " + word + "!");
}

void MatchManager::SpawnEliteHunt(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnEliteHunt") || !games) return;
    // Unset prefabs are dropped before the draw, so the hunt does not fail on an empty name and
    // the rest share the chance equally. With ninjaPrefab unset, skeleton and slime get one half
    // each.
    std::vector<std::string> candidates;
    for (const std::string* name : {&games->skeletonPrefab, &games->ninjaPrefab, &games->slimePrefab}) {
        if (!name->empty()) candidates.push_back(*name);
    }
    if (candidates.empty()) return;
    const engine::Vec2 ring = OuterRing(match);
    const engine::Vec2 spot = games->FindEventSpot(match, ring.x, ring.y, EliteHuntClearance).XY();
    const int pick = GetWorld().random.RangeExclusive(0, static_cast<int>(candidates.size()));
    SpawnEventMonster(match, candidates[static_cast<std::size_t>(pick)], spot, MakeElite, true);
    Announce(match, "An elite monster prowls the " + Direction(match, spot) + "!");
}

// Places a bonus chest and surrounds it with three or four guards. The chest comes first and does
// not depend on the guards, so it is there even if no guard can be created.
void MatchManager::SpawnMonsterCamp(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnMonsterCamp") || !games) return;
    engine::Random& random = GetWorld().random;
    const engine::Vec2 ring = OuterRing(match);
    const engine::Vec2 spot = games->FindEventSpot(match, ring.x, ring.y, MonsterCampClearance).XY();
    games->SpawnBonusChest(match.matchId, {spot.x, spot.y, 0.0f}, false);
    const int count = random.RangeInclusive(3, 4);
    for (int guard = 0; guard < count; ++guard) {
        // Guards are spread evenly around the circle and then nudged. With four guards the base
        // angles are 0, 90, 180 and 270 degrees; the jitter is too small to let neighbours swap
        // places or meet.
        const float angle = static_cast<float>(guard) / static_cast<float>(count) * 2.0f * std::numbers::pi_v<float> +
                            random.Range(-CampJitter, CampJitter);
        const float distance = random.Range(CampMinDistance, CampMaxDistance);
        // Skeletons make up at least half of the draws on average, since a cyclops or bat from the
        // random pick is also turned into a skeleton below.
        std::string name = random.Value01Exclusive() < CampSkeletonChance ? games->skeletonPrefab : games->RandomMonsterPrefab();
        // An empty name matches an unset cyclops or bat prefab as well, and then becomes a
        // skeleton too.
        if (name == games->cyclopsPrefab || name == games->batPrefab) name = games->skeletonPrefab;
        // If the name is still empty, this guard's place stays open; the others keep their angles
        // because count does not change.
        if (!name.empty())
            SpawnEventMonster(match, name, spot + engine::Vec2{std::cos(angle), std::sin(angle)} * distance, {}, true);
    }
    Announce(match, "Monsters guard a treasure in the " + Direction(match, spot) + "!");
}

void MatchManager::SpawnTreasureSlime(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnTreasureSlime") || !games || games->slimePrefab.empty()) return;
    const engine::Vec2 ring = OuterRing(match);
    const engine::Vec2 spot = games->FindEventSpot(match, ring.x, ring.y, TreasureSlimeClearance).XY();
    SpawnEventMonster(match, games->slimePrefab, spot, MakeTreasure, true);
    Announce(match, "A treasure slime appeared in the " + Direction(match, spot) + "! Catch it!");
}

void MatchManager::SpawnCenterCyclops(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnCenterCyclops") || !games || games->cyclopsPrefab.empty()) return;
    // The cyclops appears 3.2 units from the centre in the negative y direction, not on the centre
    // itself. The spot is fixed, with no search for free ground.
    const engine::Vec2 spot = match.centerPosition.XY() - engine::Vec2{0.0f, CenterCyclopsDrop};
    SpawnEventMonster(match, games->cyclopsPrefab, spot, {}, true);
    Announce(match, "A cyclops awakens in the center!");
}

// ---- Blood moon ----

void MatchManager::StartBloodMoon(Match& match) {
    if (!ServerGuard("MatchManager.StartBloodMoon")) return;
    // The end time is stored before the coroutine starts, so the blood moon is already in force
    // when the first wave spawns.
    match.bloodMoonUntil = ServerClock() + static_cast<double>(BloodMoonSeconds);
    SendMatchEvent(match, MatchEventFx::BloodMoon, BloodMoonSeconds);
    Announce(match, "A blood moon rises! Monsters rage and drop double loot!");
    // Ids are handed over instead of the match reference, because the match may end or restart
    // while the coroutine sleeps.
    StartCoroutine(BloodMoonWaves(match.matchId, match.runNumber));
}

// Spawns two monsters per eligible player at once and one more per player after the pause, so four
// players face at most eight and then four. The match is looked up afresh after the wait; if that
// run is over, the second wave is dropped.
engine::Task MatchManager::BloodMoonWaves(int matchId, int runNumber) {
    if (Match* match = RunningMatch(matchId, runNumber)) SpawnBloodMoonWave(*match, 2);
    co_await engine::Seconds(BloodMoonSecondWave);
    if (Match* match = RunningMatch(matchId, runNumber)) SpawnBloodMoonWave(*match, 1);
}

void MatchManager::SpawnBloodMoonWave(Match& match, int perPlayer) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnBloodMoonWave") || !games || perPlayer <= 0) return;
    engine::Random& random = GetWorld().random;
    // Unset prefabs stay in this list, unlike in the elite hunt. Drawing one skips that monster,
    // so with one of three unset about a third of the wave is missing.
    const std::array<std::string, 3> templates{games->skeletonPrefab, games->ninjaPrefab, games->slimePrefab};
    const WorldBorder* border = match.border.Get();
    // The loop walks a copy, so a change to match.players during spawning cannot invalidate it.
    const std::vector<engine::Handle<LobbyPlayer>> players = match.players;
    for (const engine::Handle<LobbyPlayer>& entry : players) {
        const LobbyPlayer* player = entry.Get();
        if (!IsAlive(player)) continue;
        // A sheltered player draws no monsters in this wave; shelter is tested per wave, so the
        // next one may still reach them.
        if (ArenaCamp::IsSheltered(GetWorld(), player->GetObject().Position().XY(), match.matchId)) continue;
        for (int monster = 0; monster < perPlayer; ++monster) {
            const std::string& name = templates[static_cast<std::size_t>(random.RangeExclusive(0, 3))];
            if (name.empty()) continue;
            // Each try picks a new point 3 to 4.5 units from the player. The continue below moves
            // on to the next try and the break ends the search after one spawn; if every try
            // fails, this monster is left out.
            for (int attempt = 0; attempt < BloodMoonTries; ++attempt) {
                const engine::Vec2 spot = player->GetObject().Position().XY() +
                                          RandomDirection(random) * random.Range(WaveMinDistance, WaveMaxDistance);
                if ((border && border->IsOutside(spot)) || games->IsBlocked(spot, WaveClearance, games->monsterBlockMask))
                    continue;
                // MakeSmall changes only objects with SlimeAI, so skeletons and ninjas from the
                // same list keep their size.
                SpawnEventMonster(match, name, spot, MakeSmall, true);
                break;
            }
        }
    }
}

// Matches already under a blood moon are filtered out, so their end time is not pushed back and no
// extra waves start. The result is whatever count ForEveryLiveMatch returns.
int MatchManager::StartBloodMoonForTest() {
    const double now = ServerClock();
    return ForEveryLiveMatch([now](const Match& match) { return !match.BloodMoon(now); },
                             [this](Match& match) { StartBloodMoon(match); });
}

}  // namespace game
