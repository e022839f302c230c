/*
 * Turns the death event of a monster's Health into an immediate local shutdown: colliders off,
 * body stopped, then removal, either after the fade of a MonsterDeathVisual or at once without
 * one. The subscription follows enabling and disabling, and relies on Awake having found the
 * Health first.
 */
#include "game/monsters/MonsterDeathHandler.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"

#include "game/combat/Health.hpp"
#include "game/monsters/MonsterDeathVisual.hpp"

namespace game {

void MonsterDeathHandler::Awake() {
    health = GetObject().Get<Health>();
    deathVisual = GetObject().Get<MonsterDeathVisual>();
}

void MonsterDeathHandler::OnEnable() {
    if (Health* own = health.Get()) own->OnDied.Subscribe(this, [this] { HandleDeath(); });
}

void MonsterDeathHandler::OnDisable() {
    if (Health* own = health.Get()) own->OnDied.Unsubscribe(this);
}

void MonsterDeathHandler::HandleDeath() {
    engine::Object& object = GetObject();
    for (engine::Collider* collider : object.GetAll<engine::Collider>()) collider->SetEnabled(false);
    if (auto* body = object.Get<engine::RigidBody>()) {
        body->SetVelocity({});
        body->SetSimulated(false);
    }
    // The server's removal may destroy the object during the fade, so the callback holds a handle
    // and checks it instead of keeping a bare reference.
    const engine::Handle<engine::Object> self = &object;
    const auto removeHere = [self] {
        if (engine::Object* dead = self.Get()) dead->GetWorld().Destroy(*dead);
    };
    if (MonsterDeathVisual* visual = deathVisual.Get()) {
        visual->StartCoroutine(visual->FadeOut(removeHere));
        return;
    }
    removeHere();
}

}  // namespace game
