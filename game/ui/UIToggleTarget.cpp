/*
 * Switches a target between shown and hidden, and reads the state back by the same route it was
 * set. Without a target, setting does nothing and reading gives false.
 */
#include "game/ui/UIToggleTarget.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/CanvasGroup.hpp"

namespace game {

void UIToggleTarget::SetVisible(bool visible) {
    engine::Object* shown = target.Get();
    if (!shown) return;
    if (auto* group = shown->Get<engine::ui::CanvasGroup>()) {
        // The object stays active here and only turns transparent, so raycasts and interaction
        // must go off as well, or an unseen panel would still take clicks.
        group->alpha = visible ? 1.0f : 0.0f;
        group->blocksRaycasts = visible;
        group->interactable = visible;
        return;
    }
    shown->SetActive(visible);
}

bool UIToggleTarget::IsVisible() const {
    const engine::Object* shown = target.Get();
    if (!shown) return false;
    if (const auto* group = shown->Get<engine::ui::CanvasGroup>()) return group->alpha > 0.5f;
    return shown->IsActiveSelf();
}

void UIToggleTarget::Start() {
    if (startHidden) SetVisible(false);
}

}  // namespace game
