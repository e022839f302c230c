/*
 * Finds a free start position by trying the base spot first, then random points around it, and
 * keeping the one farthest from other players. PickSpot does the work with IsBlocked and
 * NearestOtherPlayer as filters. The component itself only supplies settings: Awake puts a handle
 * to it in a per-World service, and PickSpot reads it through Instance or uses the defaults when
 * there is none.
 */
#include "game/lobby/LobbySpawn.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "game/player/Player.hpp"

#include <cmath>
#include <limits>

namespace game {
namespace {

struct LobbySpawnInstance {
    engine::Handle<LobbySpawn> spawn;
};

bool IsWithin(const engine::Object* object, const engine::Object* root) {
    for (const engine::Object* current = object; current; current = current->Parent()) {
        if (current == root) return true;
    }
    return false;
}

bool IsBlocked(engine::World& world, engine::Vec2 candidate, const engine::Object* self) {
    for (const engine::Collider* collider :
         engine::PhysicsWorld::Of(world).OverlapCircle(candidate, LobbySpawn::ClearanceRadius)) {
        const engine::Object& owner = collider->GetObject();
        // Triggers take no space, and the colliders of self or its children must not rule out its
        // own spot.
        if (collider->IsTrigger() || (self && IsWithin(&owner, self))) continue;
        // Players do not block a candidate here; NearestOtherPlayer weighs them by distance
        // instead.
        if (owner.GetInParent<Player>(true)) continue;
        return true;
    }
    return false;
}

float NearestOtherPlayer(engine::World& world, engine::Vec2 candidate, const engine::Object* self) {
    // With no other player this maximum is returned, so PickSpot accepts its first candidate at
    // once.
    float nearest = std::numeric_limits<float>::max();
    for (const Player* player : Player::ActivePlayers(world)) {
        if (self && &player->GetObject() == self) continue;
        const engine::Vec3 position = player->GetObject().Position();
        nearest = std::min(nearest, (engine::Vec2{position.x, position.y} - candidate).Length());
    }
    return nearest;
}

}  // namespace

void LobbySpawn::Awake() { GetWorld().Service<LobbySpawnInstance>().spawn = engine::Handle<LobbySpawn>(this); }

LobbySpawn* LobbySpawn::Instance(engine::World& world) {
    const LobbySpawnInstance* instance = world.FindService<LobbySpawnInstance>();
    return instance ? instance->spawn.Get() : nullptr;
}

float LobbySpawn::Snap(float value) { return std::nearbyint(value * PixelsPerUnit) / PixelsPerUnit; }

engine::Vec3 LobbySpawn::PickSpot(engine::World& world, engine::Vec3 basePos, const engine::Object* self) {
    const LobbySpawn* settings = Instance(world);
    const engine::Vec2 spread = settings ? settings->spread : DefaultSpread;
    const float goodDistance = settings ? settings->goodDistance : DefaultGoodDistance;
    engine::Vec3 chosen{Snap(basePos.x), Snap(basePos.y), basePos.z};
    // Below any real distance, so the base spot is taken as the first best.
    float bestNearest = -1.0f;
    for (int index = 0; index < CandidateCount; ++index) {
        engine::Vec2 offset;
        if (index > 0) offset = {world.random.Range(-spread.x, spread.x), world.random.Range(-spread.y, spread.y)};
        const engine::Vec2 candidate{Snap(basePos.x + offset.x), Snap(basePos.y + offset.y)};
        // The base spot skips this test, so there is an answer even when all random candidates are
        // blocked.
        if (index > 0 && IsBlocked(world, candidate, self)) continue;
        const float nearest = NearestOtherPlayer(world, candidate, self);
        if (nearest > bestNearest) {
            bestNearest = nearest;
            chosen = {candidate.x, candidate.y, basePos.z};
        }
        // With a limit of 1.1, distances 0.4, 0.9 and 1.2 end the search at the third candidate.
        if (nearest >= goodDistance) break;
    }
    return chosen;
}

}  // namespace game
