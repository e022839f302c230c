/*
 * Gives the monster behaviours their common ground: Awake looks up the object's core, hit points
 * and collider, and the small helpers wrap them with a fallback for when one is absent. SetTarget
 * and UnsubscribeTarget keep one rule, that the brain listens to the death of the player in
 * targetPlayer and to no former one. A derived Awake has to call this one before it steers or
 * reads those pointers.
 */
#include "game/monsters/MonsterBrain.hpp"

#include "engine/core/Object.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/Health.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

namespace game {
namespace {

constexpr float MinMoveSquared = 1e-7f;

}  // namespace

void MonsterBrain::Awake() {
    engine::Object& self = GetObject();
    monster = self.Get<Monster>();
    ownHealth = self.Get<Health>();
    steering.Bind(self, self.Get<engine::Collider>());
}

bool MonsterBrain::IsDead() const { return ownHealth && !ownHealth->IsAlive(); }

bool MonsterBrain::IsRising() const { return monster && monster->IsRising(); }

float MonsterBrain::SpeedMul() const { return ownHealth ? ownHealth->SpeedFactor() : 1.0f; }

int MonsterBrain::MatchId() const { return monster ? monster->matchId.Get() : -1; }

engine::Vec2 MonsterBrain::Position() const { return GetObject().Position().XY(); }

void MonsterBrain::Freeze() {
    if (auto* body = GetObject().Get<engine::RigidBody>()) body->SetVelocity({});
}

void MonsterBrain::MoveFreely(engine::Vec2 delta) {
    // The squared length is compared with a squared limit, which spares a square root.
    if (delta.SqrLength() > MinMoveSquared) PlaceAt(Position() + delta);
}

void MonsterBrain::PlaceAt(engine::Vec2 position) {
    const float depth = GetObject().Position().z;
    GetObject().SetPosition({position.x, position.y, depth});
}

int MonsterBrain::ScaledDamage(int baseDamage) const {
    return monster ? monster->ScaledDamage(baseDamage) : baseDamage;
}

int MonsterBrain::Hurt(Health& target, int damage) {
    return target.TakeDamage(damage, GetObject().Get<net::NetworkIdentity>(), false, false);
}

void MonsterBrain::Alert() {
    if (monster) monster->Alert();
}

// The death callback captures `this`, so it must not outlive the brain.
void MonsterBrain::OnDestroy() { UnsubscribeTarget(); }

void MonsterBrain::SetTarget(Player* newTarget) {
    if (newTarget == targetPlayer.Get()) return;
    // The old player has to be left before the handle changes, or its subscription could no longer
    // be found.
    UnsubscribeTarget();
    targetPlayer = newTarget;
    if (Health* health = newTarget ? newTarget->Health() : nullptr) {
        health->OnDiedServer.Subscribe(this, [this] {
            if (IsServerActive()) OnTargetDied();
        });
    }
}

void MonsterBrain::UnsubscribeTarget() {
    // A player that is already gone makes the handle null, and there is nothing left to undo.
    if (Player* old = targetPlayer.Get(); old && old->Health()) old->Health()->OnDiedServer.Unsubscribe(this);
}

}  // namespace game
