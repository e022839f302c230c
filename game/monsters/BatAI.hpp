#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterBrain.hpp"

#include <cstdint>

namespace game {

class Player;

/// The server's brain of the bat: it wanders, circles the nearest player in reach, dives at it
/// for one bite and pulls back, and now and then screeches a sonic wave along a line that hurts
/// the first player it meets. Clients see `swooping` and the two calls.
class BatAI final : public MonsterBrain, public Monster::ISetsOwnHealth {
public:
    enum class State : std::int32_t { Wander = 0, Circle = 1, Swoop = 2, Retreat = 3, Screech = 4 };

    static constexpr float ScreechWindup = 0.45f;
    static constexpr float ScreechHitRadius = 0.5f;
    static constexpr std::int32_t Experience = 30;
    static constexpr std::int32_t EliteExperience = 120;

    // Settings (the template may set others).
    float maxHealth = 30.0f;
    int biteDamage = 6;
    float aggroRange = 7.0f;
    float circleRadius = 2.6f;
    float circleSpeed = 3.2f;
    float swoopSpeed = 7.5f;
    float retreatSpeed = 4.5f;
    float wanderSpeed = 1.6f;
    int screechDamage = 5;
    float screechChance = 0.2f;
    float screechRange = 6.0f;
    float screechSpeed = 6.5f;

    /// True exactly while diving.
    net::SyncVar<bool> swooping{this, false};

    BatAI();

    void OnStartServer() override;
    void Update() override;
    void FixedUpdate() override;

    void SetState(State next, float seconds);
    [[nodiscard]] Player* FindTarget() const;
    /// Server: the wave from `start` along `dir`, one step's travel each physics step.
    void SonicWave(engine::Vec2 start, engine::Vec2 dir);

    void RpcScreechCharge();
    void RpcSonicWave(engine::Vec2 start, engine::Vec2 dir, float speed, float range);

    [[nodiscard]] State CurrentState() const { return state; }
    [[nodiscard]] float StateTimer() const { return stateTimer; }
    [[nodiscard]] Player* Target() const { return target.Get(); }
    [[nodiscard]] bool HasBitten() const { return bit; }

private:
    void Move(engine::Vec2 delta);
    void MoveTowards(engine::Vec2 goal, float speed);
    void PickCircleDirection();
    void StepWander(engine::Vec2 at);
    void StepCircle(engine::Vec2 at, float dt);
    void StepSwoop(float dt);
    void StepRetreat(engine::Vec2 at, float dt);
    void StepScreech(engine::Vec2 at);
    engine::Task WaveRoutine(engine::Vec2 start, engine::Vec2 dir);

    State state = State::Wander;
    float stateTimer = 0.0f;
    float circleAngle = 0.0f;
    int circleDir = 1;
    engine::Vec2 swoopDir;
    engine::Vec2 screechDir;
    engine::Vec2 wanderTarget;
    bool bit = false;
    engine::Handle<Player> target;
};

}  // namespace game
