/*
 * Tests the quick weapon slots from the pointer or wheel on a client through to the weapon the
 * server holds for that player. QuickGame prepares stored items, a login and a HUD, then waits for
 * the player's controller to find its bar. From there a drop fills a slot, a click or wheel turn
 * selects one and equips it, and a weapon change from the server moves the selection back on the
 * client. Selection is visible on the client at once, while the server's weapon needs steps to
 * follow.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/PointerEventData.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ItemsFixture;
using testsupport::TestAccount;

constexpr int Starter = 2001;
constexpr int ShortBow = 8001;
constexpr int WoodenShield = 3001;

/// A player wearing the starter sword with a bow and a shield in the bag, logged in on a client
/// whose HUD carries the quick weapon bar.
struct QuickGame {
    // Items are stored before the login that loads them, and the HUD is built last. The result of
    // the wait goes into isBound, because a constructor cannot use the fatal assertions; tests
    // assert it before they touch a slot.
    QuickGame() {
        owner = fixture.CreateAccount("owner");
        EXPECT_TRUE(fixture.StoreBag(owner, R"({"items":[{"slotIndex":0,"itemId":8001,"amount":1},)"
                                            R"({"slotIndex":1,"itemId":3001,"amount":1}]})"));
        EXPECT_TRUE(fixture.StoreEquipment(owner, R"({"items":[{"equipmentType":0,"itemId":2001}]})"));
        EXPECT_TRUE(fixture.ConnectAndLoad(0, owner));
        quick = fixture.ClientPlayer(0)->Get<game::QuickWeaponController>();
        // The fixture's clients draw nothing: the HUD comes after the player, whose bar waits for it.
        fixture.Step(3);
        const game::HudObjects hud = game::HudBuilder::Build(fixture.game->Client(0));
        game::QuickWeaponBarBuilder::Build(fixture.game->Client(0), *hud.canvas);
        isBound = fixture.StepUntil([&] { return quick->ui.Get() != nullptr; }, 10);
    }
    // Reads the server's record and not the client's copy. A value of 0 means that no weapon is
    // worn.
    [[nodiscard]] int ServerWeapon() { return fixture.ServerEquipment(owner.userId)->weaponID.Get(); }
    [[nodiscard]] bool WaitForServerWeapon(int id) {
        return fixture.StepUntil([&] { return ServerWeapon() == id; }, 200);
    }
    // Dereferences the bar and the slot unchecked, so it needs a bound bar and a valid index.
    // Selected, DropOnSlot and Click go through it and share that condition.
    [[nodiscard]] game::UIQuickWeaponSlot& Slot(int index) { return *quick->ui->SlotAt(index); }
    [[nodiscard]] std::vector<bool> Selected() {
        std::vector<bool> selected;
        for (int index = 0; index < game::QuickWeaponController::Size; ++index) selected.push_back(Slot(index).IsSelected());
        return selected;
    }
    /// Drags the item from a bag slot widget onto a quick slot, as the pointer would.
    void DropOnSlot(int itemID, int index) {
        engine::World& client = fixture.game->Client(0);
        auto& source = client.CreateObject("DraggedFrom").Add<game::UIInventorySlot>();
        // The item comes from the item database and not from the player's bag, so a test can drag
        // an item without looking up its slot.
        source.SetData(game::ItemDatabase::Instance(client)->GetItem(itemID), 1, true);
        // OnDrop gets an empty event here, so the dragged widget has to be set in the UIManager
        // beforehand. EndDrag then finishes the drag, which keeps it from reaching into the next
        // drop.
        game::UIManager::Instance(client)->CurrentDraggedItem = source;
        engine::ui::PointerEventData drop;
        Slot(index).OnDrop(drop);
        game::UIManager::Instance(client)->EndDrag();
    }
    void Click(int index, engine::ui::PointerButton button = engine::ui::PointerButton::Left) {
        engine::ui::PointerEventData click;
        click.button = button;
        Slot(index).OnPointerClick(click);
    }

    ItemsFixture fixture;
    TestAccount owner;
    game::QuickWeaponController* quick = nullptr;
    bool isBound = false;
};

TEST(QuickWeapons, BindingPutsTheWornWeaponInTheFirstSlotAndTheWheelWrapsBothWays) {
    QuickGame game;
    ASSERT_TRUE(game.isBound);
    EXPECT_EQ(game.quick->GetWeapon(0)->ItemID, Starter);
    EXPECT_EQ(game.Selected(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(game.Slot(0).icon->IsEnabled());
    EXPECT_FALSE(game.Slot(1).icon->IsEnabled());

    std::vector<int> held;
    game.quick->OnWeaponChanged.Subscribe(&game, [&](const auto& item) { held.push_back(item ? item->ItemID : 0); });
    game.quick->ChangeWeapon(1.0f);  // wheel up from the first slot: the last, which is empty
    EXPECT_EQ(game.quick->CurrentIndex(), 2);
    EXPECT_EQ(game.Selected(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(game.WaitForServerWeapon(0)) << "an empty slot puts the weapon away";
    // Holding nothing now, the first empty slot is the one that matches.
    EXPECT_TRUE(game.fixture.StepUntil([&] { return game.quick->CurrentIndex() == 1; }, 50));
    // Slot 1 is empty too, but a deliberate click on slot 2 has to hold: after 10 steps the
    // selection must not have jumped back.
    game.Click(2);
    game.fixture.Step(10);
    EXPECT_EQ(game.quick->CurrentIndex(), 2);
    game.quick->ChangeWeapon(-1.0f);  // wheel down from the last: the first
    EXPECT_EQ(game.quick->CurrentIndex(), 0);
    EXPECT_TRUE(game.WaitForServerWeapon(Starter));
    // Three entries for the three choices made by hand: wheel up to an empty slot, the click on an
    // empty slot, and wheel down to the starter sword. The automatic move to slot 1 adds none.
    EXPECT_EQ(held, (std::vector<int>{0, 0, Starter}));
}

TEST(QuickWeapons, OnlyAWeaponDropFillsASlotAndAClickEquipsIt) {
    QuickGame game;
    ASSERT_TRUE(game.isBound);
    // The shield is an item the player owns but not a weapon, so the slot stays empty and can take
    // the bow next.
    game.DropOnSlot(WoodenShield, 1);
    EXPECT_EQ(game.quick->GetWeapon(1), nullptr);
    game.DropOnSlot(ShortBow, 1);
    ASSERT_NE(game.quick->GetWeapon(1), nullptr);
    EXPECT_EQ(game.quick->GetWeapon(1)->ItemID, ShortBow);
    EXPECT_TRUE(game.Slot(1).icon->IsEnabled());
    EXPECT_EQ(game.quick->CurrentIndex(), 0) << "a drop selects nothing";
    game.fixture.Step(10);
    EXPECT_EQ(game.ServerWeapon(), Starter) << "a drop equips nothing";

    // Neither click may change anything: slot 0 is already selected, and a right click on the
    // filled slot 1 is no choice. The left click that follows on the same slot does equip the bow.
    game.Click(0);  // the slot already chosen
    game.Click(1, engine::ui::PointerButton::Right);
    EXPECT_EQ(game.quick->CurrentIndex(), 0);
    game.fixture.Step(10);
    EXPECT_EQ(game.ServerWeapon(), Starter);
    game.Click(1);
    EXPECT_EQ(game.quick->CurrentIndex(), 1);
    EXPECT_TRUE(game.WaitForServerWeapon(ShortBow));
}

TEST(QuickWeapons, AWeaponEquippedElsewhereMovesTheSelectionAndTheMatchEndClearsTheSlots) {
    QuickGame game;
    ASSERT_TRUE(game.isBound);
    game.DropOnSlot(ShortBow, 1);
    // Equips through NetworkEquipment and bypasses the quick slots. The controller has to find the
    // bow in slot 1 by itself once the new weapon is known on the client.
    game.fixture.ClientPlayer(0)->Get<game::NetworkEquipment>()->CmdEquip(ShortBow);  // from the bag
    ASSERT_TRUE(game.WaitForServerWeapon(ShortBow));
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.quick->CurrentIndex() == 1; }, 100));
    EXPECT_EQ(game.Selected(), (std::vector<bool>{false, true, false}));

    engine::Object* serverPlayer = game.fixture.ServerPlayer(game.owner.userId);
    auto* record = serverPlayer->Get<game::LobbyPlayer>();
    // Called on the server's record with the owner's own connection, so the clearing runs on that
    // client and needs steps to arrive.
    record->TargetClearQuickSlots(record->ConnectionToClient());
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.quick->GetWeapon(1) == nullptr; }, 100));
    EXPECT_EQ(game.quick->GetWeapon(0), nullptr);
    // With all slots empty the selection returns to the first one, although the bow is still worn
    // and matches no slot any more.
    EXPECT_EQ(game.quick->CurrentIndex(), 0);
    EXPECT_EQ(game.Selected(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(game.Slot(1).icon->IsEnabled());
    EXPECT_EQ(game.ServerWeapon(), ShortBow) << "clearing the slots sends nothing";
}

}  // namespace
