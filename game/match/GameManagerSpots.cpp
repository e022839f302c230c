/*
 * Searches an arena for places where something may appear. Random ring positions are tested
 * against the zone border, the ground and the colliders, and the search loosens its tests in
 * stages until a candidate passes. The ground and collider tests can also be asked on their own
 * for a single point.
 */
#include "game/match/GameManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "game/match/ArenaZoneMap.hpp"
#include "game/match/WorldBorder.hpp"

#include <cmath>

namespace game {
namespace {

constexpr int CandidatesPerStage = 40;
constexpr int Stages = 3;
constexpr float LooseClearance = 0.6f;
// Keeps the random ring from collapsing or turning inside out when the caller's radii are equal or
// reversed.
constexpr float LeastRingWidth = 0.5f;

}  // namespace

engine::Vec3 GameManager::GetRandomPosition(engine::Vec3 centre, float minRadius, float maxRadius) {
    engine::Random& random = GetWorld().random;
    const engine::Vec2 direction = random.InsideUnitCircle().Normalized();
    // The root makes the spread even by area: for radii 0 and 10, half of the draws lie beyond
    // about 7.07.
    const float distance = std::sqrt(random.Range(minRadius * minRadius, maxRadius * maxRadius));
    return {centre.x + direction.x * distance, centre.y + direction.y * distance, centre.z};
}

bool GameManager::ZoneAllows(const Match& match, engine::Vec2 pos, std::initializer_list<Zone> allowed) const {
    if (match.matchId < 0 || match.matchId >= ArenaCount()) return true;
    const engine::Object* arena = matchAreas[static_cast<std::size_t>(match.matchId)].Get();
    const ArenaZoneMap* map = arena ? arena->GetInChildren<ArenaZoneMap>(true) : nullptr;
    return !map || map->Allows(pos, allowed);
}

bool GameManager::IsBlocked(engine::Vec2 point, float radius, engine::LayerMask mask) const {
    return !engine::PhysicsWorld::Of(GetWorld()).OverlapCircle(point, radius, mask).empty();
}

engine::Vec3 GameManager::FindEventSpot(const Match& match, float minRadius, float maxRadius, float clearance) {
    if (!ServerGuard("GameManager.FindEventSpot")) return {};
    maxRadius = std::max(maxRadius, minRadius + LeastRingWidth);
    const WorldBorder* border = match.border.Get();
    for (int stage = 0; stage < Stages; ++stage) {
        for (int candidate = 0; candidate < CandidatesPerStage; ++candidate) {
            const engine::Vec3 spot = GetRandomPosition(match.centerPosition, minRadius, maxRadius);
            const engine::Vec2 at = spot.XY();
            // Checked in each stage, and skipped altogether when the match has no border bound.
            if (border && border->IsOutside(at)) continue;
            if (stage == 0 && (!ZoneAllows(match, at, {Zone::Grass, Zone::Path}) || IsBlocked(at, clearance, chestBlockMask)))
                continue;
            // Stage 1 ignores the ground and the caller's clearance; stage 2 has no further test,
            // so its first candidate inside the border is returned.
            if (stage == 1 && IsBlocked(at, LooseClearance, chestBlockMask)) continue;
            return spot;
        }
    }
    // After 120 failed candidates the point lies on the inner circle and is returned untested.
    const engine::Vec2 direction = GetWorld().random.InsideUnitCircle().Normalized();
    return match.centerPosition + engine::Vec3{direction.x * minRadius, direction.y * minRadius, 0.0f};
}

}  // namespace game
