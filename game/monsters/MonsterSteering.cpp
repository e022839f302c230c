/*
 * Moves a monster by setting its position directly, after a box cast has shown the way to be free.
 * IsBlocked is the shared test; MoveUnlessBlocked gives up when it fails, Slide falls back to one
 * axis, and SteerMove tries a series of turned directions. detourBias carries the chosen side from
 * one SteerMove to the next. Bind has to come first, as it supplies the object, collider and layer
 * mask.
 */
#include "game/monsters/MonsterSteering.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr float MinDirectionSquared = 0.0001f;
constexpr float MinMoveSquared = 1e-7f;
constexpr float MinUnitLength = 1e-5f;
constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// Positive degrees turn counterclockwise: (1, 0) turned by 90 becomes (0, 1).
engine::Vec2 Rotate(engine::Vec2 direction, float degrees) {
    const float radians = degrees * DegreesToRadians;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {direction.x * cosine - direction.y * sine, direction.x * sine + direction.y * cosine};
}

// Kept as a service of the world, so its steerings add to one shared count.
struct CastCounter {
    std::uint64_t casts = 0;
};

bool IsPlayer(const engine::Object& object) {
    // The collider hit may sit on a child object, so the parents are searched too.
    for (const engine::Object* at = &object; at; at = at->Parent()) {
        if (at->Get<game::Player>()) return true;
    }
    return false;
}

float MoveTowards(float value, float target, float maxStep) {
    // Lands on the target instead of overshooting: from 3 towards 10 in steps of 5 it gives 8,
    // then 10.
    if (std::abs(target - value) <= maxStep) return target;
    return value + (target > value ? maxStep : -maxStep);
}

}  // namespace

void MonsterSteering::Bind(engine::Object& monster, const engine::Collider* bodyCollider) {
    self = &monster;
    collider = bodyCollider;
    const auto& physics = engine::PhysicsWorld::Of(monster.GetWorld());
    obstacles = physics.MaskOf({"World", "Chests", "Hittable"});
    hittableLayer = physics.Layers().IndexOf("Hittable");
    castsMade = &monster.GetWorld().Service<CastCounter>().casts;
}

bool MonsterSteering::IsBlocked(engine::Vec2 direction, float distance) const {
    // Without a collider there is no box to cast, so the way counts as free.
    if (!self || !collider) return false;
    auto& physics = engine::PhysicsWorld::Of(self->GetWorld());
    ++*castsMade;
    const engine::Vec2 origin = self->Position().XY();
    for (const engine::RaycastHit& hit :
         physics.BoxCast(origin, collider->Bounds().Size(), 0.0f, direction, distance, obstacles)) {
        const engine::Object& owner = hit.collider->GetObject();
        if (&owner == self || owner.IsChildOf(*self)) continue;
        if (hit.collider->IsTrigger()) continue;
        // A distance of 0 means the box already overlaps the obstacle at the start. Hittable
        // objects are then passed over, since otherwise two overlapping ones could not walk apart;
        // at a greater distance they do block.
        if (hit.distance <= 0.0f && (ignoresStartOverlaps || owner.Layer() == hittableLayer)) continue;
        if (passesPlayers && IsPlayer(owner)) continue;
        return true;
    }
    return false;
}

void MonsterSteering::MoveUnlessBlocked(engine::Vec2 delta) {
    const float length = delta.Length();
    if (length == 0.0f) return;
    // All or nothing: a blocked step is dropped, not cut short at the obstacle.
    if (!IsBlocked(delta * (1.0f / length), length)) MoveBy(delta);
}

void MonsterSteering::Slide(engine::Vec2 delta) {
    if (delta.SqrLength() < MinMoveSquared) return;
    const float length = delta.Length();
    if (!IsBlocked(delta * (1.0f / length), length)) {
        MoveBy(delta);
    } else if (delta.x * delta.x > MinMoveSquared &&
               !IsBlocked({delta.x > 0.0f ? 1.0f : -1.0f, 0.0f}, std::abs(delta.x))) {
        MoveBy({delta.x, 0.0f});
    } else if (delta.y * delta.y > MinMoveSquared &&
               !IsBlocked({0.0f, delta.y > 0.0f ? 1.0f : -1.0f}, std::abs(delta.y))) {
        MoveBy({0.0f, delta.y});
    }
}

bool MonsterSteering::SteerMove(engine::Vec2 direction, float distance) {
    if (distance <= 0.0f || direction.SqrLength() < MinDirectionSquared) return false;
    const engine::Vec2 unit = direction * (1.0f / direction.Length());
    for (const float angle : DetourAngles) {
        // The bias turns each candidate, including the one for angle 0, so after a detour the
        // monster goes on leaning to the side it took.
        const engine::Vec2 candidate = Rotate(unit, angle + detourBias);
        if (IsBlocked(candidate, distance)) continue;
        MoveBy(candidate * distance);
        // Gets the angle without the bias, so that 0 means no further detour was needed. If each
        // direction is blocked, the bias stays as it was.
        UpdateBias(angle);
        return true;
    }
    return false;
}

void MonsterSteering::UpdateBias(float takenAngle) {
    if (takenAngle == 0.0f) {
        detourBias = MoveTowards(detourBias, 0.0f, BiasRelax);
    } else {
        // Growing step by step towards the side taken keeps the monster from switching between
        // left and right at an obstacle.
        detourBias = MoveTowards(detourBias, takenAngle > 0.0f ? MaxBias : -MaxBias, BiasGrowth);
    }
}

void MonsterSteering::MoveBy(engine::Vec2 delta) {
    const engine::Vec3 position = self->Position();
    self->SetPosition({position.x + delta.x, position.y + delta.y, position.z});
}

engine::Vec2 MonsterSteering::RandomDirection(engine::Random& random) {
    const float radians = random.Range(0.0f, 360.0f) * DegreesToRadians;
    return {std::cos(radians), std::sin(radians)};
}

engine::Vec2 MonsterSteering::UnitOrZero(engine::Vec2 vector) {
    const float length = vector.Length();
    // Very short vectors become zero, because dividing by a tiny length would blow up rounding
    // errors.
    return length < MinUnitLength ? engine::Vec2{} : vector * (1.0f / length);
}

std::uint64_t MonsterSteering::CastsMade(const engine::World& world) {
    const auto* counter = world.FindService<CastCounter>();
    // A world without a counter reads as 0 casts; asking does not need a bound steering.
    return counter ? counter->casts : 0;
}

}  // namespace game
