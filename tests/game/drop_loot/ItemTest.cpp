/*
 * Follows items lying in the world from their spawn on the server to a player's bag, and checks
 * what the finder's client shows of it. PickupGame starts one client for each stored bag and gives
 * it a toast line, a camera and a pickup feed, then records the pickup events. Bag contents are
 * read on the server, while toasts, feed lines, blinking and the magnet's pull are read on the
 * client, usually after waiting for the change to arrive. The dropping tests compare a lobby,
 * where items expire, with a match, where they stay.
 */
#include "engine/core/Object.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Canvas.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/PickUpSystem.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/RarityStyle.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/MatchHudBuilder.hpp"
#include "game/ui/UIPickupFeed.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/game/drop_loot/LootGame.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using combattest::CombatGame;
using game::InventoryItem;
using game::Item;
using loottest::ItemsIn;

constexpr int Potion = 5001;  // stacks to 5
constexpr int Bone = 12001;   // stacks to 10
constexpr int Goggles = 4003;
constexpr int Dawnblade = 2101;
constexpr int TitanMaul = 11101;

std::string BagJson(const std::map<int, InventoryItem>& slots) {
    std::string json = R"({"items":[)";
    for (const auto& [index, item] : slots) {
        // A closing brace at the end means that an item has been written, so a comma is due.
        // Before the first item the text ends in "[", and an empty map gives an empty list.
        if (json.back() == '}') json += ",";
        json += R"({"slotIndex":)" + std::to_string(index) + R"(,"itemId":)" + std::to_string(item.itemID) +
                R"(,"amount":)" + std::to_string(item.quantity) + "}";
    }
    return json + "]}";
}

/// Twelve full stacks of bones, but for the slots named.
std::string FullBag(std::map<int, InventoryItem> named = {}) {
    // Taken by value and filled with try_emplace, which leaves the slots already named as they
    // are. Naming slot 3 therefore gives that stack and eleven full stacks of bones.
    for (int slot = 0; slot < 12; ++slot) named.try_emplace(slot, InventoryItem{Bone, 10});
    return BagJson(named);
}

/// A world item made by the server where it stands, as a dropper makes it.
Item& SpawnItem(engine::World& server, engine::Vec2 at, int itemID, int quantity) {
    engine::Object* object = server.Instantiate(game::LootTemplates::WorldItemName, {at.x, at.y, 0.0f});
    auto& item = *object->Get<Item>();
    // Id and quantity are set before Spawn, so the item is complete when it is announced to the
    // clients.
    item.SetItemOnServer(itemID, quantity, 0);
    net::NetworkContext::Of(server).Server().Spawn(*object);
    return item;
}

/// Players with stored bags, a toast line and a pickup feed on each client.
struct PickupGame {
    // The number of bags sets the number of players, and a bag's index is its player's index
    // throughout. The subscriptions keep a pointer to this object, so it must stay where it was
    // built.
    explicit PickupGame(std::vector<std::string> bags) : game(static_cast<int>(bags.size()), 0, bags) {
        for (int client = 0; client < static_cast<int>(bags.size()); ++client) {
            toasts.push_back(&game.fixture.AddToastLine(static_cast<std::size_t>(client)));
            engine::World& world = game.ClientWorld(client);
            engine::Object& eye = world.CreateObject("Main Camera");  // the feed's lines need a view
            eye.SetTag("MainCamera");
            eye.Add<engine::Camera>();
            engine::Object& hud = world.CreateObject("Hud");
            hud.Add<engine::ui::Canvas>();
            feeds.push_back(&game::MatchHudBuilder::BuildPickupFeed(world, hud));
            game::PickUpSystem::LocalPickedUp(game.ClientWorld(client)).Subscribe(this, [this, client](int itemId) {
                picked[client].push_back(itemId);
            });
        }
    }
    game::PlayerInventory& ServerBag(int player) { return *game.Server(player)->Get<game::PlayerInventory>(); }
    // Adds up the slots, since the same item may lie in more than one stack.
    int Count(int player, int itemID) {
        int count = 0;
        for (const auto& slot : ServerBag(player).InventoryData().GetList())
            count += slot.itemID == itemID ? slot.quantity : 0;
        return count;
    }
    CombatGame game;
    // Plain pointers to components that live in the client Worlds, so they are valid only as long
    // as the game is.
    std::vector<game::UIMessage*> toasts;
    std::vector<game::UIPickupFeed*> feeds;
    std::map<int, std::vector<int>> picked;
};

TEST(PickUpSystem, AStackTakesWhatFitsAndTheRestStaysPickable) {
    // Slot 3 holds 2 of at most 5 potions and the other slots are full. Of the 5 lying there 3
    // fit, which leaves 2 on the ground.
    PickupGame pickup({FullBag({{3, InventoryItem{Potion, 2}}})});
    ASSERT_TRUE(pickup.game.isConnected);
    pickup.game.Place(0, {0.0f, 0.0f});
    Item& item = SpawnItem(pickup.game.ServerWorld(), {0.0f, 0.0f}, Potion, 5);
    // Touched at once, but not pickable before its delay.
    pickup.game.Step(40);
    EXPECT_EQ(item.Quantity(), 5);
    EXPECT_EQ(pickup.Count(0, Potion), 2);
    ASSERT_TRUE(pickup.game.StepUntil([&] { return pickup.Count(0, Potion) == 5; }));
    EXPECT_EQ(item.Quantity(), 2);
    // An item picked up in part must not stay marked as taken or keep its collider off, or nobody
    // could collect the remainder.
    EXPECT_FALSE(item.isPickedUp.Get());
    EXPECT_TRUE(item.GetObject().Get<engine::Collider>()->IsEnabled());
    ASSERT_TRUE(pickup.game.StepUntil([&] { return !pickup.picked[0].empty(); }));
    EXPECT_EQ(pickup.picked[0], std::vector<int>{Potion});
    ASSERT_EQ(pickup.feeds[0]->Entries().size(), 1u);
    EXPECT_EQ(pickup.feeds[0]->Entries()[0].itemId, Potion);
    // The feed names what went into the bag, not the size of the stack that lay there.
    EXPECT_EQ(pickup.feeds[0]->Entries()[0].quantity, 3);
    EXPECT_TRUE(pickup.game.StepUntil([&] {
        const auto slot = pickup.game.fixture.ClientBag(0)->InventoryData().GetItemAt(3);
        return slot.quantity == 5;
    }));
    // The remainder is still the same item; no second one was made for it.
    EXPECT_EQ(ItemsIn(pickup.game.ServerWorld()).size(), 1u);
}

TEST(PickUpSystem, AFullBagShowsOneToastAndTheDeadPickNothing) {
    PickupGame pickup({FullBag()});
    ASSERT_TRUE(pickup.game.isConnected);
    pickup.game.Place(0, {5.0f, 5.0f});
    Item& item = SpawnItem(pickup.game.ServerWorld(), {0.0f, 0.0f}, Dawnblade, 1);
    // The item's pickup delay runs out while the player is far away, so a full bag is what stops
    // the pickup later on.
    pickup.game.Step(60);
    int toasts = 0;
    pickup.toasts[0]->Clear();
    pickup.game.Place(0, {0.0f, 0.0f});
    for (int frame = 0; frame < 150; ++frame) {
        pickup.game.Step();
        if (!pickup.toasts[0]->Text().empty()) {
            EXPECT_EQ(pickup.toasts[0]->Text(), "Bag full! Use or drop something to pick up Dawnblade.");
            ++toasts;
            // Clearing after each sighting makes a repeated toast count again, which a plain look
            // at the text would miss.
            pickup.toasts[0]->Clear();
        }
    }
    EXPECT_EQ(toasts, 1);
    EXPECT_FALSE(item.GetObject().IsDestroyed());

    // Touching again within 4 s shows nothing more.
    pickup.game.Place(0, {5.0f, 5.0f});
    pickup.game.Step(10);
    pickup.game.Place(0, {0.0f, 0.0f});
    pickup.game.Step(30);
    EXPECT_TRUE(pickup.toasts[0]->Text().empty());

    // With room, but dead: the item stays.
    pickup.ServerBag(0).InventoryData().RemoveItem(0, 10);
    pickup.game.ServerHealth(0).currentHealth = 0.0f;
    pickup.game.Step(30);
    EXPECT_FALSE(item.GetObject().IsDestroyed());
    EXPECT_EQ(pickup.Count(0, Dawnblade), 0);
}

TEST(PickUpSystem, PickingUpBetterGearShowsTheLineThenTheEquippedToast) {
    PickupGame pickup({BagJson({})});
    ASSERT_TRUE(pickup.game.isConnected);
    pickup.game.Place(0, {0.0f, 0.0f});
    SpawnItem(pickup.game.ServerWorld(), {0.0f, 0.0f}, Goggles, 1);
    // The equip toast is what ends the wait, so the feed check after it also shows that the line
    // was there by then.
    ASSERT_TRUE(pickup.game.StepUntil([&] { return !pickup.toasts[0]->Text().empty(); }, 200));
    EXPECT_EQ(pickup.toasts[0]->Text(), "Equipped Tinkerer's Goggles");
    ASSERT_EQ(pickup.feeds[0]->Entries().size(), 1u);
    EXPECT_EQ(pickup.feeds[0]->Entries()[0].text->text, "+ Tinkerer's Goggles");
    EXPECT_EQ(pickup.game.Server(0)->Get<game::NetworkEquipment>()->helmetID.Get(), Goggles);
}

TEST(PickUpSystem, ALegendaryFindShowsItsLineAndIsAnnouncedOnTheFindersToast) {
    PickupGame pickup({BagJson({}), BagJson({})});
    ASSERT_TRUE(pickup.game.isConnected);
    pickup.game.Place(0, {0.0f, 0.0f});
    pickup.game.Place(1, {6.0f, 0.0f});
    // Already wielding a legendary: the find goes into the bag, and no equip toast follows it.
    pickup.game.Server(0)->Get<game::NetworkEquipment>()->weaponID.Set(TitanMaul);
    pickup.game.Step(5);
    SpawnItem(pickup.game.ServerWorld(), {0.0f, 0.0f}, Dawnblade, 1);
    // Every toast the finder is shown, from the spawn until a few frames after the line appears.
    std::vector<std::string> shown;
    const auto watchFrame = [&] {
        pickup.game.Step();
        const std::string text = pickup.toasts[0]->Text();
        // A toast that stays for many frames is noted once, because its text equals the last one
        // recorded.
        if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    };
    for (int frame = 0; frame < 150 && pickup.feeds[0]->Entries().empty(); ++frame) watchFrame();
    // An equip toast would come with or just after the line; these extra frames give it time to
    // show up in the list.
    for (int frame = 0; frame < 5; ++frame) watchFrame();
    ASSERT_EQ(pickup.feeds[0]->Entries().size(), 1u);
    EXPECT_EQ(pickup.feeds[0]->Entries()[0].text->text, "+ Dawnblade");
    const std::string announced =
        game::RarityStyle::Colored("LEGENDARY", game::ItemRarity::Legendary) + ": Dawnblade";
    // Compares the whole list, so any toast besides the announcement fails the test.
    EXPECT_EQ(shown, std::vector<std::string>{announced});
    EXPECT_EQ(pickup.Count(0, Dawnblade), 1);
    EXPECT_TRUE(pickup.feeds[1]->Entries().empty()) << "the other player found nothing";
    EXPECT_TRUE(pickup.toasts[1]->Text().empty());
}

TEST(PickUpSystem, TwoPlayersOnOneItemGiveItToOne) {
    PickupGame pickup({BagJson({}), BagJson({})});
    ASSERT_TRUE(pickup.game.isConnected);
    // Both players are equally far from the item, so either may win. The checks ask for a total of
    // 4 and for one player with none.
    pickup.game.Place(0, {0.1f, 0.0f});
    pickup.game.Place(1, {-0.1f, 0.0f});
    SpawnItem(pickup.game.ServerWorld(), {0.0f, 0.0f}, Bone, 4);
    ASSERT_TRUE(pickup.game.StepUntil([&] { return ItemsIn(pickup.game.ServerWorld()).empty(); }, 200));
    EXPECT_EQ(pickup.Count(0, Bone) + pickup.Count(1, Bone), 4);
    EXPECT_TRUE(pickup.Count(0, Bone) == 0 || pickup.Count(1, Bone) == 0);
}

TEST(NetworkItemDropper, ALobbyDropBlinksAndGoesAfter45SecondsAMatchDropStaysListed) {
    PickupGame pickup({BagJson({{0, InventoryItem{Bone, 2}}, {1, InventoryItem{Potion, 1}}})});
    ASSERT_TRUE(pickup.game.isConnected);
    engine::World& server = pickup.game.ServerWorld();
    // The arguments are a slot and a quantity, so both bones leave slot 0.
    pickup.game.Own(0)->Get<game::PlayerInventory>()->CmdDropInventoryItem(0, 2);
    ASSERT_TRUE(pickup.game.StepUntil([&] { return ItemsIn(pickup.game.ClientWorld(0)).size() == 1u; }));
    Item& lobbyDrop = *ItemsIn(server)[0];
    EXPECT_NEAR(lobbyDrop.despawnAt.Get() - lobbyDrop.spawnTime.Get(), 45.0, 0.05);
    // The dropper walks away, so nobody picks it up; the client blinks it in the last seconds.
    pickup.game.Place(0, {8.0f, 8.0f});
    Item& seen = *ItemsIn(pickup.game.ClientWorld(0))[0];
    auto* renderer = seen.GetObject().Get<engine::SpriteRenderer>();
    // Runs 1950 frames of 0.02 s, which is 39 s, when the item must still be steadily visible.
    pickup.game.fixture.game->Step(1950, 0.02);  // 39 s
    EXPECT_TRUE(renderer->IsEnabled());
    int hidden = 0;
    for (int frame = 0; frame < 150; ++frame) {  // 41 s to 44 s
        pickup.game.Step();
        hidden += renderer->IsEnabled() ? 0 : 1;
    }
    // Requires the renderer to be off in more than 20 of the 150 frames, without tying the test to
    // an exact blinking rhythm.
    EXPECT_GT(hidden, 20);
    EXPECT_TRUE(pickup.game.StepUntil([&] { return ItemsIn(server).empty(); }, 150));

    // Seated before the second drop, because that decides whether the item gets a lifetime or a
    // place in the match's loot.
    game::Match& match = testsupport::SeatInMatch(server, 0, {pickup.game.Server(0)});
    pickup.game.Own(0)->Get<game::PlayerInventory>()->CmdDropInventoryItem(1, 1);
    ASSERT_TRUE(pickup.game.StepUntil([&] { return ItemsIn(server).size() == 1u; }));
    Item& matchDrop = *ItemsIn(server)[0];
    // Zero stands for no lifetime, not for a moment that has already passed.
    EXPECT_EQ(matchDrop.despawnAt.Get(), 0.0);
    ASSERT_EQ(match.loot.size(), 1u);
    EXPECT_EQ(match.loot[0].Get(), &matchDrop.GetObject());
    // Another 50 s, longer than the 45 s after which a lobby drop would have gone.
    pickup.game.fixture.game->Step(2500, 0.02);
    EXPECT_FALSE(matchDrop.GetObject().IsDestroyed());
}

TEST(Item, TheMagnetPullsOnlyWithRoomAndGlidesBack) {
    PickupGame pickup({BagJson({})});
    ASSERT_TRUE(pickup.game.isConnected);
    pickup.game.Place(0, {0.0f, 0.0f});
    // The distance of 1.3 is close enough for the pull to start, yet leaves the item some way to
    // travel, so the pull can be watched.
    SpawnItem(pickup.game.ServerWorld(), {1.3f, 0.0f}, Bone, 1);
    ASSERT_TRUE(pickup.game.StepUntil([&] { return ItemsIn(pickup.game.ClientWorld(0)).size() == 1u; }));
    Item& seen = *ItemsIn(pickup.game.ClientWorld(0))[0];
    game::InventorySO& clientBag = pickup.game.Own(0)->Get<game::PlayerInventory>()->InventoryData();
    // A full bag: the item stays where it lies.
    std::vector<InventoryItem> full(12, InventoryItem{Bone, 10});
    // Changes the client's copy of the bag alone; the server's stays empty. The pull is thus seen
    // to depend on the room the client believes it has.
    clientBag.SetInventory(full);
    pickup.game.Step(80);
    EXPECT_NEAR(seen.GetObject().Position().x, 1.3f, 1e-4f);
    EXPECT_FALSE(seen.IsPulled());
    // Room again: pulled toward the player.
    clientBag.SetInventory(std::vector<InventoryItem>(12));
    // Few enough frames that the item is on its way but has not arrived, which the last part of
    // the test needs.
    pickup.game.Step(3);
    EXPECT_TRUE(seen.IsPulled());
    const float pulledTo = seen.GetObject().Position().x;
    EXPECT_LT(pulledTo, 1.3f);
    // Full once more before it arrives: it glides back to where the pull began.
    clientBag.SetInventory(full);
    ASSERT_TRUE(pickup.game.StepUntil([&] { return !seen.IsPulled(); }, 100));
    // The tolerance is wider than in the check before the pull, as the glide may end slightly off
    // the starting point.
    EXPECT_NEAR(seen.GetObject().Position().x, 1.3f, 0.03f);
}

}  // namespace
