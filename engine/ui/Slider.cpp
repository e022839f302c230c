/*
 * Keeps a value inside a range and maps it between pointer positions and anchors. A press or drag
 * goes through SetFromPointer to a 0..1 fraction, then SetNormalizedValue and SetValue, which
 * clamps, stores, moves the rects and notifies listeners in that order. Update lays the rects out
 * from the stored value each frame, so edits to the public range or direction fields show without
 * a setter call.
 */
#include "engine/ui/Slider.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/ui/RectTransform.hpp"

#include <cmath>

namespace engine::ui {

float Slider::Clamped(float candidate) const {
    // Ordering the bounds lets minValue exceed maxValue: with minValue 10 and maxValue 0, a
    // candidate of 12 becomes 10.
    float clamped = math::Clamp(candidate, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) clamped = math::Round(clamped);
    return clamped;
}

void Slider::SetValue(float newValue) {
    const float clamped = Clamped(newValue);
    // Compared after clamping, so pushing a slider further past its end does not notify again.
    if (clamped == value) return;
    value = clamped;
    UpdateVisuals();
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float newValue) {
    value = Clamped(newValue);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    if (minValue == maxValue) return 0.0f;
    return math::InverseLerp(minValue, maxValue, value);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * math::Clamp01(normalized));
}

void Slider::Update() {
    Selectable::Update();
    UpdateVisuals();
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (eventData.button == PointerButton::Left && IsInteractable()) SetFromPointer(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (eventData.button == PointerButton::Left && IsInteractable()) SetFromPointer(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.isEligibleForClick = false; }

void Slider::SetFromPointer(const PointerEventData& eventData) {
    const RectTransform* area = GetObject().Get<RectTransform>();
    // Measures in the parent of the handle, or else of the fill, because their anchors are
    // fractions of that parent; the handle then lands where the pointer is.
    if (const RectTransform* handle = handleRect.Get(); handle && handle->ParentRectTransform()) {
        area = handle->ParentRectTransform();
    } else if (const RectTransform* fill = fillRect.Get(); fill && fill->ParentRectTransform()) {
        area = fill->ParentRectTransform();
    }
    Vec2 local;
    if (!area || !area->ScreenToLocal(eventData.position, local)) return;
    const engine::Rect rect = area->GetRect();
    const bool isHorizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    // Local coordinates need not start at the rect's edge: with rect.x -50, width 100 and local.x
    // 25 the result is 0.75, which RightToLeft turns into 0.25.
    const float along = isHorizontal ? (rect.width > 0.0f ? (local.x - rect.x) / rect.width : 0.0f)
                                     : (rect.height > 0.0f ? (local.y - rect.y) / rect.height : 0.0f);
    const bool isReversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    SetNormalizedValue(isReversed ? 1.0f - math::Clamp01(along) : math::Clamp01(along));
}

void Slider::UpdateVisuals() const {
    const float normalized = NormalizedValue();
    const bool isHorizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool isReversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    if (RectTransform* fill = fillRect.Get()) {
        Vec2 min{0.0f, 0.0f};
        Vec2 max{1.0f, 1.0f};
        // Picks the single anchor edge that moves: at 0.3, LeftToRight sets max.x to 0.3 and
        // RightToLeft sets min.x to 0.7.
        float& near = isHorizontal ? (isReversed ? min.x : max.x) : (isReversed ? min.y : max.y);
        near = isReversed ? 1.0f - normalized : normalized;
        if (!(fill->AnchorMin() == min) || !(fill->AnchorMax() == max)) fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = handleRect.Get()) {
        const float at = isReversed ? 1.0f - normalized : normalized;
        const Vec2 min = isHorizontal ? Vec2{at, 0.0f} : Vec2{0.0f, at};
        const Vec2 max = isHorizontal ? Vec2{at, 1.0f} : Vec2{1.0f, at};
        if (!(handle->AnchorMin() == min) || !(handle->AnchorMax() == max)) handle->SetAnchors(min, max);
    }
}

}  // namespace engine::ui
