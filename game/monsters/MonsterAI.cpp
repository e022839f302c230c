/*
 * Drives a melee monster on the server through two loops that share currentState and targetPlayer.
 * Update picks the target and the state; FixedUpdate applies a knockback if one is running,
 * otherwise wanders or chases, and then lets HitCheck look for a hit. The swing itself lives in
 * the animator: Chase raises isAttack within stopDistance, and HitCheck reads that flag and the
 * clip's time to place the damage. Both loops do nothing for a dead monster and hold a rising one
 * still.
 */
#include "game/monsters/MonsterAI.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/combat/Health.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

#include <cmath>

namespace game {
namespace {

engine::Vec2 PositionOf(const engine::Component& component) { return component.GetObject().Position().XY(); }

}  // namespace

void MonsterAI::Awake() {
    MonsterBrain::Awake();
    animator = GetObject().Get<engine::Animator>();
    randomDirection = MonsterSteering::RandomDirection(GetWorld().random);
}

void MonsterAI::SetBool(const char* name, bool value) {
    if (animator) animator->SetBool(name, value);
}

void MonsterAI::Face(engine::Vec2 direction) {
    if (!animator) return;
    animator->SetFloat("moveX", direction.x);
    animator->SetFloat("moveY", direction.y);
}

void MonsterAI::Update() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    Player* candidate = Monster::NearestTarget(GetWorld(), Position(), MatchId(), Monster::NoLimit);
    // The candidate may be null, in which case SetTarget drops the old player together with its
    // death subscription.
    if (candidate != targetPlayer.Get()) SetTarget(candidate);
    Player* target = targetPlayer.Get();
    if (!target) {
        currentState = State::RandomMove;
        SetBool("isAttack", false);
        return;
    }
    const float distance = (PositionOf(*target) - PositionOf(*this)).Length();
    if (distance < aggroRange) {
        // Alerting just on the way out of RandomMove gives one alert per chase instead of one per
        // frame.
        if (currentState == State::RandomMove) Alert();
        currentState = State::Chase;
    } else if (currentState == State::Chase || currentState == State::Attack) {
        // The player stays the target beyond aggroRange; the next wandering step lowers isAttack.
        currentState = State::RandomMove;
    }
}

void MonsterAI::FixedUpdate() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    const float dt = GetWorld().GetTime().fixedDeltaTime;
    if (monster) {
        const Monster::KnockbackStep push = monster->TickKnockback(dt);
        if (push.busy) {
            if (push.stunned) {
                SetBool("isAttack", false);
                hasDealtDamage = false;
            }
            steering.MoveUnlessBlocked(push.delta);
            // A push without a stun leaves the swing running, so its hit still has to be checked
            // on this step.
            if (!push.stunned) HitCheck();
            return;
        }
    }
    if (currentState == State::RandomMove) {
        Wander(dt);
    } else if (currentState == State::Chase || currentState == State::Attack) {
        Chase(dt);
    }
    HitCheck();
}

void MonsterAI::Wander(float dt) {
    currentState = State::RandomMove;
    SetBool("isAttack", false);
    SetBool("isMoving", true);
    hasDealtDamage = false;
    // The timer starts at 0, so the first wandering step draws a direction. With the default
    // settings and a speed factor of 1, a step of 0.02 s covers 1.0 * 0.4 * 0.02 = 0.008 units.
    randomTimer -= dt;
    if (randomTimer <= 0.0f) {
        randomTimer = randomMoveInterval;
        randomDirection = MonsterSteering::RandomDirection(GetWorld().random);
    }
    Face(randomDirection);
    steering.MoveUnlessBlocked(randomDirection * (moveSpeed * SpeedMul() * WanderSpeedFactor * dt));
}

void MonsterAI::Chase(float dt) {
    Player* target = targetPlayer.Get();
    if (!target) return;
    const engine::Vec2 gap = PositionOf(*target) - PositionOf(*this);
    const float distance = gap.Length();
    // Standing exactly on the target gives a zero direction instead of a division by zero.
    const engine::Vec2 direction = distance > 0.0f ? gap * (1.0f / distance) : engine::Vec2{};
    Face(direction);
    if (distance > stopDistance) {
        SetBool("isAttack", false);
        SetBool("isMoving", true);
        steering.SteerMove(direction, moveSpeed * SpeedMul() * dt);
    } else {
        SetBool("isMoving", false);
        SetBool("isAttack", true);
    }
}

void MonsterAI::HitCheck() {
    Player* target = targetPlayer.Get();
    if (!target || !target->Health() || !target->Health()->IsAlive()) {
        StopAttack();
        return;
    }
    if (!animator || !animator->GetBool("isAttack")) {
        // With the flag down the swing is over, so the next one starts with its hit unspent and
        // its marks counted from 0.
        hasDealtDamage = false;
        lastSwingTime = -1.0;
        return;
    }
    // The flag can be up before the animator has entered the tagged state, and the time read then
    // would belong to another clip. hasDealtDamage is left alone here.
    if (!animator->IsTag(AttackTag)) {
        lastSwingTime = -1.0;
        return;
    }
    const double now = animator->NormalizedTime();
    RunSwingMarks(lastSwingTime < 0.0 ? 0.0 : lastSwingTime, now);
    lastSwingTime = now;
    const double phase = now - std::floor(now);
    // RunSwingMarks tries once as the window opens; this test keeps trying until it closes, so a
    // player who steps into reach at phase 0.58 is still hit.
    if (phase >= HitWindowStart && phase < HitWindowEnd) TryHit();
}

// A physics step may jump over the short hit window or the reset point of a quick clip: every
// mark passed since the last step counts, in the order the clip passed them.
void MonsterAI::RunSwingMarks(double from, double to) {
    // The interval excludes `from` and includes `to`, so a mark that falls exactly on a step
    // counts once. Going from 0.9 to 1.6 passes the reset at 0.95, then the hit at 1.55, which
    // allows a second hit within one step.
    if (to <= from) return;
    for (double loop = std::floor(from); loop <= std::floor(to); loop += 1.0) {
        if (const double hit = loop + HitWindowStart; from < hit && hit <= to) TryHit();
        if (const double reset = loop + SwingReset; from < reset && reset <= to) hasDealtDamage = false;
    }
}

void MonsterAI::TryHit() {
    Player* target = targetPlayer.Get();
    Health* health = target ? target->Health() : nullptr;
    if (hasDealtDamage || !health) return;
    if ((PositionOf(*target) - PositionOf(*this)).Length() > stopDistance + HitReach) return;
    // Set before Hurt, so that if the death callback runs StopAttack inside that call, its reset
    // of the flag is not overwritten.
    hasDealtDamage = true;
    Hurt(*health, ScaledDamage(attackDamage));
    if (!health->IsAlive()) StopAttack();
}

void MonsterAI::StopAttack() {
    if (!ServerGuard("MonsterAI.StopAttack")) return;
    hasDealtDamage = false;
    SetBool("isAttack", false);
    SetBool("isMoving", false);
    // Must come before the Reset, because the subscription is found through targetPlayer.
    UnsubscribeTarget();
    targetPlayer.Reset();
    currentState = State::RandomMove;
}

}  // namespace game
