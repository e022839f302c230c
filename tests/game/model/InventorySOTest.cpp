/*
 * Drives a slot-based bag of item id and quantity pairs through adding, removing, swapping,
 * capacity checks and whole-list replacement. Stack sizes come from item definitions looked up in
 * the world, so the fixture builds a small item database in memory before it sets up the bag. A
 * subscriber counts the bag's update events and keeps the last state sent, and the tests compare
 * these with return values and slot contents. Slots are prepared with SetItemAt, which raises no
 * event and so leaves the count alone. The last test plays random bags to check that CanAddItem
 * and AddItem agree.
 */
#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Random.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/model/InventoryExtensions.hpp"
#include "game/model/InventorySO.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using game::InventoryItem;
using game::InventorySO;
using game::InventoryState;

constexpr int Potion = 5002;  // stacks of 5
constexpr int Sword = 2001;   // not stackable
constexpr int Bone = 12001;   // stacks of 10
constexpr int Gem = 900;      // stackable, stacks of 1
// In none of the database's lists, so a lookup of this id fails.
constexpr int Unknown = 777;

// Sets just the fields that stacking depends on; the rest of the definition keeps its defaults.
std::shared_ptr<const game::ItemSO> Item(int id, bool isStackable, int stack) {
    auto item = std::make_shared<game::ItemSO>();
    item->ItemID = id;
    item->IsStackable = isStackable;
    item->MaxStackSize = stack;
    return item;
}

// A World with an item database holding the four test items and no catalogue file.
class Bag : public ::testing::Test {
protected:
    Bag() {
        world.SetService(std::make_unique<engine::Assets>("/nonexistent-quorvane-assets"));
        world.Build("ItemDatabase", [](engine::Object& object) {
            auto& database = object.Add<game::ItemDatabase>();
            database.consumables = {Item(Potion, true, 5), Item(Bone, true, 10), Item(Gem, true, 1)};
            auto sword = std::make_shared<game::WeaponItemSO>();
            // Only the id is set: a weapon's default stack size of 1 is what makes swords take a
            // slot each.
            sword->ItemID = Sword;
            database.weapons = {sword};
        });
        bag.Initialize();
        // Subscribed after Initialize, so the count covers only what a test itself causes.
        bag.OnInventoryUpdated.Subscribe(this, [this](const InventoryState& state) {
            ++events;
            lastState = state;
        });
    }

    // Writes the listed slots from index 0 up and leaves later ones untouched. An empty entry
    // leaves its slot empty, which lets a case place gaps.
    void Fill(const std::vector<InventoryItem>& slots) {
        for (std::size_t index = 0; index < slots.size(); ++index) {
            bag.SetItemAt(static_cast<int>(index), slots[index].itemID, slots[index].quantity);
        }
    }

    // Declared before the bag, which is constructed from it and is destroyed first.
    engine::World world;
    InventorySO bag{world};
    int events = 0;
    InventoryState lastState;
};

TEST_F(Bag, StartsWithTwelveEmptySlots) {
    EXPECT_EQ(bag.Size(), 12);
    EXPECT_EQ(bag.GetList(), std::vector<InventoryItem>(12, InventoryItem{}));
    EXPECT_EQ(bag.GetInventoryState().size(), 12u);
    EXPECT_TRUE(bag.GetCurrentInventoryState().empty());
    EXPECT_TRUE(bag.HasFreeSlot());
    EXPECT_FALSE(bag.IsInventoryFull());
    bag.SetItemAt(0, Sword, 1);
    // A second Initialize must not wipe the contents: the sword written before it is still there.
    bag.Initialize();
    EXPECT_EQ(bag.GetItemAt(0), (InventoryItem{Sword, 1}));
}

TEST_F(Bag, StackableItemsTopUpThenOpenNewStacks) {
    struct Case {
        std::string name;
        std::vector<InventoryItem> slots;
        int itemID;
        int quantity;
        std::vector<InventoryItem> expected;
        // Units that found no room, as returned by AddItem.
        int leftover;
    };
    const InventoryItem empty{};
    // Adding tops up existing stacks first and only then opens empty slots, both in index order.
    // With 5 and 4 potions around a gap, adding 3 puts 1 into slot 2 and the other 2 into slot 1.
    const std::vector<Case> cases = {
        {"fills the stack, then the next empty slot", {{Potion, 3}}, Potion, 4, {{Potion, 5}, {Potion, 2}}, 0},
        {"fits into the room", {{Potion, 3}}, Potion, 2, {{Potion, 5}}, 0},
        {"full stacks are passed over",
         {{Potion, 5}, empty, {Potion, 4}},
         Potion,
         3,
         {{Potion, 5}, {Potion, 2}, {Potion, 5}},
         0},
        {"tops up slot 7 before the empty slot 0",
         {empty, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Potion, 1}},
         Potion,
         3,
         {empty, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Sword, 1}, {Potion, 4}},
         0},
        {"new stacks hold at most the stack size", {}, Potion, 12, {{Potion, 5}, {Potion, 5}, {Potion, 2}}, 0},
        {"a stack size of 1 takes a slot a unit", {}, Gem, 3, {{Gem, 1}, {Gem, 1}, {Gem, 1}}, 0},
        {"three swords, one a slot", {}, Sword, 3, {{Sword, 1}, {Sword, 1}, {Sword, 1}}, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        bag.Reset();
        Fill(testCase.slots);
        // Reset raises an event of its own, so the count is cleared after the setup. One AddItem
        // then raises a single event, however many slots it changes.
        events = 0;
        EXPECT_EQ(bag.AddItem(testCase.itemID, testCase.quantity), testCase.leftover);
        EXPECT_EQ(events, 1);
        std::vector<InventoryItem> expected = testCase.expected;
        // The cases list only the leading slots; the rest of the twelve must be empty.
        expected.resize(12);
        EXPECT_EQ(bag.GetList(), expected);
        // The event carries the sparse state, in which empty slots have no entry.
        EXPECT_EQ(lastState, bag.GetCurrentInventoryState());
    }
}

TEST_F(Bag, LeftoversWhenTheBagRunsOut) {
    std::vector<InventoryItem> swords(10, InventoryItem{Sword, 1});
    Fill(swords);
    // Slots 10 and 11 are free, so two of the three swords fit and one comes back. A partial add
    // still raises the event.
    EXPECT_EQ(bag.AddItem(Sword, 3), 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(bag.GetItemAt(10), (InventoryItem{Sword, 1}));
    EXPECT_EQ(bag.GetItemAt(11), (InventoryItem{Sword, 1}));
    EXPECT_TRUE(bag.IsInventoryFull());

    // With a sword in every slot all 4 potions come back, and since nothing changed the event
    // count moves only from the sword add and this call's own notice.
    EXPECT_EQ(bag.AddItem(Potion, 4), 4);
    EXPECT_EQ(events, 2);

    bag.SetItemAt(11, Potion, 3);
    // The stack of 3 has room for 2 more and no slot is empty, so 2 of the 4 are left over.
    EXPECT_EQ(bag.AddItem(Potion, 4), 2);
    EXPECT_EQ(bag.GetItemAt(11), (InventoryItem{Potion, 5}));
}

TEST_F(Bag, CanAddItemCountsRoomInStacksAndEmptySlots) {
    InventorySO small(world, 2);
    small.Initialize();
    small.SetItemAt(0, Potion, 4);
    // Slot 0 has room for 1 potion and the empty slot for 5, which makes 6 the limit. Items of
    // another kind can use only the empty slot: 1 sword or 10 bones.
    EXPECT_TRUE(small.CanAddItem(Potion, 6));
    EXPECT_FALSE(small.CanAddItem(Potion, 7));
    EXPECT_TRUE(small.CanAddItem(Sword, 1));
    EXPECT_FALSE(small.CanAddItem(Sword, 2));
    EXPECT_TRUE(small.CanAddItem(Bone, 10));
    EXPECT_FALSE(small.CanAddItem(Bone, 11));
}

TEST_F(Bag, UnknownItemsAddNothing) {
    engine::log::CaptureSink log;
    // Without a definition there is no stack size to work with, so the whole quantity is returned
    // and no event is raised.
    EXPECT_EQ(bag.AddItem(Unknown, 3), 3);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Item with ID 777 not found!"));
    EXPECT_FALSE(bag.CanAddItem(Unknown, 1));
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "CanAddItem: Item not found: 777"));
    EXPECT_TRUE(bag.GetCurrentInventoryState().empty());
}

TEST_F(Bag, AddingBeforeInitialisationRepairsTheBag) {
    InventorySO fresh(world);
    engine::log::CaptureSink log;
    EXPECT_EQ(fresh.GetItemAt(0), InventoryItem{});
    // Reads work before Initialize: a slot reads as empty, and the check counts all twelve slots
    // as free. Only the add below initialises the bag.
    EXPECT_TRUE(fresh.CanAddItem(Sword, 12));
    EXPECT_EQ(fresh.AddItem(Sword, 1), 0);
    EXPECT_TRUE(log.Contains("InventorySO AddItem called before initialization, initializing now."));
    EXPECT_TRUE(fresh.IsInitialized());
    EXPECT_EQ(fresh.GetList().size(), 12u);
    EXPECT_EQ(fresh.GetItemAt(0), (InventoryItem{Sword, 1}));
}

TEST_F(Bag, NoPositiveQuantityAddsNothing) {
    bag.SetItemAt(0, Potion, 3);
    // A negative quantity reports no leftover, not -2, and takes nothing from the stack.
    EXPECT_EQ(bag.AddItem(Potion, -2), 0);
    EXPECT_EQ(bag.AddItem(Sword, 0), 0);
    EXPECT_EQ(bag.GetItemAt(0), (InventoryItem{Potion, 3}));
    EXPECT_EQ(bag.GetCurrentInventoryState().size(), 1u);
}

TEST_F(Bag, RemoveEmptiesTheSlotAtZero) {
    Fill({{Potion, 5}, {}, {}, {}, {Bone, 1}});
    bag.RemoveItem(0, 2);
    EXPECT_EQ(bag.GetItemAt(0), (InventoryItem{Potion, 3}));
    bag.RemoveItem(0, 3);
    EXPECT_EQ(bag.GetItemAt(0), InventoryItem{});
    // Taking 5 from a stack of 1 empties the slot; the quantity does not go below zero.
    bag.RemoveItem(4, 5);
    EXPECT_EQ(bag.GetItemAt(4), InventoryItem{});
    EXPECT_EQ(events, 3);
    EXPECT_FALSE(lastState.contains(4));
    EXPECT_TRUE(lastState.empty());

    // An empty slot, an index below zero and one just past the end are all ignored, and no event
    // is raised.
    bag.RemoveItem(1, 1);
    bag.RemoveItem(-1, 1);
    bag.RemoveItem(12, 1);
    EXPECT_EQ(events, 3);
}

TEST_F(Bag, SetItemAtWritesOrEmptiesOneSlot) {
    engine::log::CaptureSink log;
    bag.SetItemAt(3, Sword, 1);
    EXPECT_EQ(bag.GetItemAt(3), (InventoryItem{Sword, 1}));
    bag.SetItemAt(3, Sword, 0);
    EXPECT_EQ(bag.GetItemAt(3), InventoryItem{});
    // A negative id empties the slot just as a zero quantity does.
    bag.SetItemAt(3, -4, 2);
    EXPECT_EQ(bag.GetItemAt(3), InventoryItem{});
    // Index 12 is one past the last slot: the write is refused with a warning.
    bag.SetItemAt(12, Sword, 1);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "SetItemAt: Ungültiger SlotIndex 12. Inventory-Größe: 12"));
    EXPECT_EQ(events, 0);

    InventorySO fresh(world);
    // Like AddItem, a write to an uninitialised bag initialises it first.
    fresh.SetItemAt(0, Bone, 4);
    EXPECT_TRUE(fresh.IsInitialized());
    EXPECT_EQ(fresh.GetItemAt(0), (InventoryItem{Bone, 4}));
}

TEST_F(Bag, SwapExchangesSlotsAndAlwaysRaises) {
    Fill({{Potion, 2}, {}, {Sword, 1}});
    bag.SwapItems(0, 2);
    EXPECT_EQ(bag.GetItemAt(0), (InventoryItem{Sword, 1}));
    EXPECT_EQ(bag.GetItemAt(2), (InventoryItem{Potion, 2}));
    // Swapping a slot with itself changes nothing but still counts as the second event.
    bag.SwapItems(1, 1);
    EXPECT_EQ(events, 2);
    bag.SwapItems(2, 1);
    EXPECT_EQ(bag.GetItemAt(1), (InventoryItem{Potion, 2}));
    EXPECT_EQ(bag.GetItemAt(2), InventoryItem{});
}

TEST_F(Bag, LookupsAnswerEmptyOutsideTheBag) {
    bag.SetItemAt(5, Bone, 2);
    EXPECT_EQ(bag.GetItemAt(-1), InventoryItem{});
    EXPECT_EQ(bag.GetItemAt(bag.Size()), InventoryItem{});
    // Id 0 matches no slot, although the bag has empty ones.
    EXPECT_EQ(bag.FindFirstIndexByID(0), -1);
    EXPECT_EQ(bag.FindFirstIndexByID(Bone), 5);
    EXPECT_EQ(bag.FindFirstIndexByID(Sword), -1);
}

TEST_F(Bag, SetInventoryTakesTheListAndItsLength) {
    bag.SetInventory({{Sword, 1}, {Potion, 3}, {}});
    EXPECT_EQ(events, 1);
    EXPECT_EQ(bag.GetList(), (std::vector<InventoryItem>{{Sword, 1}, {Potion, 3}, {}}));
    EXPECT_EQ(lastState, (InventoryState{{0, {Sword, 1}}, {1, {Potion, 3}}}));
    // Size keeps reporting the size the bag was created with, while the list now has three slots.
    // Reset clears the slots in place and keeps that length of three.
    EXPECT_EQ(bag.Size(), 12);
    bag.Reset();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(bag.GetList(), std::vector<InventoryItem>(3, InventoryItem{}));

    std::vector<InventoryItem> copy = bag.GetList();
    copy[0] = {Sword, 1};
    EXPECT_EQ(bag.GetItemAt(0), InventoryItem{});
}

TEST_F(Bag, SlotsTurnBackIntoDefinitions) {
    EXPECT_EQ(game::GetItemSO(world, {Sword, 1})->ItemID, Sword);
    engine::log::CaptureSink log;
    EXPECT_EQ(game::GetItemSO(world, {Unknown, 1}), nullptr);
    engine::World withoutDatabase;
    // A world without a database gives the same null and the same warning as an unknown id, which
    // is why the sword's id is reported once here.
    EXPECT_EQ(game::GetItemSO(withoutDatabase, {Sword, 1}), nullptr);
    EXPECT_EQ(log.Count("Item with ID 777 not found!"), 1);
    EXPECT_EQ(log.Count("Item with ID 2001 not found!"), 1);

    InventorySO orphan(withoutDatabase);
    orphan.Initialize();
    // With no definitions to be found, every id counts as unknown: the sword comes back as
    // leftover.
    EXPECT_EQ(orphan.AddItem(Sword, 1), 1);
    EXPECT_FALSE(orphan.CanAddItem(Sword, 1));
}

TEST_F(Bag, CanAddItemAgreesWithAddItem) {
    // The fixed seed repeats the same rounds on each run, so a failure can be reproduced from the
    // round number in its message.
    engine::Random random(20261227);
    const std::vector<int> ids = {Potion, Sword, Bone, Gem};
    for (int round = 0; round < 300; ++round) {
        InventorySO trial(world, random.RangeInclusive(1, 12));
        trial.Initialize();
        for (int slot = 0; slot < trial.Size(); ++slot) {
            // Leaves about 40% of the slots empty, so that bags mix gaps, partial stacks and full
            // ones.
            if (random.Value() < 0.4f) continue;
            const int id = ids[static_cast<std::size_t>(random.RangeExclusive(0, 4))];
            // Repeats the stack sizes given to the fixture's database; a change there must be made
            // here and in the check below.
            const int stack = id == Potion ? 5 : id == Bone ? 10 : 1;
            trial.SetItemAt(slot, id, random.RangeInclusive(1, stack));
        }
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int id = ids[static_cast<std::size_t>(random.RangeExclusive(0, 4))];
            const int quantity = random.RangeInclusive(0, 30);
            // Must be asked before AddItem, which changes the room being measured. A quantity of 0
            // is drawn too: it must be addable and leave nothing over.
            const bool canAdd = trial.CanAddItem(id, quantity);
            const int leftover = trial.AddItem(id, quantity);
            ASSERT_EQ(canAdd, leftover == 0) << "round " << round << " item " << id << " x" << quantity;
            for (const InventoryItem& slot : trial.GetList()) {
                if (slot.IsEmpty()) continue;
                const int stack = slot.itemID == Potion ? 5 : slot.itemID == Bone ? 10 : 1;
                ASSERT_GE(slot.quantity, 1);
                ASSERT_LE(slot.quantity, stack);
            }
            // Frees some room now and then, so later attempts do not all meet a full bag.
            if (random.Value() < 0.3f) trial.RemoveItem(random.RangeExclusive(0, trial.Size()), 3);
        }
    }
}

}  // namespace
