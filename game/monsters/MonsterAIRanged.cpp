/*
 * Drives a throwing monster on the server with two loops and a coroutine that meet in currentState
 * and targetPlayer. Update picks the target and sorts its distance into a state, and FixedUpdate
 * walks accordingly. ThrowLoop, started with the server, wakes after each cooldown and throws if
 * the state is Attack at that moment. Knockback replaces walking for the step but does not hold
 * back the throw timer.
 */
#include "game/monsters/MonsterAIRanged.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

namespace game {
namespace {

constexpr const char* Tag = "Monster";

engine::Vec2 PositionOf(const engine::Component& component) { return component.GetObject().Position().XY(); }

}  // namespace

void MonsterAIRanged::Awake() {
    MonsterBrain::Awake();
    sprite = GetObject().GetInChildren<engine::SpriteRenderer>();
    randomDirection = MonsterSteering::RandomDirection(GetWorld().random);
}

void MonsterAIRanged::OnStartServer() { StartCoroutine(ThrowLoop()); }

void MonsterAIRanged::Face(float directionX) {
    // A purely vertical direction keeps the last facing, so the sprite does not flip back and
    // forth when x is 0.
    if (sprite && directionX != 0.0f) sprite->isFlippedX = directionX > 0.0f;
}

void MonsterAIRanged::Update() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    Player* candidate = Monster::NearestTarget(GetWorld(), Position(), MatchId(), Monster::NoLimit);
    if (candidate != targetPlayer.Get()) SetTarget(candidate);
    if (Player* target = targetPlayer.Get()) {
        const float distance = (PositionOf(*target) - PositionOf(*this)).Length();
        if (distance <= aggroRange) {
            if (currentState == State::RandomMove) Alert();
            // With the defaults a target at 9 units leaves the monster wandering, at 6 it is
            // chased and at 3 it is attacked. The borders count inward: exactly 8 is Chase and
            // exactly 4 is Attack.
            currentState = distance > shootDistance ? State::Chase : State::Attack;
            return;
        }
    }
    currentState = State::RandomMove;
}

void MonsterAIRanged::FixedUpdate() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    const float dt = GetWorld().GetTime().fixedDeltaTime;
    if (monster) {
        if (const Monster::KnockbackStep push = monster->TickKnockback(dt); push.busy) {
            steering.MoveUnlessBlocked(push.delta);
            return;
        }
    }
    if (currentState == State::RandomMove) {
        Wander(dt);
    } else {
        // Chase and Attack share this walk, so the monster goes on closing in while it already
        // throws.
        Approach(dt);
    }
}

void MonsterAIRanged::Wander(float dt) {
    randomTimer -= dt;
    if (randomTimer <= 0.0f) {
        randomTimer = randomMoveInterval;
        randomDirection = MonsterSteering::RandomDirection(GetWorld().random);
    }
    Face(randomDirection.x);
    steering.MoveUnlessBlocked(randomDirection * (moveSpeed * SpeedMul() * WanderSpeedFactor * dt));
}

void MonsterAIRanged::Approach(float dt) {
    Player* target = targetPlayer.Get();
    if (!target) return;
    const engine::Vec2 gap = PositionOf(*target) - PositionOf(*this);
    const float distance = gap.Length();
    const engine::Vec2 direction = distance > 0.0f ? gap * (1.0f / distance) : engine::Vec2{};
    Face(direction.x);
    // With the defaults it stops at 4.0 - 0.4 = 3.6 units, so a target that backs off slightly
    // stays within shootDistance and the state does not flicker between Attack and Chase.
    if (distance > shootDistance - StandMargin) steering.SteerMove(direction, moveSpeed * SpeedMul() * dt);
}

engine::Task MonsterAIRanged::ThrowLoop() {
    while (true) {
        // The wait comes first so that each pass suspends, even those that end in `continue`;
        // without it the loop would spin forever. The cooldown is read again on each pass, so a
        // changed weapon counts from the next wait. The timer does not restart on entering Attack,
        // so the first throw can come at once or up to a full cooldown later.
        co_await engine::Seconds(weapon ? weapon->attackCooldown : UnarmedWait);
        if (currentState != State::Attack) continue;
        if (IsDead()) co_return;
        if (targetPlayer.Get()) ThrowWeapon();
    }
}

void MonsterAIRanged::ThrowWeapon() {
    if (!weapon || weapon->projectilePrefab.empty()) return;
    engine::Object* point = throwPoint.Get();
    if (!point) {
        // The throw is tried again after each cooldown, so the flag keeps the log to one warning
        // per monster.
        if (!hasWarnedNoThrowPoint)
            engine::log::Warn(Tag, "{} has no throw point and cannot throw.", GetObject().Name());
        hasWarnedNoThrowPoint = true;
        return;
    }
    Player* target = targetPlayer.Get();
    if (!target) return;
    engine::Object* shot = GetWorld().Instantiate(weapon->projectilePrefab, point->Position());
    auto* projectile = shot ? shot->Get<ThrowableWeapon>() : nullptr;
    if (!projectile) {
        // A template without a ThrowableWeapon is removed before it is spawned on the network, so
        // no stray object is left in the world.
        if (shot) GetWorld().Destroy(*shot);
        return;
    }
    const int damage = ScaledDamage(weapon->damage);
    // Damage, owner, speed, lifetime and direction are set before Spawn, so the projectile is
    // fully set up when the server announces it.
    projectile->Init(damage, GetObject().Get<net::NetworkIdentity>(), weapon->projectileSpeed, weapon->GetLifetime(),
                     false);
    // Aimed from the throw point, not from the monster's own position. An offset of (3, 4) has
    // length 5 and gives the direction (0.6, 0.8, 0); a zero offset gives a zero direction.
    const engine::Vec2 aim = PositionOf(*target) - point->Position().XY();
    const float length = aim.Length();
    projectile->ThrowInDirection(length > 0.0f ? engine::Vec3{aim.x / length, aim.y / length, 0.0f} : engine::Vec3{});
    Network().Server().Spawn(*shot);
    if (!throwSound.empty()) GameAudio::PlayAt(GetWorld(), throwSound, point->Position(), 1.0f, 0.0f);
}

void MonsterAIRanged::StopAttack() {
    if (!ServerGuard("MonsterAIRanged.StopAttack")) return;
    // The handle must still point at the player here, since the death subscription is reached
    // through it. Projectiles already thrown are not touched.
    UnsubscribeTarget();
    targetPlayer.Reset();
    currentState = State::RandomMove;
}

}  // namespace game
