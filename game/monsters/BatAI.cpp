/*
 * Runs a flying monster on the server as a state machine: wander, circle the prey, then swoop or
 * screech, retreat and circle again. Update picks the target and switches between wandering and
 * circling, while FixedUpdate handles knockback, counts down the state timer and runs the current
 * state's step. SetState carries both the state and its duration, so the two change together. A
 * screech launches a coroutine that moves a damaging wave, and RPCs pass the matching visual
 * effects on.
 */
#include "game/monsters/BatAI.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/BatSonicFx.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr float MinMoveSquared = 1e-7f;
constexpr float MinCircleRadius = 0.5f;
// The circling point moves at circleSpeed along its ring; flying a little faster lets the bat
// catch up with it.
constexpr float CircleApproach = 1.2f;
constexpr float WanderArrive = 0.2f;
constexpr float WanderReach = 2.5f;
constexpr float BiteReach = 0.65f;
constexpr float MinScreechDistance = 1.8f;
constexpr float ScreechMargin = 1.0f;
constexpr float SwoopSeconds = 0.55f;
constexpr float RetreatAfterBite = 0.6f;
constexpr float RetreatAfterMiss = 0.45f;
constexpr float RetreatAfterStun = 0.5f;
constexpr float RetreatAfterScreech = 0.5f;
constexpr float MinAwaySquared = 1e-4f;
constexpr float MinAimSquared = 0.01f;
constexpr float WaveHeadHeight = 0.3f;

engine::Vec2 PositionOf(const Player& player) { return player.GetObject().Position().XY(); }

/// The wave's own test: alive, seated in a match, and in the bat's when it has one.
bool WaveMayHit(const Player& player, int match) {
    const Health* health = player.Health();
    if (!health || !health->IsAlive()) return false;
    const auto* record = player.GetObject().Get<LobbyPlayer>();
    if (!record || record->currentMatchId.Get() < 0) return false;
    return match < 0 || record->currentMatchId.Get() == match;
}

}  // namespace

BatAI::BatAI() {
    RegisterRpc<&BatAI::RpcScreechCharge>("RpcScreechCharge");
    RegisterRpc<&BatAI::RpcSonicWave>("RpcSonicWave");
}

void BatAI::OnStartServer() {
    const bool isElite = monster && monster->isElite.Get();
    if (ownHealth) {
        const float boss = monster ? monster->BossHealthFactor() : 1.0f;
        // The elite and boss factors multiply. The new maximum is set before the refill so that
        // the refill can use it.
        ownHealth->maxHealth = (isElite ? Monster::EliteHealth : 1.0f) * maxHealth * boss;
        ownHealth->RestoreFullHealth();
    }
    if (monster) monster->experience = isElite ? EliteExperience : Experience;
    // A random start angle and direction keep bats that spawn together from circling in step.
    circleAngle = GetWorld().random.Value() * 2.0f * std::numbers::pi_v<float>;
    PickCircleDirection();
    // The bat's own position counts as reached, so wandering from here draws a new point.
    wanderTarget = Position();
}

void BatAI::PickCircleDirection() { circleDir = GetWorld().random.Value() < 0.5f ? 1 : -1; }

// Keeps swooping in step with the state; writing state directly would leave it stale.
void BatAI::SetState(State next, float seconds) {
    state = next;
    stateTimer = seconds;
    swooping = next == State::Swoop;
}

Player* BatAI::FindTarget() const { return Monster::NearestTarget(GetWorld(), Position(), MatchId(), aggroRange); }

void BatAI::Update() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    Player* found = FindTarget();
    // Must run before target is overwritten, since the old value tells a fresh sighting from a
    // continued chase.
    if (found && !target.Get()) Alert();
    target = found;
    // Losing the target ends any state at once, even a swoop or a screech wind-up. The zero timer
    // makes the next wander step pick a new point.
    if (!found && state != State::Wander) {
        SetState(State::Wander, 0.0f);
    } else if (found && state == State::Wander) {
        SetState(State::Circle, GetWorld().random.Range(1.6f, 2.8f));
    }
}

void BatAI::FixedUpdate() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    const float dt = GetWorld().GetTime().fixedDeltaTime;
    if (monster) {
        // While knockback is busy, neither the state timer nor the state's step runs, so the state
        // resumes afterwards with its remaining time. A stun during a swoop is the exception and
        // turns it into a retreat.
        if (const Monster::KnockbackStep push = monster->TickKnockback(dt); push.busy) {
            Move(push.delta);
            if (push.stunned && state == State::Swoop) SetState(State::Retreat, RetreatAfterStun);
            return;
        }
    }
    stateTimer -= dt;
    const engine::Vec2 at = Position();
    switch (state) {
        case State::Wander:
            StepWander(at);
            break;
        case State::Circle:
            StepCircle(at, dt);
            break;
        case State::Swoop:
            StepSwoop(dt);
            break;
        case State::Retreat:
            StepRetreat(at, dt);
            break;
        case State::Screech:
            StepScreech(at);
            break;
    }
}

void BatAI::StepWander(engine::Vec2 at) {
    // The timer also forces a new point, so the bat does not press forever towards one it cannot
    // reach.
    if ((at - wanderTarget).Length() < WanderArrive || stateTimer <= 0.0f) {
        wanderTarget = at + GetWorld().random.InsideUnitCircle() * WanderReach;
        stateTimer = GetWorld().random.Range(1.5f, 3.0f);
    }
    MoveTowards(wanderTarget, wanderSpeed);
}

void BatAI::StepCircle(engine::Vec2 at, float dt) {
    Player* prey = target.Get();
    if (!prey) {
        SetState(State::Wander, 0.0f);
        return;
    }
    const engine::Vec2 preyAt = PositionOf(*prey);
    // Dividing speed by radius gives the turn rate: speed 3 at radius 2 turns 1.5 radians per
    // second. The floor on the radius prevents a division by zero.
    circleAngle += dt * circleSpeed * static_cast<float>(circleDir) / std::max(circleRadius, MinCircleRadius);
    MoveTowards(preyAt + engine::Vec2{std::cos(circleAngle), std::sin(circleAngle)} * circleRadius,
                CircleApproach * circleSpeed);
    if (stateTimer > 0.0f) return;
    const float distance = (at - preyAt).Length();
    // Requires the prey to be neither too close nor near the edge of the wave's reach: a
    // screechRange of 6 allows distances from 1.8 to 5.
    const bool mayScreech = distance >= MinScreechDistance && distance <= screechRange - ScreechMargin;
    if (mayScreech && GetWorld().random.Value() < screechChance) {
        screechDir = MonsterSteering::UnitOrZero(preyAt - at);
        SetState(State::Screech, ScreechWindup);
        RpcScreechCharge();
        return;
    }
    // The direction is fixed for the whole swoop, so prey that steps aside can be missed.
    swoopDir = MonsterSteering::UnitOrZero(preyAt - at);
    bit = false;
    SetState(State::Swoop, SwoopSeconds);
}

void BatAI::StepSwoop(float dt) {
    Move(swoopDir * (swoopSpeed * SpeedMul() * dt));
    Player* prey = target.Get();
    // Position is read again after the move, so the reach is measured from where the bat is now.
    if (!bit && prey && (Position() - PositionOf(*prey)).Length() < BiteReach) {
        bit = true;
        if (Health* health = prey->Health(); health && health->IsAlive()) Hurt(*health, ScaledDamage(biteDamage));
        // Contact ends the swoop even when the prey has no living Health to hurt.
        SetState(State::Retreat, RetreatAfterBite);
    } else if (stateTimer <= 0.0f) {
        SetState(State::Retreat, RetreatAfterMiss);
    }
}

void BatAI::StepRetreat(engine::Vec2 at, float dt) {
    Player* prey = target.Get();
    // Without prey the bat backs out along its swoop line; when nearly on top of the prey, a
    // random direction replaces the missing one.
    engine::Vec2 away = prey ? at - PositionOf(*prey) : swoopDir * -1.0f;
    if (away.SqrLength() < MinAwaySquared) away = GetWorld().random.InsideUnitCircle();
    Move(MonsterSteering::UnitOrZero(away) * (retreatSpeed * SpeedMul() * dt));
    if (stateTimer > 0.0f) return;
    if (prey) {
        // Starts the circle on the side where the bat already is, so it does not cut across the
        // prey to reach its ring.
        circleAngle = std::atan2(away.y, away.x);
        PickCircleDirection();
    }
    SetState(prey ? State::Circle : State::Wander, GetWorld().random.Range(2.0f, 3.2f));
}

void BatAI::StepScreech(engine::Vec2 at) {
    Player* prey = target.Get();
    // The aim follows the prey through the whole wind-up, and the bat does not move itself
    // meanwhile.
    if (prey) screechDir = MonsterSteering::UnitOrZero(PositionOf(*prey) - at);
    if (stateTimer > 0.0f) return;
    // With no prey or no usable direction the wave is skipped, but the retreat still follows.
    if (prey && screechDir.SqrLength() > MinAimSquared) {
        SonicWave(at, screechDir);
        // Sends the same start, direction, speed and range that the damaging wave uses, so the
        // drawn wave follows its path.
        RpcSonicWave(at, screechDir, screechSpeed, screechRange);
    }
    SetState(State::Retreat, RetreatAfterScreech);
}

void BatAI::Move(engine::Vec2 delta) {
    if (delta.SqrLength() > MinMoveSquared) MoveFreely(delta);
}

void BatAI::MoveTowards(engine::Vec2 goal, float speed) {
    const float step = SpeedMul() * speed * GetWorld().GetTime().fixedDeltaTime;
    const engine::Vec2 gap = goal - Position();
    const float distance = gap.Length();
    // The last step is cut to the remaining gap, so the goal is not overshot; this also avoids
    // dividing by a zero distance. A gap of 0.5 with a step of 0.1 is scaled by 0.2.
    Move(distance <= step ? gap : gap * (step / distance));
}

void BatAI::SonicWave(engine::Vec2 start, engine::Vec2 dir) { StartCoroutine(WaveRoutine(start, dir)); }

// Moves the wave one step per fixed tick until it hits or has covered screechRange. Start and
// direction are taken by value because they must outlive the call that launched the coroutine.
// Match and damage are read once, so later changes to the bat do not affect a wave in flight.
engine::Task BatAI::WaveRoutine(engine::Vec2 start, engine::Vec2 dir) {
    engine::Vec2 wave = start;
    float travelled = 0.0f;
    const int match = MatchId();
    const int damage = ScaledDamage(screechDamage);
    while (travelled < screechRange) {
        const float step = screechSpeed * GetWorld().GetTime().fixedDeltaTime;
        travelled += step;
        wave += dir * step;
        for (Player* player : Player::ActivePlayers(GetWorld())) {
            if (!player || !WaveMayHit(*player, match)) continue;
            // Measures to a point 0.3 above the player's position rather than to the position
            // itself.
            if ((PositionOf(*player) + engine::Vec2{0.0f, WaveHeadHeight} - wave).Length() > ScreechHitRadius) continue;
            // WaveMayHit has already ruled out a null Health.
            Hurt(*player->Health(), damage);
            // The wave ends at its first hit, so it hurts at most one player; if two are in reach
            // in the same step, list order decides.
            co_return;
        }
        co_await engine::NextFixedStep();
    }
}

void BatAI::RpcScreechCharge() {
    // A true result means the call was passed on, so the effect is not played here; otherwise this
    // instance draws it. RpcSonicWave follows the same pattern.
    if (ForwardRpc<&BatAI::RpcScreechCharge>()) return;
    BatSonicFx::Charge(&GetObject());
}

void BatAI::RpcSonicWave(engine::Vec2 start, engine::Vec2 dir, float speed, float range) {
    if (ForwardRpc<&BatAI::RpcSonicWave>(start, dir, speed, range)) return;
    BatSonicFx::Wave(GetWorld(), start, dir, speed, range);
}

}  // namespace game
