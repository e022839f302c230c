/*
 * Returns the cosmetic's info text, with an extra line for trails only.
 */
#include "game/model/CosmeticItemSO.hpp"

namespace game {

std::string CosmeticItemSO::GetDescription() const {
    if (kind == Kind::Trail) return info + "\n<color=#9a9080>Kept after matches.</color>";
    return info;
}

}  // namespace game
