#pragma once

namespace game {

/// One row of a chest's loot table.
struct LootItem {
    int itemID = 0;
    int minQuantity = 1;
    /// Inclusive.
    int maxQuantity = 1;
    /// Chance of the row against a uniform number in [0, 1]; also its weight in the top-up.
    float dropChance = 1.0f;
};

}  // namespace game
