/*
 * Turns pointer and selection events into three flags, derives one visual state from them and
 * paints that state on a target graphic. The event handlers set a flag and then call
 * ApplyTransition, which asks CurrentState what to show. Update repeats that step each frame, so a
 * change that sends no event, such as `interactable` or a canvas group being switched, still
 * appears.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Image.hpp"

namespace engine::ui {

void Selectable::Awake() {
    if (targetGraphic.IsNull()) targetGraphic = GetObject().Get<Graphic>();
    ApplyTransition();
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::EffectOn(GetObject()).isInteractable; }

// The order of the tests is the priority: with the pointer over a selected control the result is
// Selected, not Highlighted, and a control that is not interactable reports Disabled whatever its
// flags say.
Selectable::SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown) return SelectionState::Pressed;
    if (isSelected) return SelectionState::Selected;
    if (isPointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    if (IsActiveAndEnabled()) EventSystem::For(GetWorld()).SetSelectedGameObject(&GetObject());
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside = true;
    ApplyTransition();
}

// Leaves isPointerDown set, so a press dragged off the control keeps showing Pressed until the
// button is released.
void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside = false;
    ApplyTransition();
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even while the control is not interactable; CurrentState hides it behind Disabled,
    // and shows Pressed if the control becomes interactable before the release.
    isPointerDown = true;
    ApplyTransition();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    isPointerDown = false;
    ApplyTransition();
}

void Selectable::OnSelect() {
    isSelected = true;
    ApplyTransition();
}

void Selectable::OnDeselect() {
    isSelected = false;
    ApplyTransition();
}

// Without a sprite of its own a selection made by the keyboard looks like the hover, so it shows.
SpritePtr Selectable::KeyboardSelectionSprite() const {
    const EventSystem* events = GetWorld().FindService<EventSystem>();
    // With no event system service the selection counts as not made by pointer, so the highlighted
    // sprite is used.
    const bool isByPointer = events && events->IsSelectionByPointer();
    return isByPointer ? nullptr : spriteState.highlightedSprite;
}

void Selectable::ApplyTransition() {
    Graphic* graphic = targetGraphic.Get();
    if (!graphic) return;
    const SelectionState state = CurrentState();
    if (transition == Transition::ColorTint) {
        Color tint = colors.normalColor;
        switch (state) {
            case SelectionState::Normal:
                break;
            case SelectionState::Highlighted:
                tint = colors.highlightedColor;
                break;
            case SelectionState::Pressed:
                tint = colors.pressedColor;
                break;
            case SelectionState::Selected:
                tint = colors.selectedColor;
                break;
            case SelectionState::Disabled:
                tint = colors.disabledColor;
                break;
        }
        graphic->SetTransitionTint(tint * colors.colorMultiplier);
        return;
    }
    // Clears a tint left over from ColorTint, in case the transition was changed at run time.
    graphic->SetTransitionTint(Color::White);
    auto* image = dynamic_cast<Image*>(graphic);
    if (!image || transition != Transition::SpriteSwap) return;
    switch (state) {
        case SelectionState::Normal:
            image->overrideSprite.reset();
            break;
        case SelectionState::Highlighted:
            image->overrideSprite = spriteState.highlightedSprite;
            break;
        case SelectionState::Pressed:
            image->overrideSprite = spriteState.pressedSprite;
            break;
        case SelectionState::Selected:
            image->overrideSprite = spriteState.selectedSprite ? spriteState.selectedSprite : KeyboardSelectionSprite();
            break;
        case SelectionState::Disabled:
            image->overrideSprite = spriteState.disabledSprite;
            break;
    }
}

}  // namespace engine::ui
