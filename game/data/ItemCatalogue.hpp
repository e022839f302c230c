#pragma once

#include "game/model/ItemSO.hpp"
#include "game/model/MaterialItemSO.hpp"

#include <string_view>
#include <vector>

namespace game {

/// Reads the ordered item catalogue: a JSON object with "parameters" and "modifiers" (named
/// assets the items refer to) and "items", each entry a "type" plus the fields of that item
/// kind, named like the fields; a missing field keeps its default. A bad entry (unknown type or
/// field, wrong value type, non-finite number, item id of 0 or less, stack size below 1,
/// unknown reference) is skipped with one warning naming the file.
class ItemCatalogue {
public:
    [[nodiscard]] static std::vector<ItemPtr> Parse(std::string_view text, std::string_view path,
                                                    const MaterialRecipeLookup& recipeFor = {});
};

}  // namespace game
