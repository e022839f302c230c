#pragma once

#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include <cstdint>

namespace engine {
class Collider;
class Object;
class Random;
class World;
}  // namespace engine

namespace game {

/// How a walking monster moves on the server: a box cast along the way against the obstacle
/// layers, and a fixed table of detour angles with a sticky bias that keeps it turning the same
/// way around an obstacle for a few steps.
class MonsterSteering {
public:
    static constexpr float MaxBias = 20.0f;
    static constexpr float BiasGrowth = 2.0f;
    static constexpr float BiasRelax = 1.0f;
    static constexpr float DetourAngles[] = {0.0f, 35.0f, -35.0f, 70.0f, -70.0f, 100.0f, -100.0f};

    /// Degrees, between -20 and +20.
    float detourBias = 0.0f;
    /// Nothing the cast starts inside blocks (the guardian cyclops).
    bool ignoresStartOverlaps = false;
    /// Players never block (the slime hops through them).
    bool passesPlayers = false;

    /// The monster's object and the collider whose bounds size the cast; the layers "World",
    /// "Chests" and "Hittable" block.
    void Bind(engine::Object& self, const engine::Collider* collider);

    /// Whether something stops a move from the body's position along `direction` over `distance`.
    /// The monster's own colliders, triggers and hittable bodies it already overlaps never block.
    [[nodiscard]] bool IsBlocked(engine::Vec2 direction, float distance) const;
    /// Moves by `delta` unless the way is blocked.
    void MoveUnlessBlocked(engine::Vec2 delta);
    /// Moves by `delta`, or along its free axis (x first), or stays: it slides along walls.
    void Slide(engine::Vec2 delta);
    /// Moves `distance` towards `direction`, or along the first free detour; false when none is free.
    bool SteerMove(engine::Vec2 direction, float distance);

    /// A uniformly drawn unit direction for wandering.
    [[nodiscard]] static engine::Vec2 RandomDirection(engine::Random& random);
    /// The unit vector along `vector`; zero when it is shorter than 1e-5.
    [[nodiscard]] static engine::Vec2 UnitOrZero(engine::Vec2 vector);
    /// How many box casts the monsters of that World have made (the cost the bench reports).
    [[nodiscard]] static std::uint64_t CastsMade(const engine::World& world);

private:
    void MoveBy(engine::Vec2 delta);
    void UpdateBias(float takenAngle);

    engine::Object* self = nullptr;
    const engine::Collider* collider = nullptr;
    engine::LayerMask obstacles;
    int hittableLayer = -1;
    std::uint64_t* castsMade = nullptr;
};

}  // namespace game
