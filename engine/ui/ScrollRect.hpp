#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/UiEvent.hpp"

namespace engine::ui {

class RectTransform;

/// Moves `content` inside `viewport` by wheel and drag. Clamped movement keeps the content
/// covering the viewport (content smaller than the viewport stays at its pivot's edge).
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Clamped };

    Handle<RectTransform> content;
    /// Nullptr: the scroll rect's own rect.
    Handle<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    /// Canvas units per wheel notch.
    float scrollSensitivity = 1.0f;
    UiEvent<Vec2> onValueChanged;

    /// 1 at the top, 0 at the bottom.
    [[nodiscard]] float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);
    [[nodiscard]] float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float position);

    void LateUpdate() override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

private:
    struct Bounds {
        Vec2 min;
        Vec2 max;
        [[nodiscard]] Vec2 Size() const { return max - min; }
    };
    [[nodiscard]] RectTransform* View() const;
    [[nodiscard]] Bounds ViewBounds() const;
    [[nodiscard]] Bounds ContentBounds() const;
    [[nodiscard]] Vec2 CalculateOffset(Vec2 delta) const;
    void MoveContentTo(Vec2 position);
    [[nodiscard]] bool LocalCursor(const PointerEventData& eventData, Vec2& local) const;
    void SetNormalized(int axis, float position);
    [[nodiscard]] float Normalized(int axis) const;

    Vec2 pointerStart;
    Vec2 contentStart;
    bool isDragging = false;
};

}  // namespace engine::ui
