/*
 * Keeps an on/off state and copies it to the mark's enabled flag through ShowGraphic, on each
 * change and again every frame.
 */
#include "engine/ui/Toggle.hpp"

#include "engine/ui/Graphic.hpp"

namespace engine::ui {

void Toggle::Awake() {
    Selectable::Awake();
    ShowGraphic();
}

void Toggle::Update() {
    Selectable::Update();
    ShowGraphic();
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn) return;
    SetIsOnWithoutNotify(value);
    // Invoked after the state and mark are updated, so listeners read the new value.
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerButton::Left && IsActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn);
}

void Toggle::ShowGraphic() const {
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(isOn);
}

}  // namespace engine::ui
