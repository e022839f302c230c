#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/DrawContext.hpp"

#include <array>

namespace engine::ui {

class Canvas;
class RectTransform;

/// Turns canvas rects into target pixels for the draw calls of one canvas pass: projection
/// (screen or world canvas), the target's y-down pixels, group alpha and rect-mask clips.
class UiPainter {
public:
    /// A rect on the target: top-left corner and size in pixels, turned by `rotation` degrees
    /// clockwise about its centre.
    struct Quad {
        engine::Rect destination;
        float rotation = 0.0f;
    };

    UiPainter(DrawContext& context, Vec2 screenSize);

    void BeginCanvas(const Canvas& canvas);
    [[nodiscard]] DrawContext& Context() { return context; }
    /// A local rect of `rect`'s object on the target.
    [[nodiscard]] Quad Project(const RectTransform& rect, const engine::Rect& local) const;
    /// A local point of `rect`'s object on the target (pixels, y down).
    [[nodiscard]] Vec2 ProjectPoint(const RectTransform& rect, Vec2 local) const;
    /// Target pixels per canvas unit along x at `rect`.
    [[nodiscard]] float PixelsPerUnit(const RectTransform& rect) const;
    [[nodiscard]] QuadStyle StyleFor(const Quad& quad, Color color) const;

    void SetAlpha(float groupAlpha) { alpha = groupAlpha; }
    [[nodiscard]] float Alpha() const { return alpha; }
    void PushMask(const RectTransform& rect);
    void PopMask();

private:
    [[nodiscard]] Vec2 ToTarget(Vec2 screenPoint) const;

    DrawContext& context;
    Vec2 screenSize;
    Vec2 targetScale{1.0f, 1.0f};
    const Canvas* canvas = nullptr;
    float alpha = 1.0f;
};

}  // namespace engine::ui
