#include "engine/render/CameraRig.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"

#include <cmath>

namespace engine {

namespace {

// Rows of the noise field for the two axes, apart so that x and y shake independently.
constexpr float NoiseRowX = 17.31f;
constexpr float NoiseRowY = 61.77f;
// Keeps time zero off the lattice, where the noise is flat.
constexpr float NoisePhase = 0.371f;

}  // namespace

void CameraRig::SetTarget(const Object* target) {
    follow = Handle<Object>(target);
    lookAt = Handle<Object>(target);
    Snap();
}

Vec2 CameraRig::DesiredPosition(const Camera* driven, Vec2 current) const {
    if (const Object* target = follow.Get()) {
        const Rect view = driven ? driven->ViewRect() : Rect{};
        return target->Position().XY() - Vec2{framingOffset.x * view.width, framingOffset.y * view.height};
    }
    if (const Object* target = lookAt.Get()) return target->Position().XY();
    return current;
}

Vec2 CameraRig::Noise(double time) const {
    if (amplitudeGain <= 0.0f) return {};
    const float phase = static_cast<float>(time) * frequencyGain + NoisePhase;
    const float x = (math::PerlinNoise(phase, NoiseRowX) - 0.5f) * 2.0f;
    const float y = (math::PerlinNoise(phase, NoiseRowY) - 0.5f) * 2.0f;
    return {math::Clamp(x, -1.0f, 1.0f) * amplitudeGain, math::Clamp(y, -1.0f, 1.0f) * amplitudeGain};
}

void CameraRig::LateUpdate() {
    Camera* driven = camera.Get() ? camera.Get() : Camera::Main(GetWorld());
    Object& self = GetObject();
    const bool isOnCamera = driven && &driven->GetObject() == &self;
    if (isOnCamera && isFrozen) return;
    // On the camera's own object the last shake is part of the position: take it out first.
    const Vec2 current = self.Position().XY() - (isOnCamera ? shakeOffset : Vec2{});
    const Vec2 desired = DesiredPosition(driven, current);
    Vec2 next = desired;
    if (isPreviousStateValid && damping > 0.0f) {
        const float blend = 1.0f - std::exp(-GetWorld().GetTime().deltaTime / damping);
        next = current + (desired - current) * blend;
    }
    isPreviousStateValid = true;
    const float ownZ = self.Position().z;
    shakeOffset = Noise(GetWorld().GetTime().time);
    if (isOnCamera) {
        self.SetPosition({next.x + shakeOffset.x, next.y + shakeOffset.y, ownZ});
        return;
    }
    self.SetPosition({next.x, next.y, ownZ});
    if (isFrozen || !driven) return;
    Object& cameraObject = driven->GetObject();
    cameraObject.SetPosition({next.x + shakeOffset.x, next.y + shakeOffset.y, cameraObject.Position().z});
}

}  // namespace engine
