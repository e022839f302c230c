/*
 * Writes a linearly falling gain to the camera rig on the same object: Shake stores strength and
 * time and applies full strength at once, Update counts the time down.
 */
#include "game/combat/CameraShake.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/CameraRig.hpp"

#include "game/audio/GameSettings.hpp"

namespace game {

CameraShake* CameraShake::Find(const engine::World& world) { return world.FindFirst<CameraShake>(); }

void CameraShake::Shake(float newIntensity, float newDuration) {
    // Read at the start only; a shake already running still dies away.
    if (!GameSettings::Of(GetWorld()).ScreenShake) return;
    intensity = newIntensity;
    duration = newDuration;
    remaining = newDuration;
    ApplyToRig(intensity);
}

void CameraShake::Update() {
    if (remaining <= 0.0f) return;
    remaining -= GetWorld().GetTime().deltaTime;
    // Intensity 2 with half the duration left gives 1.
    ApplyToRig(remaining > 0.0f && duration > 0.0f ? intensity * (remaining / duration) : 0.0f);
}

void CameraShake::ApplyToRig(float amplitude) {
    if (auto* rig = GetObject().Get<engine::CameraRig>()) rig->amplitudeGain = amplitude;
}

}  // namespace game
