/*
 * Tracks which pointer holds a control and forwards only that pointer's events: OnPointerDown
 * claims it, OnDrag and OnPointerUp ignore other pointers, and OnDisable ends the hold.
 */
#include "game/input/TouchButton.hpp"

namespace game {

void TouchButton::OnInitializePotentialDrag(engine::ui::PointerEventData& eventData) {
    eventData.useDragThreshold = false;
}

void TouchButton::OnPointerDown(engine::ui::PointerEventData& eventData) {
    if (IsHeld()) return;
    pointerId = eventData.pointerId;
    if (onDown) onDown(eventData);
}

void TouchButton::OnDrag(engine::ui::PointerEventData& eventData) {
    if (eventData.pointerId != pointerId) return;
    if (onDrag) onDrag(eventData);
}

void TouchButton::OnPointerUp(engine::ui::PointerEventData& eventData) {
    if (!IsHeld() || eventData.pointerId != pointerId) return;
    pointerId = FreePointer;
    if (onUp) onUp(&eventData);
}

void TouchButton::OnDisable() {
    if (!IsHeld()) return;
    // Freed before onUp runs, so the callback already sees IsHeld() as false.
    pointerId = FreePointer;
    if (onUp) onUp(nullptr);
}

}  // namespace game
