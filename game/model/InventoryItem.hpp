#pragma once

#include <map>

namespace game {

/// One bag slot: an item id and a quantity; empty when the id is 0 or less. Plain data, so the
/// wire and backend layers can serialise it field by field.
struct InventoryItem {
    int itemID = 0;
    int quantity = 0;

    [[nodiscard]] bool IsEmpty() const { return itemID <= 0; }
    [[nodiscard]] static InventoryItem GetEmptyItem() { return {0, 0}; }
    [[nodiscard]] InventoryItem ChangeQuantity(int newQuantity) const { return {itemID, newQuantity}; }

    bool operator==(const InventoryItem&) const = default;
};

/// Slot index to slot.
using InventoryState = std::map<int, InventoryItem>;

}  // namespace game
