#include "game/ui/LocalCameraBinder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/CameraRig.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <vector>

namespace game {

LocalCameraBinder* LocalCameraBinder::Find(engine::World& world) { return world.FindFirst<LocalCameraBinder>(); }

engine::CameraRig* LocalCameraBinder::Rig() {
    if (!rig) rig = GetObject().GetInChildren<engine::CameraRig>(true);
    return rig.Get();
}

void LocalCameraBinder::SetTarget(const engine::Object& newTarget) {
    target = &newTarget;
    if (engine::CameraRig* driven = Rig()) driven->SetTarget(&newTarget);
}

void LocalCameraBinder::FreezeCam() {
    target.Reset();
    if (engine::CameraRig* driven = Rig()) {
        driven->SetTarget(nullptr);
        driven->SetFrozen(true);
    }
}

void LocalCameraBinder::UnfreezeCamera(const engine::Object& newTarget) {
    if (engine::CameraRig* driven = Rig()) driven->SetFrozen(false);
    SetTarget(newTarget);
    ForceSnap();
}

void LocalCameraBinder::StartSpectating() {
    isSpectating = true;
    target.Reset();
    if (engine::CameraRig* driven = Rig()) driven->SetTarget(nullptr);
}

void LocalCameraBinder::StopSpectating() {
    target.Reset();
    isSpectating = false;
    if (engine::CameraRig* driven = Rig()) driven->SetTarget(nullptr);
}

namespace {

bool IsWatchable(const engine::Object& player, int matchId) {
    const auto* record = player.Get<LobbyPlayer>();
    const auto* health = player.Get<Health>();
    return player.IsActiveInHierarchy() && record && record->currentMatchId.Get() >= 0 &&
           record->currentMatchId.Get() == matchId && health && health->IsAlive();
}

}  // namespace

void LocalCameraBinder::ValidateSpectatorTarget() {
    if (!isSpectating) return;
    const Player* local = Player::LocalPlayer(GetWorld());
    const auto* localRecord = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    const int matchId = localRecord ? localRecord->currentMatchId.Get() : -1;
    const engine::Object* watched = target.Get();
    if (watched && IsWatchable(*watched, matchId)) return;
    const std::vector<Player*> players = Player::ActivePlayers(GetWorld());
    const auto current = std::ranges::find_if(players, [watched](const Player* player) { return &player->GetObject() == watched; });
    const std::size_t start = current == players.end() ? 0 : static_cast<std::size_t>(current - players.begin()) + 1;
    for (std::size_t step = 0; step < players.size(); ++step) {
        const Player* candidate = players[(start + step) % players.size()];
        if (candidate == local || !IsWatchable(candidate->GetObject(), matchId)) continue;
        SetTarget(candidate->GetObject());
        return;
    }
}

void LocalCameraBinder::SetCamOffset(float offsetX) {
    if (engine::CameraRig* driven = Rig()) driven->framingOffset.x = offsetX;
}

void LocalCameraBinder::ForceSnap() {
    if (engine::CameraRig* driven = Rig()) driven->Snap();
}

}  // namespace game
