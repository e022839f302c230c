#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "game/monsters/MonsterBrain.hpp"

#include <cstdint>

namespace engine {
class Animator;
class Collider;
}  // namespace engine

namespace game {

class Player;

/// The server's brain of a walking melee monster: it wanders slowly, keeps the nearest valid
/// player as its target, chases that player within its aggro range, stops to swing and lands one
/// hit per loop of its attack animation. Clients only see the result.
class MonsterAI final : public MonsterBrain {
public:
    enum class State : std::int32_t { Idle = 0, RandomMove = 1, Chase = 2, Attack = 3 };

    static constexpr const char* AttackTag = "Attack";
    static constexpr float WanderSpeedFactor = 0.4f;
    static constexpr float HitReach = 0.2f;
    static constexpr float HitWindowStart = 0.55f;
    static constexpr float HitWindowEnd = 0.6f;
    static constexpr float SwingReset = 0.95f;

    // Settings (the template may set others).
    float stopDistance = 0.8f;
    float aggroRange = 4.0f;
    float moveSpeed = 1.0f;
    float randomMoveInterval = 3.0f;
    int attackDamage = 5;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    /// Server: drops the target and the swing, back to wandering.
    void StopAttack();

    [[nodiscard]] State CurrentState() const { return currentState; }
    [[nodiscard]] bool HasDealtDamage() const { return hasDealtDamage; }

private:
    void OnTargetDied() override { StopAttack(); }
    void SetBool(const char* name, bool value);
    void Face(engine::Vec2 direction);
    void Wander(float dt);
    void Chase(float dt);
    void HitCheck();
    void RunSwingMarks(double from, double to);
    void TryHit();

    engine::Handle<engine::Animator> animator;
    float randomTimer = 0.0f;
    engine::Vec2 randomDirection{1.0f, 0.0f};
    State currentState = State::RandomMove;
    bool hasDealtDamage = false;
    /// Normalised time of the attack state at the last physics step; below 0 outside the state.
    double lastSwingTime = -1.0;
};

}  // namespace game
