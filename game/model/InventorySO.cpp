/*
 * Keeps a row of item slots and applies the rules for filling, emptying and reordering them. The
 * slots do not exist until Initialize, SetInventory, or a first AddItem or SetItemAt creates them,
 * and until then the getters report an empty bag. AddItem looks the item up and spreads the
 * quantity over slots, topping up matching stacks before it opens empty ones; CanAddItem repeats
 * that arithmetic without writing. Changes are announced through RaiseUpdated, which hands
 * listeners a snapshot of the occupied slots.
 */
#include "game/model/InventorySO.hpp"

#include "engine/core/Assert.hpp"
#include "engine/log/Log.hpp"

#include "game/model/InventoryExtensions.hpp"

#include <algorithm>
#include <utility>

namespace game {

namespace {

constexpr const char* LogTag = "Inventory";

}  // namespace

InventorySO::InventorySO(engine::World& world, int size) : world(&world), size(size) {}

// The flag makes repeated calls harmless: a bag already filled by SetInventory keeps its contents.
// A negative size gives a bag of zero slots.
void InventorySO::Initialize() {
    if (isInitialized) return;
    inventoryItems.emplace(static_cast<std::size_t>(std::max(size, 0)), InventoryItem::GetEmptyItem());
    isInitialized = true;
}

// Empties the slots but keeps their number. On a bag without slots it still raises the event, with
// an empty snapshot.
void InventorySO::Reset() {
    if (inventoryItems) std::fill(inventoryItems->begin(), inventoryItems->end(), InventoryItem::GetEmptyItem());
    RaiseUpdated();
}

// The size field keeps its old value, so Size() can differ from the real slot count afterwards;
// range checks use the vector itself.
void InventorySO::SetInventory(const std::vector<InventoryItem>& list) {
    inventoryItems = list;
    // A copy filled from the server is a bag like any other: room is counted in its slots.
    isInitialized = true;
    RaiseUpdated();
}

void InventorySO::SetItemAt(int slotIndex, int itemID, int quantity) {
    if (!isInitialized) Initialize();
    if (!IsInRange(slotIndex)) {
        engine::log::Warn(LogTag, "SetItemAt: Ungültiger SlotIndex {}. Inventory-Größe: {}", slotIndex,
                          inventoryItems ? inventoryItems->size() : 0);
        return;
    }
    // Neither the item database nor the stack limit is consulted here, so a quantity above
    // MaxStackSize is stored as given.
    const bool isEmpty = itemID <= 0 || quantity <= 0;
    (*inventoryItems)[static_cast<std::size_t>(slotIndex)] =
        isEmpty ? InventoryItem::GetEmptyItem() : InventoryItem{itemID, quantity};
}

// An unknown item returns the whole quantity as leftover and raises no event, though the bag may
// have been initialised on the way.
int InventorySO::AddItem(int itemID, int quantity) {
    const ItemPtr item = LookUp(itemID);
    if (!isInitialized) {
        engine::log::Warn(LogTag, "InventorySO AddItem called before initialization, initializing now.");
        Initialize();
    }
    if (!item) return quantity;
    // Nothing to add: a negative count must never shrink a slot.
    if (quantity <= 0) {
        RaiseUpdated();
        return 0;
    }
    if (item->IsStackable) return AddStackable(itemID, quantity, std::max(item->MaxStackSize, 1));
    // Unstackable items take one slot per unit: adding 3 with two slots free fills both and
    // returns 1.
    for (int slot = FirstEmptySlot(); quantity > 0 && slot >= 0; slot = FirstEmptySlot()) {
        (*inventoryItems)[static_cast<std::size_t>(slot)] = {itemID, 1};
        --quantity;
    }
    RaiseUpdated();
    return quantity;
}

// Fills existing stacks in slot order, then opens empty slots. With a limit of 10, one slot
// holding 7 and 15 to add, 3 go into that slot, 10 into the first empty slot and 2 into the next.
// Requires existing slots and a stack of at least 1.
int InventorySO::AddStackable(int itemID, int quantity, int stack) {
    for (InventoryItem& slot : *inventoryItems) {
        if (slot.IsEmpty() || slot.itemID != itemID) continue;
        const int room = stack - slot.quantity;
        // A slot already at or above the limit is skipped; without this, an overfull slot would be
        // cut down to the limit below.
        if (room <= 0) continue;
        if (quantity <= room) {
            slot.quantity += quantity;
            RaiseUpdated();
            return 0;
        }
        slot.quantity = stack;
        quantity -= room;
    }
    for (int slot = FirstEmptySlot(); quantity > 0 && slot >= 0; slot = FirstEmptySlot()) {
        const int amount = std::min(quantity, stack);
        (*inventoryItems)[static_cast<std::size_t>(slot)] = {itemID, amount};
        quantity -= amount;
    }
    RaiseUpdated();
    return quantity;
}

void InventorySO::AddItem(InventoryItem item) { static_cast<void>(AddItem(item.itemID, item.quantity)); }

// Must stay in step with AddItem and AddStackable, since its answer predicts their leftover.
bool InventorySO::CanAddItem(int itemID, int quantity) const {
    const ItemPtr item = LookUp(itemID);
    if (!item) {
        engine::log::Error(LogTag, "CanAddItem: Item not found: {}", itemID);
        return false;
    }
    // An uninitialised bag is rebuilt with empty slots by AddItem.
    const int emptySlots = isInitialized ? CountEmptySlots() : std::max(size, 0);
    if (quantity <= 0) return true;
    if (!item->IsStackable) return emptySlots >= quantity;
    const int stack = std::max(item->MaxStackSize, 1);
    if (isInitialized) {
        for (const InventoryItem& slot : *inventoryItems) {
            if (slot.IsEmpty() || slot.itemID != itemID) continue;
            const int room = stack - slot.quantity;
            if (room <= 0) continue;
            // Subtracts the room left in matching stacks. With a limit of 10, a slot holding 7
            // reduces a request for 25 to 22, which then needs three empty slots.
            quantity -= room;
            if (quantity <= 0) return true;
        }
    }
    // The product is taken in long long because slots times a large stack limit could overflow
    // int.
    return static_cast<long long>(emptySlots) * stack >= quantity;
}

void InventorySO::RemoveItem(int itemIndex, int amount) {
    if (!IsInRange(itemIndex)) return;
    InventoryItem& slot = (*inventoryItems)[static_cast<std::size_t>(itemIndex)];
    if (slot.IsEmpty()) return;
    // Removing as much as the slot holds, or more, empties it; the excess is not taken from other
    // slots.
    const int remaining = slot.quantity - amount;
    slot = remaining > 0 ? slot.ChangeQuantity(remaining) : InventoryItem::GetEmptyItem();
    RaiseUpdated();
}

void InventorySO::SwapItems(int itemIndex1, int itemIndex2) {
    const bool areInRange = IsInRange(itemIndex1) && IsInRange(itemIndex2);
    engine::Assert(areInRange, "SwapItems outside the bag");
    // Keeps a bad index away from the vector even where the assertion lets execution continue.
    if (!areInRange) return;
    std::swap((*inventoryItems)[static_cast<std::size_t>(itemIndex1)],
              (*inventoryItems)[static_cast<std::size_t>(itemIndex2)]);
    RaiseUpdated();
}

InventoryItem InventorySO::GetItemAt(int itemIndex) const {
    if (!IsInRange(itemIndex)) return InventoryItem::GetEmptyItem();
    return (*inventoryItems)[static_cast<std::size_t>(itemIndex)];
}

std::vector<InventoryItem> InventorySO::GetList() const {
    return inventoryItems ? *inventoryItems : std::vector<InventoryItem>{};
}

// Includes empty slots, so the keys run without gaps from 0.
InventoryState InventorySO::GetInventoryState() const {
    InventoryState state;
    if (!inventoryItems) return state;
    for (std::size_t index = 0; index < inventoryItems->size(); ++index) {
        state.emplace(static_cast<int>(index), (*inventoryItems)[index]);
    }
    return state;
}

// Keys remain slot indexes, so they can have gaps: items in slots 0 and 2 give keys 0 and 2.
InventoryState InventorySO::GetCurrentInventoryState() const {
    InventoryState state;
    if (!inventoryItems) return state;
    for (std::size_t index = 0; index < inventoryItems->size(); ++index) {
        if ((*inventoryItems)[index].itemID > 0) state.emplace(static_cast<int>(index), (*inventoryItems)[index]);
    }
    return state;
}

int InventorySO::FindFirstIndexByID(int itemID) const {
    // Ids of 0 or less are refused because they mark empty slots, which would otherwise match.
    if (!inventoryItems || itemID <= 0) return -1;
    for (std::size_t index = 0; index < inventoryItems->size(); ++index) {
        if ((*inventoryItems)[index].itemID == itemID) return static_cast<int>(index);
    }
    return -1;
}

bool InventorySO::HasFreeSlot() const { return FirstEmptySlot() >= 0; }

// Before the slots exist this reports full and HasFreeSlot reports false, while CanAddItem already
// counts the slots that AddItem would create.
bool InventorySO::IsInventoryFull() const { return FirstEmptySlot() < 0; }

ItemPtr InventorySO::LookUp(int itemID) const { return GetItemSO(*world, InventoryItem{itemID, 0}); }

bool InventorySO::IsInRange(int index) const {
    return inventoryItems && index >= 0 && static_cast<std::size_t>(index) < inventoryItems->size();
}

int InventorySO::CountEmptySlots() const {
    if (!inventoryItems) return 0;
    return static_cast<int>(std::count_if(inventoryItems->begin(), inventoryItems->end(),
                                          [](const InventoryItem& slot) { return slot.IsEmpty(); }));
}

int InventorySO::FirstEmptySlot() const {
    if (!inventoryItems) return -1;
    const auto found = std::find_if(inventoryItems->begin(), inventoryItems->end(),
                                    [](const InventoryItem& slot) { return slot.IsEmpty(); });
    return found == inventoryItems->end() ? -1 : static_cast<int>(found - inventoryItems->begin());
}

// Call after the slots are written, because the snapshot is built at this moment.
void InventorySO::RaiseUpdated() { OnInventoryUpdated.Invoke(GetCurrentInventoryState()); }

}  // namespace game
