/*
 * Freezes a player object when its Health reports a death and starts the fade. The subscription
 * follows the component's enabled state, and HandleDeath works on the components cached in Awake.
 * Player::SwitchBodyOn later turns movement, colliders and, on the server, the body on again.
 */
#include "game/player/PlayerDeathHandler.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/LocalCameraBinder.hpp"

namespace game {

void PlayerDeathHandler::Awake() {
    engine::Object& object = GetObject();
    health = object.Get<Health>();
    deathVisual = object.Get<PlayerDeathVisual>();
    for (engine::Collider* collider : object.GetAll<engine::Collider>()) colliders.emplace_back(collider);
    rb = object.Get<engine::RigidBody>();
    move = object.Get<PlayerMove>();
}

void PlayerDeathHandler::OnEnable() {
    if (Health* own = health.Get()) own->OnDied.Subscribe(this, [this] { HandleDeath(); });
}

void PlayerDeathHandler::OnDisable() {
    if (Health* own = health.Get()) own->OnDied.Unsubscribe(this);
}

void PlayerDeathHandler::HandleDeath() {
    // A negative match id means the player is back in the lobby, where a late death must not
    // freeze it. Without a LobbyPlayer the death is handled.
    if (const auto* record = GetObject().Get<LobbyPlayer>(); record && record->currentMatchId.Get() < 0) {
        engine::log::Info("player", AlreadyInLobbyLine);
        return;
    }
    if (PlayerMove* movement = move.Get()) movement->SetEnabled(false);
    for (const auto& handle : colliders) {
        if (engine::Collider* collider = handle.Get()) collider->SetEnabled(false);
    }
    if (engine::RigidBody* body = rb.Get()) {
        // Cleared so the body does not carry its old speed into the next simulation.
        body->SetVelocity({});
        body->SetSimulated(false);
    }
    StartCoroutine(ValidateSpectatorNextFrame());
    if (PlayerDeathVisual* visual = deathVisual.Get()) visual->StartCoroutine(visual->FadeOut([] {}));
}

engine::Task PlayerDeathHandler::ValidateSpectatorNextFrame() {
    // Puts the check after everything else that handles this death in the current frame.
    co_await engine::NextFrame();
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(GetWorld())) binder->ValidateSpectatorTarget();
}

}  // namespace game
