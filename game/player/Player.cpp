#include "game/player/Player.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"

#include "game/combat/Health.hpp"
#include "game/input/GameInput.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>

namespace game {
namespace {

struct PlayerRegistry {
    std::vector<engine::Handle<Player>> players;
    engine::Handle<Player> localPlayer;
};

}  // namespace

Player::Player() {
    RegisterRpc<&Player::RpcResetPlayerState>("RpcResetPlayerState");
    RegisterRpc<&Player::RpcResetPlayerStateVis>("RpcResetPlayerStateVis");
    RegisterRpc<&Player::RpcHideForTransition>("RpcHideForTransition");
}

std::vector<Player*> Player::ActivePlayers(const engine::World& world) {
    std::vector<Player*> players;
    if (const auto* registry = world.FindService<PlayerRegistry>()) {
        for (const engine::Handle<Player>& handle : registry->players) {
            if (Player* player = handle.Get(); player && !player->IsDestroyed()) players.push_back(player);
        }
    }
    return players;
}

Player* Player::LocalPlayer(const engine::World& world) {
    const auto* registry = world.FindService<PlayerRegistry>();
    return registry ? registry->localPlayer.Get() : nullptr;
}

game::Health* Player::Health() const { return health.Get(); }

void Player::Awake() {
    GetWorld().Service<PlayerRegistry>().players.emplace_back(this);
    health = GetObject().Get<game::Health>();
}

void Player::OnDestroy() {
    auto& registry = GetWorld().Service<PlayerRegistry>();
    const engine::Handle<Player> self(this);
    std::erase_if(registry.players, [&self](const engine::Handle<Player>& player) { return player == self || !player; });
    if (registry.localPlayer == self) registry.localPlayer.Reset();
}

void Player::OnStartLocalPlayer() { GetWorld().Service<PlayerRegistry>().localPlayer = this; }

void Player::OnStopClient() {
    auto& registry = GetWorld().Service<PlayerRegistry>();
    if (registry.localPlayer == engine::Handle<Player>(this)) registry.localPlayer.Reset();
}

void Player::Update() {
    if (!IsClientActive() || !IsOwned()) return;
    using engine::input::KeyCode;
    const auto& input = GetWorld().Service<engine::input::Input>();
    const bool isShift = input.GetKey(KeyCode::LeftShift) || input.GetKey(KeyCode::RightShift);
    if (isShift && input.GetKeyDown(KeyCode::F3)) GameInput::ToggleForceTouch(GetWorld());
}

void Player::SetInMatch(bool inMatch) {
    PlayerDeathVisual* visual = deathVisual.Get();
    if (!visual) return;
    if (inMatch) {
        visual->ShowHealthBar();
    } else {
        visual->HideHealthBar();
    }
}

// Only the server moves the body, so a client leaves it out of its simulation.
void Player::SwitchBodyOn() {
    if (engine::RigidBody* body = rb.Get()) body->SetSimulated(IsServerActive());
    for (engine::Collider* collider : GetObject().GetAll<engine::Collider>()) collider->SetEnabled(true);
    if (PlayerMove* move = movement.Get()) move->SetEnabled(true);
}

void Player::ResetPlayerState() {
    if (!ServerGuard("Player.ResetPlayerState")) return;
    SwitchBodyOn();
    if (game::Health* own = health.Get()) own->RestoreFullHealth();
    if (auto* stats = GetObject().Get<PlayerStats>()) stats->ResetCraftBuffs();
    RpcResetPlayerState();
}

void Player::ResetPlayerStateVis() {
    if (!ServerGuard("Player.ResetPlayerStateVis")) return;
    RpcResetPlayerStateVis();
}

void Player::HideForTransition() {
    if (!ServerGuard("Player.HideForTransition")) return;
    RpcHideForTransition();
}

void Player::RpcResetPlayerState() {
    if (ForwardRpc<&Player::RpcResetPlayerState>()) return;
    SwitchBodyOn();
}

void Player::RpcResetPlayerStateVis() {
    if (ForwardRpc<&Player::RpcResetPlayerStateVis>()) return;
    if (PlayerDeathVisual* visual = deathVisual.Get()) {
        visual->SetHiddenForTransition(false);
        visual->ResetVisual();
    }
}

void Player::RpcHideForTransition() {
    if (ForwardRpc<&Player::RpcHideForTransition>()) return;
    if (PlayerDeathVisual* visual = deathVisual.Get()) visual->SetHiddenForTransition(true);
}

}  // namespace game
