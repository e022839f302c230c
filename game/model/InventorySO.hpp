#pragma once

#include "engine/core/Event.hpp"

#include "game/model/InventoryItem.hpp"
#include "game/model/ItemSO.hpp"

#include <optional>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The bag: a fixed row of slots with the add, stack, remove and swap rules. Items are looked up
/// in the World's item database at each call. A slot written by AddItem or SetItemAt never holds
/// a quantity of 0 or less, and AddItem never stacks beyond the item's MaxStackSize.
class InventorySO {
public:
    static constexpr int DefaultSize = 12;

    explicit InventorySO(engine::World& world, int size = DefaultSize);
    InventorySO(const InventorySO&) = delete;
    InventorySO& operator=(const InventorySO&) = delete;

    /// Creates Size empty slots, once.
    void Initialize();
    void Reset();
    /// The slots become a copy of the list, its length included.
    void SetInventory(const std::vector<InventoryItem>& list);
    /// Writes one slot without an event; 0 or less in either number empties it.
    void SetItemAt(int slotIndex, int itemID, int quantity);
    /// Adds what fits, raising one change event; returns the leftover.
    int AddItem(int itemID, int quantity);
    void AddItem(InventoryItem item);
    /// True exactly when AddItem would add everything.
    [[nodiscard]] bool CanAddItem(int itemID, int quantity) const;
    void RemoveItem(int itemIndex, int amount);
    /// Both indexes must lie in the bag; callers check.
    void SwapItems(int itemIndex1, int itemIndex2);

    [[nodiscard]] InventoryItem GetItemAt(int itemIndex) const;
    [[nodiscard]] std::vector<InventoryItem> GetList() const;
    [[nodiscard]] InventoryState GetInventoryState() const;
    /// Only the slots with an item.
    [[nodiscard]] InventoryState GetCurrentInventoryState() const;
    [[nodiscard]] int FindFirstIndexByID(int itemID) const;
    [[nodiscard]] bool HasFreeSlot() const;
    [[nodiscard]] bool IsInventoryFull() const;

    [[nodiscard]] int Size() const { return size; }
    void SetSize(int newSize) { size = newSize; }
    [[nodiscard]] bool IsInitialized() const { return isInitialized; }

    /// Raised after changes with GetCurrentInventoryState().
    engine::Event<const InventoryState&> OnInventoryUpdated;

private:
    [[nodiscard]] ItemPtr LookUp(int itemID) const;
    [[nodiscard]] bool IsInRange(int index) const;
    [[nodiscard]] int CountEmptySlots() const;
    [[nodiscard]] int FirstEmptySlot() const;
    int AddStackable(int itemID, int quantity, int stack);
    void RaiseUpdated();

    engine::World* world;
    std::optional<std::vector<InventoryItem>> inventoryItems;
    int size;
    bool isInitialized = false;
};

}  // namespace game
