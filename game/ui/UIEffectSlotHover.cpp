/*
 * Turns pointer enter and exit into onHover calls; a touch exit only stores a deadline, which
 * Update later turns into the false report.
 */
#include "game/ui/UIEffectSlotHover.hpp"

#include "engine/core/World.hpp"

#include "game/input/GameInput.hpp"

namespace game {

void UIEffectSlotHover::OnPointerEnter(engine::ui::PointerEventData&) {
    // Cancels a pending hide, so a second tap within the delay is not cut short by the first.
    hideAt = -1.0;
    Report(true);
}

void UIEffectSlotHover::OnPointerExit(engine::ui::PointerEventData&) {
    if (GameInput::TouchMode(GetWorld()) && IsActiveAndEnabled()) {
        hideAt = GetWorld().GetTime().unscaledTime + TouchShowSeconds;
        return;
    }
    Report(false);
}

void UIEffectSlotHover::Update() {
    if (hideAt < 0.0 || GetWorld().GetTime().unscaledTime < hideAt) return;
    hideAt = -1.0;
    Report(false);
}

void UIEffectSlotHover::OnDisable() {
    hideAt = -1.0;
    Report(false);
}

void UIEffectSlotHover::Report(bool hovered) const {
    if (onHover) onHover(hovered);
}

}  // namespace game
