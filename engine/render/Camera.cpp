/*
 * Finds a World's main camera and converts points between world, viewport, screen and draw space.
 * Cameras add themselves to a per-World list when enabled and leave it when disabled, and Main()
 * searches that list. The conversions chain through the viewport, where 0 to 1 spans ViewRect(),
 * and scale by the target size for pixels.
 */
#include "engine/render/Camera.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

/// The World's enabled cameras in the order they were enabled: the main camera is asked for many
/// times a frame, and a search of every object each time cost more than the rest of a frame.
struct EnabledCameras {
    // Not owned; OnDisable must take a camera out before it goes away.
    std::vector<Camera*> cameras;
};

}  // namespace

// The earliest enabled camera tagged "MainCamera" wins, otherwise the earliest enabled one. Null
// when none is enabled.
Camera* Camera::Main(const World& world) {
    const EnabledCameras* enabled = world.FindService<EnabledCameras>();
    if (!enabled) return nullptr;
    Camera* first = nullptr;
    for (Camera* camera : enabled->cameras) {
        if (camera->GetObject().Tag() == "MainCamera") return camera;
        if (!first) first = camera;
    }
    return first;
}

void Camera::OnEnable() { GetWorld().Service<EnabledCameras>().cameras.push_back(this); }

void Camera::OnDisable() {
    if (EnabledCameras* enabled = GetWorld().FindService<EnabledCameras>()) std::erase(enabled->cameras, this);
}

void Camera::SetTargetSize(Vec2 pixels) {
    // A zero or negative size is ignored and the previous one kept, because ScreenToViewportPoint
    // divides by it.
    if (pixels.x > 0.0f && pixels.y > 0.0f) targetSize = pixels;
}

Rect Camera::ViewRect() const {
    // The orthographic size is half the view height: size 5 with aspect 2 gives a view 20 wide and
    // 10 high.
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect();
    return Rect::FromCenter(GetObject().Position().XY(), {2.0f * halfWidth, 2.0f * halfHeight});
}

// With view.x = -10 and width 20, world x = 5 becomes 0.75. The z result is the offset from the
// camera, which ViewportToWorldPoint adds back.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Rect view = ViewRect();
    return {(world.x - view.x) / view.width, (world.y - view.y) / view.height, world.z - GetObject().Position().z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    const Rect view = ViewRect();
    return {view.x + viewport.x * view.width, view.y + viewport.y * view.height, GetObject().Position().z + viewport.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
    return {viewport.x * targetSize.x, viewport.y * targetSize.y, viewport.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    return {screen.x / targetSize.x, screen.y / targetSize.y, screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Vec2 Camera::WorldToDrawPoint(Vec2 world) const {
    const Vec3 screen = WorldToScreenPoint(world);
    // Screen y grows upward and draw y downward: on a target 600 high, screen y 150 becomes 450.
    return {screen.x, targetSize.y - screen.y};
}

float Camera::SnapToPixelGrid(float value, float pixelsPerUnit) {
    if (pixelsPerUnit <= 0.0f) return value;
    // Rounds to the nearest whole pixel, then returns to units: 1.03 at 32 pixels per unit is
    // 32.96, rounded to 33, giving 1.03125.
    return std::round(value * pixelsPerUnit) / pixelsPerUnit;
}

Vec3 Camera::SnapToPixelGrid(Vec3 point, float pixelsPerUnit) {
    // Depth stays unsnapped.
    return {SnapToPixelGrid(point.x, pixelsPerUnit), SnapToPixelGrid(point.y, pixelsPerUnit), point.z};
}

}  // namespace engine
