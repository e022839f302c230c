/*
 * Sends left clicks through Press, which invokes onClick only while active, enabled and
 * interactable.
 */
#include "engine/ui/Button.hpp"

namespace engine::ui {

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerButton::Left) Press();
}

void Button::Press() {
    if (IsActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

}  // namespace engine::ui
