/*
 * Picks the worn sprite for a facing direction, returning references into the item itself, which
 * must outlive them.
 */
#include "game/model/EquippableItemSO.hpp"

namespace game {

const std::string& EquippableItemSO::GetSprite(FacingDirection facing) const {
    return facing == FacingDirection::Right ? spriteRight : spriteLeft;
}

const std::string& EquippableItemSO::GetAttackSprite(FacingDirection facing) const {
    const std::string* attack = nullptr;
    if (facing == FacingDirection::Right) attack = &spriteRightAttack;
    if (facing == FacingDirection::Left) attack = &spriteLeftAttack;
    // Up and down leave attack null, so they end up with spriteLeft.
    if (attack && !attack->empty()) return *attack;
    return GetSprite(facing);
}

}  // namespace game
