#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include "game/monsters/MonsterBrain.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

class Player;
class WeaponItemSO;

/// The server's brain of a monster that throws: it keeps the nearest valid player as its target,
/// closes in to just inside its shooting distance and throws its weapon's projectile on a fixed
/// timer while the target is within that distance.
class MonsterAIRanged final : public MonsterBrain {
public:
    enum class State : std::int32_t { RandomMove = 0, Chase = 1, Attack = 2 };

    static constexpr float WanderSpeedFactor = 0.4f;
    static constexpr float StandMargin = 0.4f;
    static constexpr float UnarmedWait = 2.0f;

    // Settings (the template may set others).
    float aggroRange = 8.0f;
    float shootDistance = 4.0f;
    float moveSpeed = 1.0f;
    float randomMoveInterval = 3.0f;
    /// Whose projectile, damage, speed, reach and cooldown are thrown.
    std::shared_ptr<const WeaponItemSO> weapon;
    /// Where the projectiles leave.
    engine::Handle<engine::Object> throwPoint;
    /// Sound played at each throw, where the throw runs; empty for none.
    std::string throwSound;

    void Awake() override;
    void OnStartServer() override;
    void Update() override;
    void FixedUpdate() override;

    /// Server: drops the target, back to wandering.
    void StopAttack();
    /// One throw at the current target.
    void ThrowWeapon();

    [[nodiscard]] State CurrentState() const { return currentState; }

private:
    void OnTargetDied() override { StopAttack(); }
    void Face(float directionX);
    void Wander(float dt);
    void Approach(float dt);
    engine::Task ThrowLoop();

    engine::Handle<engine::SpriteRenderer> sprite;
    float randomTimer = 0.0f;
    engine::Vec2 randomDirection{1.0f, 0.0f};
    State currentState = State::RandomMove;
    bool hasWarnedNoThrowPoint = false;
};

}  // namespace game
