/*
 * Passes a drop on this area to the item the UI manager holds as dragged, so that item learns it
 * landed validly.
 */
#include "game/ui/UIValidDropArea.hpp"

#include "game/ui/IDraggableUIItem.hpp"
#include "game/ui/UIManager.hpp"

namespace game {

void UIValidDropArea::OnDrop(engine::ui::PointerEventData&) {
    const UIManager* hub = UIManager::Instance(GetWorld());
    if (!hub) return;
    if (auto* dragged = dynamic_cast<IDraggableUIItem*>(hub->CurrentDraggedItem.Get())) dragged->NotifyDroppedOnValidTarget();
}

}  // namespace game
