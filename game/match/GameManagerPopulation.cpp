/*
 * Fills an arena with chests, trees, monsters, wild pets and camps on the server, and answers
 * whether and where something may stand there. The filling methods draw positions in a ring around
 * the match centre, test the ground and the colliders, spawn what passes and record it in the
 * match's own lists, from which the match reset later destroys it. Chests, trees and monsters have
 * a limited number of tries and may end up fewer than drawn, while pets and event spots go through
 * stages of looser tests. Camps take their candidates from the event spot search and also keep
 * apart from one another.
 */
#include "game/match/GameManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/drop_loot/NetworkChest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/pets/PetCompanion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {
namespace {

// The tries form one pool for a whole batch: 5 objects share 100 tries, so an object that is hard
// to place can use those an easier one left over.
constexpr int TriesPerObject = 20;
constexpr float BlockRadius = 1.0f;
/// The outer share of the chest ring gets two chests in three.
constexpr float OuterChestChance = 0.67f;
// Puts the border between the inner and outer chest rings at 5 + (19 - 5) * 0.45 = 11.3 from the
// centre.
constexpr float ChestRingSplit = 0.45f;
constexpr int CampCandidates = 12;
constexpr float CampMinRadius = 12.5f;
// Compared with the distance to the nearest camp of either kind, measured in the plane without z.
constexpr float CampSeparation = 8.0f;
constexpr float ShelterClearance = 2.4f;
constexpr float ShrineClearance = 1.2f;
constexpr int SpotTriesPerStage = 40;
constexpr float LooseClearance = 0.6f;
// Floor under the drawn pet count, which holds even if minPetCount is set lower.
constexpr int MinPets = 2;
constexpr int PetStages = 4;

// A match with no border bound has no outside, so every position passes this test.
bool IsOutsideZone(const Match& match, engine::Vec3 pos) {
    const WorldBorder* border = match.border.Get();
    return border && border->IsOutside(pos.XY());
}

}  // namespace

// Drawing the squared distance evenly and taking its root keeps the density equal over the ring;
// an even draw of the distance itself would crowd the inner edge. For radii 6 and 18 the draw runs
// from 36 to 324, and its middle, 180, gives a distance of about 13.4.
engine::Vec3 GameManager::GetRandomPosition(engine::Vec3 centerPosition, float minRadius, float maxRadius) {
    engine::Random& random = GetWorld().random;
    const engine::Vec2 point = random.InsideUnitCircle();
    const float length = point.Length();
    // A draw almost at the origin has no usable direction and would divide by nearly zero; the
    // zero direction then yields the centre itself.
    const engine::Vec2 direction = length > 1e-5f ? point / length : engine::Vec2{};
    const float distance = std::sqrt(random.Range(minRadius * minRadius, maxRadius * maxRadius));
    return {centerPosition.x + direction.x * distance, centerPosition.y + direction.y * distance, centerPosition.z};
}

bool GameManager::ZoneAllows(const Match& match, engine::Vec2 pos, std::initializer_list<Zone> allowed) const {
    // This range check has to come before the index below, because a match id is used directly as
    // the position in matchAreas.
    if (match.matchId < 0 || match.matchId >= ArenaCount()) return true;
    const engine::Object* arena = matchAreas[static_cast<std::size_t>(match.matchId)].Get();
    const ArenaZoneMap* map = arena ? arena->GetInChildren<ArenaZoneMap>(true) : nullptr;
    return !map || map->Allows(pos, allowed);
}

bool GameManager::IsBlocked(engine::Vec2 pos, float radius, engine::LayerMask mask) {
    return !engine::PhysicsWorld::Of(GetWorld()).OverlapCircle(pos, radius, mask).empty();
}

// `place` returns true when its try has used up one of the `count` places, which need not mean
// that an object appeared. A count of zero or less makes no try at all.
void GameManager::PlaceWithTries(int count, const std::function<bool()>& place) {
    int placed = 0;
    for (int attempt = 0; attempt < count * TriesPerObject && placed < count; ++attempt) {
        if (place()) ++placed;
    }
}

// Returns null for an empty or unknown template. An object without a NetworkIdentity is still
// created and returned, but is not spawned on the network.
engine::Object* GameManager::SpawnNetworked(const std::string& templateName, engine::Vec3 position) {
    if (templateName.empty() || !GetWorld().HasTemplate(templateName)) return nullptr;
    engine::Object* spawned = GetWorld().Instantiate(templateName, position);
    if (spawned && spawned->Get<net::NetworkIdentity>())
        net::NetworkContext::Of(GetWorld()).Server().Spawn(*spawned);
    return spawned;
}

// Two players give 2 * 2.5 + 4 = 9 and six give 19. Zero or negative counts are treated as one
// player.
int GameManager::BaseChestCount(int playerCount) {
    return engine::math::RoundToInt(static_cast<float>(std::max(playerCount, 1)) * 2.5f + 4.0f);
}

void GameManager::SpawnRandomChests(Match& match) {
    if (!ServerGuard("GameManager.SpawnRandomChests")) return;
    if (chestPrefab.empty()) return;
    // Only entries whose handle still holds count towards the chests, so this can be lower than
    // PlayerCount().
    const int players = static_cast<int>(
        std::ranges::count_if(match.players, [](const engine::Handle<LobbyPlayer>& entry) { return bool(entry); }));
    engine::Random& random = GetWorld().random;
    // The clamp comes after the random step, so the limits hold for the final number: eight
    // players give 24 plus or minus 1, which is always cut to 20.
    const int count =
        std::clamp(BaseChestCount(players) + random.RangeInclusive(-1, 1), minChestCount, maxChestCount);
    const float inner = chestMinRadius + (chestMaxRadius - chestMinRadius) * ChestRingSplit;
    PlaceWithTries(count, [&] {
        // The ring is drawn anew on each try, so a rejected outer candidate may be followed by an
        // inner one.
        const bool outer = random.Value() < OuterChestChance;
        const engine::Vec3 candidate = outer ? GetRandomPosition(match.centerPosition, inner, chestMaxRadius)
                                             : GetRandomPosition(match.centerPosition, chestMinRadius, inner);
        if (!ZoneAllows(match, candidate.XY(), {Zone::Grass, Zone::Path})) return false;
        if (IsBlocked(candidate.XY(), BlockRadius, chestBlockMask)) return false;
        engine::Object* chest = SpawnNetworked(chestPrefab, candidate);
        // The loot list is what the reset goes through, so a chest left out of it would outlive
        // the match.
        if (chest) match.loot.emplace_back(chest);
        return chest != nullptr;
    });
}

// Handles the chests that belong to the arena itself, found below its MAP child. They are reset
// for the next match instead of being destroyed like the spawned ones; an arena without that child
// is left as it is.
void GameManager::CloseFixedChests(const engine::Object& arena) {
    const engine::Object* map = arena.FindChild("MAP");
    if (!map) return;
    for (NetworkChest* chest : map->GetAllInChildren<NetworkChest>(true)) chest->ResetChest();
}

void GameManager::SpawnRandomTrees(Match& match) {
    if (!ServerGuard("GameManager.SpawnRandomTrees")) return;
    // Must stay ahead of the variant draw below, which needs at least one entry to pick from.
    if (treePrefabs.empty()) return;
    engine::Random& random = GetWorld().random;
    const int count = random.RangeInclusive(minTreeCount, maxTreeCount);
    PlaceWithTries(count, [&] {
        const engine::Vec3 candidate = GetRandomPosition(match.centerPosition, treeMinRadius, treeMaxRadius);
        if (!ZoneAllows(match, candidate.XY(), {Zone::Grass})) return false;
        if (IsBlocked(candidate.XY(), BlockRadius, treeBlockMask)) return false;
        // The upper bound is excluded, so with three templates the index is 0, 1 or 2.
        const auto variant = static_cast<std::size_t>(random.RangeExclusive(0, static_cast<int>(treePrefabs.size())));
        engine::Object* tree = SpawnNetworked(treePrefabs[variant], candidate);
        if (tree) match.trees.emplace_back(tree);
        // A variant without a template costs a try but no place, so a later try may draw another
        // variant.
        return tree != nullptr;
    });
}

void GameManager::SpawnRandomMonsters(Match& match) {
    if (!ServerGuard("GameManager.SpawnRandomMonsters")) return;
    engine::Random& random = GetWorld().random;
    const int count = random.RangeInclusive(minMonsterCount, maxMonsterCount);
    // The smaller of the two radii wins: with the default of 7 the ring starts at 7, and raising
    // monsterMinRadius above 13 has no effect on this first wave.
    const float innerRadius = std::min(monsterMinRadius, InitialMonsterMinRadius);
    engine::World& world = GetWorld();
    PlaceWithTries(count, [&] {
        const engine::Vec3 candidate = GetRandomPosition(match.centerPosition, innerRadius, monsterMaxRadius);
        if (!ZoneAllows(match, candidate.XY(), {Zone::Grass, Zone::Path})) return false;
        if (IsBlocked(candidate.XY(), BlockRadius, monsterBlockMask)) return false;
        // The spot counts as used even when the drawn rung has no template.
        const std::string prefab = RandomMonsterPrefab();
        if (prefab.empty() || !world.HasTemplate(prefab)) return true;
        engine::Object* monster = world.Instantiate(prefab, candidate);
        if (!monster) return true;
        // The match id is set before the network spawn, so the monster already belongs to its
        // match when it is spawned. This is why the steps are written out here instead of going
        // through SpawnNetworked.
        if (auto* core = monster->Get<Monster>()) core->matchId = match.matchId;
        if (monster->Get<net::NetworkIdentity>()) net::NetworkContext::Of(world).Server().Spawn(*monster);
        match.monsters.emplace_back(monster);
        return true;
    });
}

// Four stages of looser tests, so every pet is placed by the last one.
void GameManager::SpawnWildPets(Match& match) {
    if (!ServerGuard("GameManager.SpawnWildPets")) return;
    engine::Random& random = GetWorld().random;
    const int count = std::max(random.RangeInclusive(minPetCount, maxPetCount), MinPets);
    std::vector<int> usedKinds;
    int placed = 0;
    // Stage 0 asks for fitting ground and 1.2 of clearance, stage 1 lowers the clearance to 0.6,
    // stage 2 drops the ground test and stage 3 drops the collider test too. A stage is entered
    // only if the earlier ones left pets to place.
    for (int stage = 0; stage < PetStages && placed < count; ++stage) {
        const float clearance = stage == 0 ? 1.2f : LooseClearance;
        for (int attempt = 0; attempt < SpotTriesPerStage && placed < count; ++attempt) {
            const engine::Vec3 candidate =
                GetRandomPosition(match.centerPosition, chestMinRadius + 2.0f, chestMaxRadius - 2.0f);
            const bool groundOk = stage >= 2 || ZoneAllows(match, candidate.XY(), {Zone::Grass, Zone::Path});
            const bool clear = stage >= 3 || !IsBlocked(candidate.XY(), clearance, chestBlockMask);
            if (!groundOk || !clear) continue;
            // The kinds already drawn for this match are handed over with each draw, so the choice
            // can take them into account.
            const int kind = PetCompanion::RandomKind(GetWorld(), usedKinds);
            usedKinds.push_back(kind);
            // The place counts as used before the spawn is tried, so a failed spawn is not
            // repeated.
            ++placed;
            if (engine::Object* pet = PetCompanion::SpawnWild(GetWorld(), match.matchId, candidate, kind))
                match.loot.emplace_back(pet);
        }
        // `placed` is the total over all stages so far, not the number placed in this one.
        if (stage >= 1 && placed > 0)
            engine::log::Info("match", "[Pets] Match {0}: Platzsuche gelockert (Stufe {1})", match.matchId, stage);
    }
}

void GameManager::SpawnCamps(Match& match) {
    if (!ServerGuard("GameManager.SpawnCamps")) return;
    // One list serves both kinds, so shrines keep their distance from shelters as well as from
    // each other.
    std::vector<engine::Vec3> placed;
    const auto placeKind = [&](int count, float clearance, ArenaCamp::Kind kind) {
        for (int camp = 0; camp < count; ++camp) {
            const engine::Vec3 position = PlaceCamp(match, clearance, placed);
            // The position is kept even when the spawn below yields no object, so later camps
            // still stay away from it.
            placed.push_back(position);
            if (engine::Object* spawned = ArenaCamp::Spawn(GetWorld(), match.matchId, position, kind))
                match.loot.emplace_back(spawned);
        }
    };
    // Shelters go first, while the list is still short, because they need twice the clearance of a
    // shrine.
    placeKind(shelterCount, ShelterClearance, ArenaCamp::Kind::Shelter);
    placeKind(shrineCount, ShrineClearance, ArenaCamp::Kind::Shrine);
}

engine::Vec3 GameManager::PlaceCamp(const Match& match, float clearance, const std::vector<engine::Vec3>& placed) {
    // The ring runs from 12.5 to 18. Each candidate is a full event spot search of its own, made
    // only when ChooseCampSpot asks for it.
    return ChooseCampSpot([&] { return FindEventSpot(match, CampMinRadius, chestMaxRadius - 1.0f, clearance); }, placed);
}

engine::Vec3 GameManager::ChooseCampSpot(const std::function<engine::Vec3()>& nextCandidate,
                                         const std::vector<engine::Vec3>& placed) {
    engine::Vec3 best;
    // Starts below any possible distance, so the first candidate is always taken as best and the
    // result is never left unset.
    float bestSeparation = -1.0f;
    for (int candidateIndex = 0; candidateIndex < CampCandidates; ++candidateIndex) {
        const engine::Vec3 candidate = nextCandidate();
        if (placed.empty()) return candidate;
        float separation = std::numeric_limits<float>::max();
        for (const engine::Vec3& camp : placed) separation = std::min(separation, (camp.XY() - candidate.XY()).Length());
        if (separation >= CampSeparation) return candidate;
        // If no candidate reaches 8, the widest gap wins: nearest distances of 5, 7.5 and 6 give
        // the second candidate. On a tie the earlier one stays.
        if (separation > bestSeparation) {
            bestSeparation = separation;
            best = candidate;
        }
    }
    return best;
}

engine::Vec3 GameManager::FindEventSpot(const Match& match, float minRadius, float maxRadius, float clearance) {
    if (!ServerGuard("GameManager.FindEventSpot")) return {};
    // Keeps the ring at least 0.5 wide even when the caller's radii are equal or reversed: 12 and
    // 10 become 12 and 12.5.
    maxRadius = std::max(maxRadius, minRadius + 0.5f);
    const auto accepts = [&](int stage, engine::Vec3 candidate) {
        // The zone test applies in each stage; only the ground and collider tests are loosened.
        if (IsOutsideZone(match, candidate)) return false;
        if (stage == 0)
            return ZoneAllows(match, candidate.XY(), {Zone::Grass, Zone::Path}) &&
                   !IsBlocked(candidate.XY(), clearance, chestBlockMask);
        if (stage == 1) return !IsBlocked(candidate.XY(), LooseClearance, chestBlockMask);
        return true;
    };
    for (int stage = 0; stage < 3; ++stage) {
        for (int attempt = 0; attempt < SpotTriesPerStage; ++attempt) {
            const engine::Vec3 candidate = GetRandomPosition(match.centerPosition, minRadius, maxRadius);
            if (accepts(stage, candidate)) return candidate;
        }
    }
    // Reached after 3 * 40 = 120 rejected candidates. The answer is then a point exactly minRadius
    // from the centre, which goes through none of the tests above.
    const engine::Vec2 point = GetWorld().random.InsideUnitCircle();
    const float length = point.Length();
    const engine::Vec2 direction = length > 1e-5f ? point / length : engine::Vec2{};
    return match.centerPosition + engine::Vec3{direction.x * minRadius, direction.y * minRadius, 0.0f};
}

// Asks for the same ground as the first pet stages and the loose clearance of 0.6, plus a place
// inside the zone. An unknown match id gives false.
bool GameManager::IsValidPetSpot(int matchId, engine::Vec2 pos) {
    const Match* match = GetMatch(matchId);
    if (!match) return false;
    return ZoneAllows(*match, pos, {Zone::Grass, Zone::Path}) && !IsBlocked(pos, LooseClearance, chestBlockMask) &&
           !IsOutsideZone(*match, {pos.x, pos.y, 0.0f});
}

void GameManager::SpawnBonusChest(int matchId, engine::Vec3 position, bool beacon) {
    if (!ServerGuard("GameManager.SpawnBonusChest")) return;
    Match* match = GetMatch(matchId);
    // The reset clears hasStarted, so a late request cannot add a chest to a record whose objects
    // were already destroyed.
    if (!match || !match->hasStarted || chestPrefab.empty() || !GetWorld().HasTemplate(chestPrefab)) return;
    engine::Object* chest = GetWorld().Instantiate(chestPrefab, position);
    if (!chest) return;
    // MakeBonus has to run between creation and network spawn, so that the chest is already a
    // bonus chest when it is spawned.
    if (auto* bonus = chest->Get<NetworkChest>()) bonus->MakeBonus(beacon);
    if (chest->Get<net::NetworkIdentity>()) net::NetworkContext::Of(GetWorld()).Server().Spawn(*chest);
    match->loot.emplace_back(chest);
}

}  // namespace game
