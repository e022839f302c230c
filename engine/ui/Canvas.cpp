/*
 * Ties a UI tree to the screen: it finds the root canvas, resolves draw order, converts points
 * between screen and world, and refreshes layout. Awake registers the canvas with the event system
 * and attaches the renderer, and OnDestroy undoes the registration. UpdateLayout works on root
 * canvases only, fitting overlay ones to the screen before it checks whether a rebuild is due.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiRenderer.hpp"

#include <cmath>

namespace engine::ui {
namespace {

constexpr Vec2 FallbackScreen{640.0f, 360.0f};

// The search starts at the parent object, so a canvas does not find itself.
const Canvas* ParentCanvas(const Canvas& canvas) {
    const Object* parent = canvas.GetObject().Parent();
    return parent ? parent->GetInParent<Canvas>(true) : nullptr;
}

}  // namespace

void Canvas::Awake() {
    RectOf(GetObject());
    EventSystem::For(GetWorld()).Track(*this);
    UiRenderer::Attach(GetWorld());
}

void Canvas::OnDestroy() {
    if (auto* events = GetWorld().FindService<EventSystem>()) events->Forget(*this);
}

bool Canvas::IsRootCanvas() const { return ParentCanvas(*this) == nullptr; }

Canvas& Canvas::RootCanvas() { return const_cast<Canvas&>(static_cast<const Canvas&>(*this).RootCanvas()); }

const Canvas& Canvas::RootCanvas() const {
    const Canvas* current = this;
    while (const Canvas* parent = ParentCanvas(*current)) current = parent;
    return *current;
}

// Climbs until a root or overriding canvas is met. Under a root of order 1, a nested canvas of
// order 5 gives 1, or 5 with overrideSorting.
int Canvas::EffectiveSortingOrder() const {
    const Canvas* parent = ParentCanvas(*this);
    if (!parent || overrideSorting) return sortingOrder;
    return parent->EffectiveSortingOrder();
}

void Canvas::SetWorldCamera(const Camera& camera) {
    // Holds a handle instead of a reference, so a destroyed camera gives null and the point's own
    // XY is used.
    worldToScreen = [camera = Handle<Camera>(camera)](Vec3 worldPoint) {
        const Camera* projecting = camera.Get();
        return projecting ? projecting->WorldToScreenPoint(worldPoint).XY() : worldPoint.XY();
    };
}

Vec2 Canvas::WorldToScreen(Vec3 worldPoint) const {
    if (renderMode == RenderMode::WorldSpace && worldToScreen) return worldToScreen(worldPoint);
    return worldPoint.XY();
}

bool Canvas::ScreenToWorld(Vec2 screenPoint, Vec3& worldPoint) const {
    if (renderMode != RenderMode::WorldSpace || !worldToScreen) {
        worldPoint = Vec3{screenPoint.x, screenPoint.y};
        return true;
    }
    // The projection is affine on the canvas plane: invert it from three points.
    const Object& object = GetObject();
    const Vec2 origin = WorldToScreen(object.TransformPoint(Vec3{0.0f, 0.0f}));
    const Vec2 axisX = WorldToScreen(object.TransformPoint(Vec3{1.0f, 0.0f})) - origin;
    const Vec2 axisY = WorldToScreen(object.TransformPoint(Vec3{0.0f, 1.0f})) - origin;
    const float determinant = axisX.x * axisY.y - axisX.y * axisY.x;
    // Edge-on, both axes fall on one screen line and cannot be told apart; worldPoint is left
    // unchanged.
    if (std::fabs(determinant) < 1e-9f) return false;
    const Vec2 offset = screenPoint - origin;
    // Solves offset = a * axisX + b * axisY. With axes (2, 0) and (0, -2), an offset of (10, -10)
    // gives a = 5 and b = 5.
    const float a = (offset.x * axisY.y - offset.y * axisY.x) / determinant;
    const float b = (axisX.x * offset.y - axisX.y * offset.x) / determinant;
    worldPoint = object.TransformPoint(Vec3{a, b});
    return true;
}

Vec2 Canvas::ScreenSize() const {
    if (const auto* input = GetWorld().FindService<input::Input>()) {
        if (input->ScreenWidth() > 0 && input->ScreenHeight() > 0) {
            return {static_cast<float>(input->ScreenWidth()), static_cast<float>(input->ScreenHeight())};
        }
    }
    return FallbackScreen;
}

void Canvas::UpdateLayout() {
    if (!IsRootCanvas()) return;
    if (renderMode == RenderMode::ScreenSpaceOverlay) FitScreen();
    Object& object = GetObject();
    // Checked after FitScreen, so a new screen size is picked up in the same call.
    if (!laidOut.IsStale(object)) return;
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(object));
    laidOut.Take(object);
}

void Canvas::FitScreen() {
    const Vec2 screen = ScreenSize();
    // Without an enabled scaler, the factor from SetScaleFactor stays in force.
    if (const auto* scaler = GetObject().Get<CanvasScaler>(); scaler && scaler->IsEnabled()) {
        scaleFactor = scaler->ScaleFactorFor(screen);
        referencePixelsPerUnit = scaler->referencePixelsPerUnit;
    }
    Object& object = GetObject();
    // Written only on change, so the canvas's transform version moves only when the screen does.
    const Vec3 scale{scaleFactor, scaleFactor, 1.0f};
    if (!(object.LocalScale() == scale)) object.SetLocalScale(scale);
    if (object.LocalRotation() != 0.0f) object.SetLocalRotation(0.0f);
    auto& rect = RectOf(object);
    rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    rect.SetPivot({0.5f, 0.5f});
    // A 1280 × 720 screen at factor 2 gives a rect of 640 × 360 units, which the object's scale
    // brings back to full size. The factor must not be zero.
    rect.SetSizeDelta(screen / scaleFactor);
    rect.SetAnchoredPosition(screen * 0.5f);
}

}  // namespace engine::ui
