/*
 * Converts rects from a RectTransform's local space into target pixels and applies the alpha and
 * clipping for a DrawContext. Points go from local to world, through the root canvas to the
 * screen, then through ToTarget. BeginCanvas has to run before a canvas's elements are drawn,
 * since it selects the canvas used for projection; with none set, world coordinates are taken as
 * screen coordinates.
 */
#include "engine/ui/UiPainter.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {

UiPainter::UiPainter(DrawContext& drawContext, Vec2 screen) : context(drawContext), screenSize(screen) {
    const Vec2 pixels = context.PixelSize();
    if (screen.x > 0.0f && screen.y > 0.0f) targetScale = {pixels.x / screen.x, pixels.y / screen.y};
}

void UiPainter::BeginCanvas(const Canvas& drawn) {
    canvas = &drawn.RootCanvas();
    alpha = 1.0f;
}

// Screen y grows up and target y down: on an 800x600 screen with a 1600x1200 target, (100, 500)
// becomes (200, 200).
Vec2 UiPainter::ToTarget(Vec2 screenPoint) const {
    return {screenPoint.x * targetScale.x, (screenSize.y - screenPoint.y) * targetScale.y};
}

Vec2 UiPainter::ProjectPoint(const RectTransform& rect, Vec2 local) const {
    const Vec3 world = rect.GetObject().TransformPoint(Vec3{local.x, local.y});
    return ToTarget(canvas ? canvas->WorldToScreen(world) : world.XY());
}

// Three corners give the edge lengths, centre and angle; the destination is the unrotated box
// about that centre, to be turned by `rotation`.
UiPainter::Quad UiPainter::Project(const RectTransform& rect, const engine::Rect& local) const {
    const Vec2 bottomLeft = ProjectPoint(rect, local.Min());
    const Vec2 bottomRight = ProjectPoint(rect, {local.x + local.width, local.y});
    const Vec2 topLeft = ProjectPoint(rect, {local.x, local.y + local.height});
    const Vec2 across = bottomRight - bottomLeft;
    const Vec2 up = topLeft - bottomLeft;
    const float width = across.Length();
    const float height = up.Length();
    const Vec2 centre = bottomLeft + across * 0.5f + up * 0.5f;
    Quad quad;
    quad.rotation = math::Atan2Degrees(across.y, across.x);  // target y grows down: clockwise on screen
    quad.destination = engine::Rect{centre.x - width * 0.5f, centre.y - height * 0.5f, width, height};
    if (canvas && canvas->isPixelPerfect && quad.rotation == 0.0f) {
        // Rounds the edges rather than the size, so neighbours sharing an edge still meet: x 10.4
        // and width 5.3 give 10 to 16, a width of 6.
        const float left = std::round(quad.destination.x);
        const float top = std::round(quad.destination.y);
        quad.destination = engine::Rect{left, top, std::round(quad.destination.x + width) - left,
                                        std::round(quad.destination.y + height) - top};
    }
    return quad;
}

float UiPainter::PixelsPerUnit(const RectTransform& rect) const {
    return (ProjectPoint(rect, {1.0f, 0.0f}) - ProjectPoint(rect, {0.0f, 0.0f})).Length();
}

QuadStyle UiPainter::StyleFor(const Quad& quad, Color color) const {
    QuadStyle style;
    style.tint = color.WithAlpha(color.a * alpha);
    style.rotation = quad.rotation;
    style.pivot = quad.destination.Size() * 0.5f;
    return style;
}

void UiPainter::PushMask(const RectTransform& rect) {
    // The clip is the upright box round all four corners, so a rotated rect is masked by its
    // bounding box.
    const auto corners = rect.WorldCorners();
    Vec2 min{1e9f, 1e9f};
    Vec2 max{-1e9f, -1e9f};
    for (const Vec2 corner : corners) {
        const Vec2 point = ToTarget(canvas ? canvas->WorldToScreen(Vec3{corner.x, corner.y}) : corner);
        min = {std::min(min.x, point.x), std::min(min.y, point.y)};
        max = {std::max(max.x, point.x), std::max(max.y, point.y)};
    }
    context.PushClip(engine::Rect::FromMinMax(min, max));
}

void UiPainter::PopMask() { context.PopClip(); }

}  // namespace engine::ui
