/*
 * Writes fixed sorting orders to the renderers of the body and gear, skipping unset ones, and
 * picks the weapon and shield orders by facing.
 */
#include "game/layer_sorting/EquipmentLayering.hpp"

#include "engine/render/SpriteRenderer.hpp"

namespace game {
namespace {

void SetOrder(engine::SpriteRenderer* renderer, int order) {
    if (renderer != nullptr) renderer->sortingOrder = order;
}

}  // namespace

void EquipmentLayering::SetFacing(bool right) {
    // Awake has already applied the orders for the initial left facing, so an unchanged side needs
    // no work.
    if (right == facingRight) return;
    facingRight = right;
    ApplySorting();
}

void EquipmentLayering::ApplySorting() {
    SetOrder(legLeft, legsOffset);
    SetOrder(legRight, legsOffset);
    SetOrder(body, bodyOffset);
    SetOrder(armor, armorOffset);
    // With the default offsets and the body at 4, facing right gives weapon 7 and shield -7;
    // facing left exchanges them.
    SetOrder(weapon, facingRight ? weaponFront : weaponBack);
    SetOrder(shield, facingRight ? shieldBack : shieldFront);
}

}  // namespace game
