/*
 * Recolours a label whenever its toggle reports a change, and once more on enabling, when the
 * current state is read directly instead of waiting for an event. Awake has to run first, since it
 * finds the toggle.
 */
#include "game/ui/UITabToggle.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"

namespace game {

void UITabToggle::Awake() {
    toggle = GetObject().Get<engine::ui::Toggle>();
    if (engine::ui::Toggle* own = toggle.Get()) listenerId = own->onValueChanged.AddListener([this](bool isOn) { Apply(isOn); });
}

void UITabToggle::OnEnable() {
    if (const engine::ui::Toggle* own = toggle.Get()) Apply(own->IsOn());
}

void UITabToggle::OnDestroy() {
    // The listener captures this, so it must go before the component does.
    if (engine::ui::Toggle* own = toggle.Get()) own->onValueChanged.RemoveListener(listenerId);
}

void UITabToggle::Apply(bool isOn) {
    if (engine::ui::Text* text = label.Get()) text->color = isOn ? onColor : offColor;
}

}  // namespace game
