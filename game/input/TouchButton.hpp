#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/EventHandlers.hpp"

#include <functional>
#include <limits>

namespace game {

/// The pointer part of every on-screen touch control: it holds one finger at a time (a second
/// is ignored while the first is down), starts drags at the first movement, and lets go when the
/// control is hidden, so a hidden control never stays held.
class TouchButton final : public engine::Component,
                          public engine::ui::IInitializePotentialDragHandler,
                          public engine::ui::IPointerDownHandler,
                          public engine::ui::IDragHandler,
                          public engine::ui::IPointerUpHandler {
public:
    static constexpr int FreePointer = std::numeric_limits<int>::min();

    std::function<void(engine::ui::PointerEventData&)> onDown;
    std::function<void(engine::ui::PointerEventData&)> onDrag;
    /// Without an event when the control was hidden or switched off while held.
    std::function<void(engine::ui::PointerEventData*)> onUp;
    int pointerId = FreePointer;

    [[nodiscard]] bool IsHeld() const { return pointerId != FreePointer; }

    void OnInitializePotentialDrag(engine::ui::PointerEventData& eventData) override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;
    void OnPointerUp(engine::ui::PointerEventData& eventData) override;
    void OnDisable() override;
};

}  // namespace game
