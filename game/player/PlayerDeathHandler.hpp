#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <vector>

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace game {

class Health;
class PlayerDeathVisual;
class PlayerMove;

/// What a client does with a player object when the server says it died: the body stops where
/// it fell, a spectator of it moves on, and the character fades out. The object stays; the reset
/// between matches switches everything on again.
class PlayerDeathHandler final : public net::NetworkBehaviour {
public:
    static constexpr const char* AlreadyInLobbyLine = "HandleDeath abgebrochen -> Spieler bereits in Lobby";

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleDeath();
    engine::Task ValidateSpectatorNextFrame();

    engine::Handle<Health> health;
    engine::Handle<PlayerDeathVisual> deathVisual;
    std::vector<engine::Handle<engine::Collider>> colliders;
    engine::Handle<engine::RigidBody> rb;
    engine::Handle<PlayerMove> move;
};

}  // namespace game
