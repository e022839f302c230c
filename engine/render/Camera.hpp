#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"

namespace engine {

class World;

/// Orthographic camera at its object's x and y. Screen points are target pixels with the origin
/// at the bottom-left (as input reports them); viewport points run 0..1 over the target; z of a
/// screen or viewport point is the distance in front of the camera along z.
class Camera : public Component {
public:
    /// Art pixels per world unit: the grid sprites are drawn on.
    static constexpr float GridPixelsPerUnit = 32.0f;

    /// Half the view height in world units (640×360 at 32 pixels a unit: 5.625).
    float orthographicSize = 5.625f;
    Color backgroundColor = Color::Black;

    /// The first active camera whose object is tagged "MainCamera", else the first one enabled.
    [[nodiscard]] static Camera* Main(const World& world);

    void OnEnable() override;
    void OnDisable() override;

    /// The Renderer sets this each frame; 640×360 until then (and in a headless World). While the
    /// world is drawn at art size, world drawables see that size.
    void SetTargetSize(Vec2 pixels);
    [[nodiscard]] Vec2 TargetSize() const { return targetSize; }
    [[nodiscard]] float Aspect() const { return targetSize.x / targetSize.y; }
    /// Target pixels per world unit.
    [[nodiscard]] float PixelsPerUnit() const { return targetSize.y / (2.0f * orthographicSize); }
    /// The world rectangle the camera sees.
    [[nodiscard]] Rect ViewRect() const;

    [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world) const;
    [[nodiscard]] Vec3 ScreenToWorldPoint(Vec3 screen) const;
    [[nodiscard]] Vec3 WorldToViewportPoint(Vec3 world) const;
    [[nodiscard]] Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    [[nodiscard]] Vec3 ScreenToViewportPoint(Vec3 screen) const;
    [[nodiscard]] Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    /// Draw coordinates: target pixels with the origin at the top-left.
    [[nodiscard]] Vec2 WorldToDrawPoint(Vec2 world) const;

    /// Rounds to the nearest multiple of 1 / pixelsPerUnit (the 1/32-unit pixel grid by default).
    [[nodiscard]] static float SnapToPixelGrid(float value, float pixelsPerUnit = GridPixelsPerUnit);
    [[nodiscard]] static Vec3 SnapToPixelGrid(Vec3 point, float pixelsPerUnit = GridPixelsPerUnit);

private:
    Vec2 targetSize{640.0f, 360.0f};
};

}  // namespace engine
