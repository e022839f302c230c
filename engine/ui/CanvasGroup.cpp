/*
 * Folds the enabled groups from an object up through its parents into one effect; with no group on
 * the way, the defaults stand.
 */
#include "engine/ui/CanvasGroup.hpp"

#include "engine/core/Object.hpp"

namespace engine::ui {

CanvasGroup::Effect CanvasGroup::EffectOn(const Object& object) {
    Effect effect;
    for (const Object* current = &object; current; current = current->Parent()) {
        bool isStopping = false;
        current->ForEachOf<CanvasGroup>([&effect, &isStopping](const CanvasGroup& group) {
            if (!group.IsEnabled()) return;
            effect.alpha *= group.alpha;
            effect.isInteractable = effect.isInteractable && group.interactable;
            effect.isBlockingRaycasts = effect.isBlockingRaycasts && group.blocksRaycasts;
            // Acted on only after the group itself is folded in: alpha 0.5 that ignores a parent's
            // 0.5 gives 0.5, not 0.25.
            isStopping = isStopping || group.ignoreParentGroups;
        });
        if (isStopping) break;
    }
    return effect;
}

}  // namespace engine::ui
