#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"
#include "engine/ui/LayoutSnapshot.hpp"

#include <functional>

namespace engine {
class Camera;
}

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

/// The root of a UI tree (or a nested canvas with its own draw order). A screen-space root
/// covers the screen: its world units are screen pixels and its rect is the screen divided by
/// the scale factor. A world-space canvas sits in the world and reaches the screen through the
/// camera projection it is given. A new canvas starts the World's event system and, when a
/// renderer is open, the UI draw pass.
class Canvas : public Component {
public:
    using WorldToScreenFunction = std::function<Vec2(Vec3)>;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    /// A nested canvas with this set draws (and takes pointer hits) by its own sorting order.
    bool overrideSorting = false;
    bool isPixelPerfect = false;
    /// The world units of one canvas unit of 1 at scale 1, as the scaler sets it (32).
    float referencePixelsPerUnit = 32.0f;

    [[nodiscard]] float ScaleFactor() const { return scaleFactor; }
    /// Used as is without a CanvasScaler; a scaler overwrites it at each layout pass.
    void SetScaleFactor(float factor) { scaleFactor = factor > 0.0f ? factor : 1.0f; }

    [[nodiscard]] bool IsRootCanvas() const;
    [[nodiscard]] Canvas& RootCanvas();
    [[nodiscard]] const Canvas& RootCanvas() const;
    /// Its own order when root or overriding, else the order of the canvas above it.
    [[nodiscard]] int EffectiveSortingOrder() const;

    /// The camera's world-to-screen projection, for world-space canvases.
    void SetWorldToScreen(WorldToScreenFunction projection) { worldToScreen = std::move(projection); }
    /// Projects through this camera while it exists (a world-space health bar or name tag).
    void SetWorldCamera(const Camera& camera);
    [[nodiscard]] Vec2 WorldToScreen(Vec3 worldPoint) const;
    /// Inverts the projection on this canvas's plane; false when it is edge-on.
    bool ScreenToWorld(Vec2 screenPoint, Vec3& worldPoint) const;

    /// The screen in pixels: the input service's size, or 640 × 360 before one is known.
    [[nodiscard]] Vec2 ScreenSize() const;
    /// Root canvases: applies the scaler and the screen, then rebuilds every layout below unless
    /// nothing it reads changed since the last rebuild.
    void UpdateLayout();

    void Awake() override;
    void OnDestroy() override;

private:
    void FitScreen();

    float scaleFactor = 1.0f;
    WorldToScreenFunction worldToScreen;
    LayoutSnapshot laidOut;
};

}  // namespace engine::ui
