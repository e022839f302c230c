#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"

namespace engine::ui {

class Canvas;
class RectTransform;
class UiPainter;

/// Extra hit area around a rect, canvas units; negative values enlarge it.
struct Margins {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

/// Something drawn on a canvas (image, raw image, text). Sibling order is draw order: later
/// siblings draw over earlier ones and take the pointer first.
class Graphic : public Component {
public:
    Color color = Color::White;
    /// Whether the pointer can hit it (and so stop at it).
    bool raycastTarget = true;
    Margins raycastPadding;

    [[nodiscard]] RectTransform& Rect() const;
    [[nodiscard]] Canvas* GetCanvas() const;
    /// True when the screen point lies in the rect grown (or shrunk) by the padding.
    [[nodiscard]] virtual bool IsHitBy(Vec2 screenPoint) const;
    virtual void Draw(UiPainter& painter) const = 0;

    /// The colour a button transition multiplies in, kept apart from `color`.
    void SetTransitionTint(Color tint) { transitionTint = tint; }
    [[nodiscard]] Color TransitionTint() const { return transitionTint; }
    [[nodiscard]] Color DrawColor() const { return color * transitionTint; }

    void Awake() override;

private:
    Color transitionTint = Color::White;
};

}  // namespace engine::ui
