#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/EventHandlers.hpp"

#include <functional>

namespace game {

/// Tells an effect slot whether a pointer rests on it. On a touch screen the slot stays hovered
/// for 3 s after the finger lifts, so that a tap shows its tooltip.
class UIEffectSlotHover final : public engine::Component,
                                public engine::ui::IPointerEnterHandler,
                                public engine::ui::IPointerExitHandler {
public:
    static constexpr double TouchShowSeconds = 3.0;

    std::function<void(bool)> onHover;

    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override;

private:
    void Report(bool hovered) const;

    double hideAt = -1.0;  // unscaled time of the pending hide; below 0 for none
};

}  // namespace game
