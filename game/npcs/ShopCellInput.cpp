/*
 * Hands pointer events on to optional callbacks, testing each first because calling an empty
 * std::function would throw; clicks other than left are dropped.
 */
#include "game/npcs/ShopCellInput.hpp"

namespace game {

void ShopCellInput::OnPointerEnter(engine::ui::PointerEventData& /*eventData*/) {
    if (onEnter) onEnter();
}

void ShopCellInput::OnPointerExit(engine::ui::PointerEventData& /*eventData*/) {
    if (onExit) onExit();
}

void ShopCellInput::OnPointerClick(engine::ui::PointerEventData& eventData) {
    if (eventData.button == engine::ui::PointerButton::Left && onClick) onClick();
}

}  // namespace game
