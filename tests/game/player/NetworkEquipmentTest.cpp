/*
 * Tests how worn equipment and the bag change together, with the server deciding and clients
 * watching. Each test stores a bag and worn items in the backend, connects the owner, and then
 * acts through client commands or directly on the server's component. Results are read from the
 * server's slots and bag and, where it matters, from a client's copy, its toast line or the log.
 * Commands need stepped frames before their effect can be checked, while direct server calls act
 * at once.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using game::EquipmentType;
using game::InventoryItem;
using testsupport::ItemsFixture;
using testsupport::TestAccount;

// Item ids as the game's catalogue knows them. The cases below rely on the kinds and defence
// values noted here, so a change to these items in the catalogue can turn an expected result
// around.
constexpr int Starter = 2001;
constexpr int IronSword = 2002;
constexpr int Greatsword = 11003;  // two-handed
constexpr int WoodenShield = 3001;
constexpr int IronShield = 3002;
constexpr int Vest = 1001;         // defence 4
constexpr int Chainmail = 1002;    // defence 7
constexpr int LeatherCap = 4001;   // defence 2, no tech
constexpr int IronHelm = 4002;     // defence 3
constexpr int Goggles = 4003;      // tech bonus 1
constexpr int KnightsHelm = 4004;  // defence 6
constexpr int Sandals = 7001;
constexpr int LeatherBoots = 7002;
constexpr int Bone = 12001;
constexpr int Unknown = 99999;  // not in the catalogue

// Builds the stored form of a bag. A bag with one iron sword in slot 5 becomes
// {"items":[{"slotIndex":5,"itemId":2002,"amount":1}]}; empty slots are left out, so an empty bag
// gives an empty list.
std::string BagJson(const std::map<int, InventoryItem>& slots) {
    std::string json = R"({"items":[)";
    for (const auto& [index, item] : slots) {
        if (item.IsEmpty()) continue;
        // The text ends in '[' until the first entry is written and in '}' after it, so the comma
        // is right even when empty slots were skipped before the first item.
        if (json.back() == '}') json += ",";
        json += R"({"slotIndex":)" + std::to_string(index) + R"(,"itemId":)" + std::to_string(item.itemID) +
                R"(,"amount":)" + std::to_string(item.quantity) + "}";
    }
    return json + "]}";
}

// Unworn slots are simply not listed. The ids are not checked, which lets a case store one the
// catalogue lacks.
std::string EquipmentJson(const std::vector<std::pair<EquipmentType, int>>& worn) {
    std::string json = R"({"items":[)";
    for (const auto& [type, id] : worn) {
        if (json.back() == '}') json += ",";
        json += R"({"equipmentType":)" + std::to_string(static_cast<int>(type)) + R"(,"itemId":)" + std::to_string(id) +
                "}";
    }
    return json + "]}";
}

/// Every slot not named holds a bone.
std::map<int, InventoryItem> FullBag(std::map<int, InventoryItem> named) {
    // try_emplace keeps the slots that were named, including one named as {0, 0}. Naming slot 9
    // that way leaves it free while the other unnamed slots among the twelve get a bone.
    for (int slot = 0; slot < 12; ++slot) named.try_emplace(slot, InventoryItem{Bone, 1});
    return named;
}

// A connected owner with a known bag and known equipment. The items are stored before the client
// connects, because they are loaded from the backend on the way in, and the toast line is there
// before any message could be shown. The pointers belong to the running game inside the fixture
// and last no longer than the player does.
struct EquipGame {
    EquipGame(const std::map<int, InventoryItem>& stored, const std::vector<std::pair<EquipmentType, int>>& worn,
              int clients = 1)
        : fixture(clients) {
        owner = fixture.CreateAccount("owner");
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(fixture.StoreBag(owner, BagJson(stored)));
        EXPECT_TRUE(fixture.StoreEquipment(owner, EquipmentJson(worn)));
        toast = &fixture.AddToastLine(0);
        EXPECT_TRUE(fixture.ConnectAndLoad(0, owner));
        equipment = fixture.ServerEquipment(owner.userId);
        bag = &fixture.ServerBag(owner.userId)->InventoryData();
    }
    [[nodiscard]] std::vector<int> Worn() const {
        // Slot order is weapon, shield, armor, boots, helmet; the expected lists in the tests use
        // the same order.
        return {equipment->weaponID, equipment->shieldID, equipment->armorID, equipment->bootsID, equipment->helmetID};
    }
    game::NetworkEquipment& ClientEquipment() { return *fixture.ClientPlayer(0)->Get<game::NetworkEquipment>(); }

    ItemsFixture fixture;
    TestAccount owner;
    game::NetworkEquipment* equipment = nullptr;
    game::InventorySO* bag = nullptr;
    game::UIMessage* toast = nullptr;
};

TEST(NetworkEquipment, HooksRaiseTypedEventsOnClients) {
    EquipGame game({}, {{EquipmentType::Weapon, Starter}}, 2);
    const TestAccount other = game.fixture.CreateAccount("other");
    ASSERT_TRUE(game.fixture.ConnectAndLoad(1, other));
    engine::Object* view = nullptr;
    // The second client gets its copy of the owner some frames after its own load, so the pointer
    // is filled in by the wait itself.
    ASSERT_TRUE(
        game.fixture.StepUntil([&] { return (view = game.fixture.ClientViewOf(1, game.owner.userId)) != nullptr; }));
    auto* watched = view->Get<game::NetworkEquipment>();
    EXPECT_EQ(watched->weaponID.Get(), Starter);

    std::vector<int> weapons;
    std::vector<bool> armors;
    // Subscribed only after the starter weapon was seen, so the list should hold just the later
    // change. An item that is null is recorded as 0.
    watched->OnWeaponEquipped.Subscribe(
        &game, [&](std::shared_ptr<const game::WeaponItemSO> item) { weapons.push_back(item ? item->ItemID : 0); });
    watched->OnArmorEquipped.Subscribe(
        &game, [&](std::shared_ptr<const game::ArmorItemSO> item) { armors.push_back(item != nullptr); });
    const auto* database = game::ItemDatabase::Instance(game.fixture.game->Server());
    game.equipment->Equip(dynamic_cast<const game::EquippableItemSO*>(database->GetItem(IronSword).get()));
    // Written straight to the slot, which passes by the equip rules and lets a weapon id into the
    // armour slot.
    game.equipment->armorID = IronSword;  // an id of another kind shows as no armour
    ASSERT_TRUE(game.fixture.StepUntil([&] { return !weapons.empty() && !armors.empty(); }));
    // Exactly one weapon event, for the sword: the starter worn before the subscription is not
    // reported afterwards.
    EXPECT_EQ(weapons, std::vector<int>{IronSword});
    EXPECT_EQ(armors, std::vector<bool>{false});
    EXPECT_EQ(watched->CurrentWeaponItem()->ItemID, IronSword);
    EXPECT_EQ(watched->CurrentArmor()->ItemID, IronSword);  // still a wearable item
}

// Runs each equip request in a game of its own and compares slots, bag, toast and log. A refused
// request must leave both slots and bag exactly as they were, so no item is lost or doubled.
TEST(NetworkEquipment, EquipRulesMoveItemsBetweenBagAndSlots) {
    struct Case {
        const char* name;
        std::map<int, InventoryItem> bag;
        std::vector<std::pair<EquipmentType, int>> worn;
        int equip;
        std::vector<int> wornAfter;  // weapon, shield, armor, boots, helmet
        // Only the slots that should differ from the loaded bag; slots not listed must stay the
        // same.
        std::map<int, InventoryItem> bagChanges;
        // Null means that no toast may appear.
        const char* toast;
    };
    // A two-hander needs room for both the old weapon and the shield. With a full bag only slot 4
    // comes free, so the request is refused; with slot 9 empty, the iron sword ends in 4 and the
    // shield in 9. A shield taken up against a two-hander needs a slot that is free beforehand: in
    // a full bag it is refused although the shield would leave slot 2.
    const Case cases[] = {
        {"two-hander, shield worn, bag full",
         FullBag({{4, {Greatsword, 1}}}),
         {{EquipmentType::Weapon, IronSword}, {EquipmentType::Shield, WoodenShield}},
         Greatsword,
         {IronSword, WoodenShield, 0, 0, 0},
         {},
         game::NetworkEquipment::ShieldAwayText},
        {"two-hander, shield worn, one free slot",
         FullBag({{4, {Greatsword, 1}}, {9, {0, 0}}}),
         {{EquipmentType::Weapon, IronSword}, {EquipmentType::Shield, WoodenShield}},
         Greatsword,
         {Greatsword, 0, 0, 0, 0},
         {{4, {IronSword, 1}}, {9, {WoodenShield, 1}}},
         nullptr},
        {"shield, two-hander worn, bag full",
         FullBag({{2, {IronShield, 1}}}),
         {{EquipmentType::Weapon, Greatsword}},
         IronShield,
         {Greatsword, 0, 0, 0, 0},
         {},
         game::NetworkEquipment::TwoHandedAwayText},
        {"shield, two-hander worn, free slot",
         {{2, {IronShield, 1}}},
         {{EquipmentType::Weapon, Greatsword}},
         IronShield,
         {0, IronShield, 0, 0, 0},
         {{0, {Greatsword, 1}}, {2, {0, 0}}},
         nullptr},
        {"worn item goes back into the bag",
         {{5, {IronSword, 1}}},
         {{EquipmentType::Weapon, Starter}},
         IronSword,
         {IronSword, 0, 0, 0, 0},
         {{0, {Starter, 1}}, {5, {0, 0}}},
         nullptr},
        {"not in the bag",
         {{5, {IronSword, 1}}},
         {{EquipmentType::Weapon, Starter}},
         Chainmail,
         {Starter, 0, 0, 0, 0},
         {},
         nullptr},
        {"not wearable", {{5, {Bone, 1}}}, {}, Bone, {0, 0, 0, 0, 0}, {}, nullptr},
        // Two units stored in one slot: the worn sword would find no room, so nothing moves.
        {"worn item cannot go back",
         FullBag({{3, {IronSword, 2}}}),
         {{EquipmentType::Weapon, Starter}},
         IronSword,
         {Starter, 0, 0, 0, 0},
         {},
         game::NetworkEquipment::WornItemAwayText},
        // An id the catalogue lacks takes no room: the equip goes on and the id is dropped.
        {"unknown worn id replaced",
         {{5, {IronSword, 1}}},
         {{EquipmentType::Weapon, Unknown}},
         IronSword,
         {IronSword, 0, 0, 0, 0},
         {{5, {0, 0}}},
         nullptr},
        {"unknown worn shield dropped for a two-hander",
         {{4, {Greatsword, 1}}},
         {{EquipmentType::Weapon, IronSword}, {EquipmentType::Shield, Unknown}},
         Greatsword,
         {Greatsword, 0, 0, 0, 0},
         {{0, {IronSword, 1}}, {4, {0, 0}}},
         nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EquipGame game(test.bag, test.worn);
        // Taken from the loaded bag before the command, so it holds the stored state including the
        // empty slots.
        std::vector<InventoryItem> expected = game.bag->GetList();
        for (const auto& [index, item] : test.bagChanges) expected[static_cast<std::size_t>(index)] = item;
        // Starts after the load, so warnings logged while connecting do not count for the checks
        // below.
        engine::log::CaptureSink log;
        game.ClientEquipment().CmdEquip(test.equip);
        game.fixture.Step(20);
        EXPECT_EQ(game.Worn(), test.wornAfter);
        EXPECT_EQ(game.bag->GetList(), expected);
        // The client's copy must match too, which shows that each moved slot was replicated.
        EXPECT_EQ(game.fixture.ClientBag(0)->InventoryData().GetList(), expected);
        EXPECT_EQ(game.toast->IsShown(), test.toast != nullptr);
        EXPECT_EQ(game.toast->Text(), test.toast ? test.toast : "");
        if (test.equip == Bone) {
            // The text is compared as it is logged, so it has to stay in step with the message in
            // the command.
            EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "CmdEquip: Ungültiges Item"));
        }
        const bool wasUnknownWorn =
            std::any_of(test.worn.begin(), test.worn.end(), [](const auto& slot) { return slot.second == Unknown; });
        // Checked in both directions: the warning must appear when an unknown id was worn and must
        // be absent in the other cases.
        EXPECT_EQ(log.Contains(engine::log::Level::Warning, "CmdEquip: unknown worn item dropped"), wasUnknownWorn);
    }
}

TEST(NetworkEquipment, DropClearsTheSlotIntoAWorldItem) {
    EquipGame game({}, {{EquipmentType::Weapon, IronSword}, {EquipmentType::Armor, Vest}});
    // Lists id and quantity of the items lying in the server's world, read afresh on each call.
    auto worldItems = [&game] {
        std::vector<std::pair<int, int>> items;
        for (const game::Item* item : game.fixture.game->Server().FindAll<game::Item>())
            items.emplace_back(item->itemID.Get(), item->Quantity());
        return items;
    };
    game.ClientEquipment().CmdDropEquipment(EquipmentType::Weapon);
    // A slot value that matches no equipment must be ignored. It is sent along with the valid
    // drop, and the single world item checked below shows that it added nothing.
    game.ClientEquipment().CmdDropEquipment(static_cast<EquipmentType>(7));
    game.fixture.Step(10);
    EXPECT_EQ(game.equipment->weaponID.Get(), 0);
    EXPECT_EQ(game.equipment->armorID.Get(), Vest);
    EXPECT_EQ(worldItems(), (std::vector<std::pair<int, int>>{{IronSword, 1}}));
    // The dropped sword goes into the world only; the bag keeps its twelve empty slots.
    EXPECT_TRUE(game.bag->GetList() == std::vector<InventoryItem>(12));

    game.equipment->helmetID = 99999;  // unknown to the database: cleared without a drop
    game.ClientEquipment().CmdDropEquipment(EquipmentType::Helmet);
    game.fixture.Step(10);
    EXPECT_EQ(game.equipment->helmetID.Get(), 0);
    // Still the sword from the first drop, so clearing the unknown helmet created no item.
    EXPECT_EQ(worldItems().size(), 1u);
}

// Calls the pickup rule directly on the server, so results can be read without stepping. An item
// that is not clearly better must stay in the bag slot where it was picked up.
TEST(NetworkEquipment, AutoEquipTakesOnlyWhatIsClearlyBetter) {
    struct Case {
        const char* name;
        EquipmentType slot;
        int worn;
        int picked;
        bool isEquipped;
        // Id of the item that was taken off, or 0 if the slot was empty or nothing was equipped.
        int replaced;
    };
    // Armour goes by defence: Chainmail with 7 replaces a Vest with 4, but not the other way
    // round. Helmets have an exception, as Goggles with a tech bonus stay on even against a helm
    // with defence 6.
    const Case cases[] = {
        {"boots into an empty slot", EquipmentType::Boots, 0, LeatherBoots, true, 0},
        {"boots never replace boots", EquipmentType::Boots, Sandals, LeatherBoots, false, 0},
        {"any weapon replaces the starter", EquipmentType::Weapon, Starter, IronSword, true, Starter},
        {"no weapon replaces another weapon", EquipmentType::Weapon, IronSword, Greatsword, false, 0},
        {"a tech helmet is never replaced", EquipmentType::Helmet, Goggles, KnightsHelm, false, 0},
        {"a plain helmet gives way to more defence", EquipmentType::Helmet, LeatherCap, IronHelm, true, LeatherCap},
        {"equal or less defence is no better", EquipmentType::Armor, Chainmail, Vest, false, 0},
        {"more armour defence is better", EquipmentType::Armor, Vest, Chainmail, true, Vest},
        {"the same item is no change", EquipmentType::Armor, Vest, Vest, false, 0},
    };
    // One game serves all cases, so each case has to clear the slots and the bag before it sets up
    // its own.
    EquipGame game({}, {});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        game.equipment->ClearAll();
        game.bag->Reset();
        // Stands for the pickup: the item is already in the bag when the rule is asked.
        game.bag->SetItemAt(6, test.picked, 1);
        // Armour is set to zero separately, so a vest from one case cannot carry over into the
        // next.
        game.equipment->armorID = 0;
        if (test.slot == EquipmentType::Boots) game.equipment->bootsID = test.worn;
        if (test.slot == EquipmentType::Weapon) game.equipment->weaponID = test.worn;
        if (test.slot == EquipmentType::Helmet) game.equipment->helmetID = test.worn;
        if (test.slot == EquipmentType::Armor) game.equipment->armorID = test.worn;
        // Starts at a value no case expects, so the check shows that the call writes it even when
        // it equips nothing.
        int replaced = -1;
        EXPECT_EQ(game.equipment->TryAutoEquipPickedUp(test.picked, replaced), test.isEquipped);
        EXPECT_EQ(replaced, test.replaced);
        const int nowWorn = game.equipment->WornId(test.slot);
        EXPECT_EQ(nowWorn, test.isEquipped ? test.picked : test.worn);
        const InventoryItem left = game.bag->GetItemAt(6);
        // The first test keeps 0, meaning nothing replaced, from being searched for as an item id.
        const bool holdsReplaced = test.replaced > 0 && game.bag->FindFirstIndexByID(test.replaced) >= 0;
        if (!test.isEquipped) {
            EXPECT_EQ(left, (InventoryItem{test.picked, 1}));
        }
        if (test.isEquipped) {
            // The picked item has left slot 6 and that slot stays empty, so a replaced item must
            // have gone back to another slot.
            EXPECT_TRUE(left.IsEmpty());
            EXPECT_EQ(holdsReplaced, test.replaced > 0);
        }
    }
}

TEST(NetworkEquipment, ResetWithOnlyADefaultWeaponKeepsTheArmour) {
    EquipGame game({}, {{EquipmentType::Weapon, IronSword}, {EquipmentType::Armor, Chainmail}});
    const auto* database = game::ItemDatabase::Instance(game.fixture.game->Server());
    // Only a default weapon is set, with no default for the armour. The cast would give null if
    // the id were not a weapon.
    game.equipment->defaultWeapon = std::dynamic_pointer_cast<const game::WeaponItemSO>(database->GetItem(Starter));
    game.equipment->ResetEquipment();
    // The sword gives way to the default weapon, while the chainmail stays on because there is
    // nothing to put in its place.
    EXPECT_EQ(game.Worn(), (std::vector<int>{Starter, 0, Chainmail, 0, 0}));
}

TEST(NetworkEquipment, TotalsCountEachSlotOnlyForItsOwnKind) {
    EquipGame game({}, {{EquipmentType::Armor, Chainmail},
                        {EquipmentType::Boots, LeatherBoots},
                        {EquipmentType::Shield, WoodenShield},
                        {EquipmentType::Helmet, IronHelm}});
    const auto* database = game::ItemDatabase::Instance(game.fixture.game->Server());
    const auto armor = std::dynamic_pointer_cast<const game::ArmorItemSO>(database->GetItem(Chainmail));
    const auto boots = std::dynamic_pointer_cast<const game::BootsItemSO>(database->GetItem(LeatherBoots));
    const auto shield = std::dynamic_pointer_cast<const game::ShieldItemSO>(database->GetItem(WoodenShield));
    const auto helmet = std::dynamic_pointer_cast<const game::HelmetItemSO>(database->GetItem(IronHelm));
    // Expected sums come from the catalogue's own values, so the test holds when those are
    // rebalanced. Defence counts all four worn pieces, speed only armour and boots.
    EXPECT_EQ(game.equipment->GetTotalDefense(), armor->defense + boots->defense + shield->defense + helmet->defense);
    EXPECT_FLOAT_EQ(game.equipment->GetTotalSpeed(), static_cast<float>(armor->speed + boots->speed));
    // Written directly, since the equip rules would not put a sword there. The total must fall by
    // the shield's defence and gain nothing from the sword.
    game.equipment->shieldID = IronSword;  // a weapon in the shield slot adds nothing
    EXPECT_EQ(game.equipment->GetTotalDefense(), armor->defense + boots->defense + helmet->defense);
}

}  // namespace
