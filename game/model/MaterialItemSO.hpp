#pragma once

#include "game/model/ItemSO.hpp"

#include <functional>
#include <optional>
#include <string>

namespace game {

/// What a material's text needs of its crafting recipe.
struct MaterialRecipe {
    int amount = 0;
    std::string title;
    std::string effect;
};

/// Finds the recipe that uses a material (by item id), if any. Crafting supplies it.
using MaterialRecipeLookup = std::function<std::optional<MaterialRecipe>(int materialId)>;

class MaterialItemSO : public ItemSO {
public:
    [[nodiscard]] std::string GetDescription() const override;

    /// Fallback description when no recipe uses this material.
    std::string info;
    /// Empty until the catalogue is given crafting's recipe table.
    MaterialRecipeLookup recipeFor;
};

}  // namespace game
