/*
 * Keeps a handle to the watched object and pushes each change of it to the camera rig, which does
 * the actual following. Spectating is a flag on top of that: while it is set, Space and a failed
 * validation both go through SetNextSpectatorTarget, which picks from a candidate list built
 * afresh on each call. When that list is empty the rig loses its target and is placed over the
 * match centre. A missing rig is tolerated throughout, so the target can be recorded before a rig
 * is found.
 */
#include "game/ui/LocalCameraBinder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/CameraRig.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"

#include <algorithm>

namespace game {

LocalCameraBinder* LocalCameraBinder::Find(engine::World& world) { return world.FindFirst<LocalCameraBinder>(); }

engine::CameraRig* LocalCameraBinder::Rig() {
    // The child search runs only while the handle is empty; a rig assigned from outside is used as
    // it is.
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
    // The order matters: the rig runs again first, then gets its target, and the snap comes last
    // so that it jumps to the new target.
    if (engine::CameraRig* driven = Rig()) driven->SetFrozen(false);
    SetTarget(newTarget);
    ForceSnap();
}

void LocalCameraBinder::StartSpectating() {
    isSpectating = true;
    if (SetNextSpectatorTarget(+1)) return;
    // Also covers a missing local player or lobby record, where SetNextSpectatorTarget returns
    // before it touches the rig.
    if (engine::CameraRig* driven = Rig()) driven->SetTarget(nullptr);
}

void LocalCameraBinder::StopSpectating() {
    target.Reset();
    isSpectating = false;
}

std::vector<Player*> LocalCameraBinder::SpectatorCandidates() const {
    std::vector<Player*> candidates;
    const Player* local = Player::LocalPlayer(GetWorld());
    const auto* localRecord = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    if (!localRecord) return candidates;
    for (Player* player : Player::ActivePlayers(GetWorld())) {
        if (player == local || !player->IsActiveAndEnabled()) continue;
        const engine::Object& object = player->GetObject();
        const auto* health = object.Get<Health>();
        const auto* record = object.Get<LobbyPlayer>();
        if (!health || !health->IsAlive() || !record) continue;
        if (record->currentMatchId.Get() == localRecord->currentMatchId.Get()) candidates.push_back(player);
    }
    return candidates;
}

bool LocalCameraBinder::SetNextSpectatorTarget(int direction) {
    const Player* local = Player::LocalPlayer(GetWorld());
    const auto* localRecord = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    if (!localRecord) return false;
    const std::vector<Player*> candidates = SpectatorCandidates();
    if (candidates.empty()) {
        LookAtMatchCenter(localRecord->currentMatchCenter.Get());
        return false;
    }
    const engine::Object* watched = target.Get();
    const auto current = std::ranges::find_if(candidates, [watched](const Player* player) { return &player->GetObject() == watched; });
    const int count = static_cast<int>(candidates.size());
    int index = 0;
    // A watched player who is no longer a candidate is not found, so the choice starts again at
    // index 0 in either direction.
    if (current != candidates.end()) {
        index = (static_cast<int>(current - candidates.begin()) + direction) % count;
        // The remainder keeps its sign in C++: with three candidates, going back from 0 gives -1,
        // and adding 3 gives 2, the last one.
        if (index < 0) index += count;
    }
    SetTarget(candidates[static_cast<std::size_t>(index)]->GetObject());
    return true;
}

void LocalCameraBinder::LookAtMatchCenter(engine::Vec3 center) {
    target.Reset();
    engine::CameraRig* driven = Rig();
    if (!driven) return;
    driven->SetTarget(nullptr);
    engine::Object& rigObject = driven->GetObject();
    // Only x and y move to the centre; the rig keeps its own depth.
    rigObject.SetPosition({center.x, center.y, rigObject.Position().z});
}

void LocalCameraBinder::ValidateSpectatorTarget() {
    const engine::Object* watched = target.Get();
    // With no target, as while the match centre is shown, nothing is checked and no new player is
    // picked.
    if (!isSpectating || !watched) return;
    const auto* record = watched->Get<LobbyPlayer>();
    const auto* health = watched->Get<Health>();
    if (!record || record->currentMatchId.Get() == -1 || !health || health->IsDead.Get()) SetNextSpectatorTarget(+1);
}

void LocalCameraBinder::Update() {
    if (!isSpectating) return;
    const auto* input = GetWorld().FindService<engine::input::Input>();
    if (input && input->GetKeyDown(engine::input::KeyCode::Space)) SetNextSpectatorTarget(+1);
}

void LocalCameraBinder::SetCamOffset(float offsetX) {
    if (engine::CameraRig* driven = Rig()) driven->framingOffset.x = offsetX;
}

void LocalCameraBinder::ForceSnap() {
    if (engine::CameraRig* driven = Rig()) driven->Snap();
}

}  // namespace game
