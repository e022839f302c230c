/*
 * Describes a material by the recipe that uses it, or by its own info text.
 */
#include "game/model/MaterialItemSO.hpp"

#include <fmt/format.h>

namespace game {

std::string MaterialItemSO::GetDescription() const {
    // Calling an empty std::function throws std::bad_function_call, so it is tested first.
    if (recipeFor) {
        if (const std::optional<MaterialRecipe> recipe = recipeFor(ItemID)) {
            return fmt::format("Collect {} to craft <color=#f2c45a>{}</color>:\n{}\n", recipe->amount, recipe->title,
                               recipe->effect) +
                   "<color=#9a9080>When the stack glows, click it.</color>";
        }
    }
    return info.empty() ? "Crafting material." : info;
}

}  // namespace game
