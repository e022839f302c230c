#include "game/ui/LocalCameraBinder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/CameraRig.hpp"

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

void LocalCameraBinder::SetCamOffset(float offsetX) {
    if (engine::CameraRig* driven = Rig()) driven->framingOffset.x = offsetX;
}

void LocalCameraBinder::ForceSnap() {
    if (engine::CameraRig* driven = Rig()) driven->Snap();
}

}  // namespace game
