/*
 * Builds the armor's panel text, adding speed and thorns lines only when they matter.
 */
#include "game/model/ArmorItemSO.hpp"

#include "engine/math/MathUtil.hpp"

#include <fmt/format.h>

namespace game {

std::string ArmorItemSO::GetDescription() const {
    std::string text = fmt::format("{}\nDefense: {}", Description, defense);
    // A negative number brings its own minus, so only positive ones need a sign.
    if (speed != 0) text += fmt::format("\nSpeed: {}{}", speed > 0 ? "+" : "", speed);
    if (thorns > 0.0f) {
        text += fmt::format("\nThorns: {}% melee damage back", engine::math::RoundToInt(thorns * 100.0f));
    }
    return text;
}

}  // namespace game
