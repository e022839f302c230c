#pragma once

#include "engine/core/Handle.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace engine::ui {

class RectTransform;

/// A value between minValue and maxValue set by pressing or dragging along it; the fill rect's
/// far anchor and the handle's anchors follow the value.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;

    [[nodiscard]] float Value() const { return value; }
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    [[nodiscard]] float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    void Update() override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

private:
    [[nodiscard]] float Clamped(float candidate) const;
    void SetFromPointer(const PointerEventData& eventData);
    void UpdateVisuals() const;

    float value = 0.0f;
};

}  // namespace engine::ui
