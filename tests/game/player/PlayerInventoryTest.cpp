/*
 * Drives a player's bag between a server world and client worlds: a client-side bag sends a
 * command, the server-side bag carries it out or refuses it, and the tests compare slots, world
 * items, equipment, log lines and events. BagGame stores a bag, logs a client in and keeps
 * pointers to both ends of that bag; its update counter lets a test wait for the answer to a
 * command. Commands that bring no answer are followed by a fixed number of steps instead. The wire
 * test at the end needs no game and pins the encoded bytes of bag lists.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/wire/WireTypes.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/BombFx.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/IPlaceable.hpp"
#include "game/network/ReadWriters.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerInventoryLinks.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using game::InventoryItem;
using testsupport::ItemsFixture;
using testsupport::TestAccount;

constexpr int Potion = 5001;  // consumable, stacks to 5
constexpr int Bone = 12001;   // material: no action, not consumable
constexpr int Bomb = 6001;
constexpr int Turret = 9002;
constexpr int Cosmetic = 13002;
constexpr int IronSword = 2002;
constexpr int Vest = 1001;

/// A placed object that remembers its owner.
class RecordingPlaceable final : public engine::Component, public game::IPlaceable {
public:
    // Keeps the owner's network id as a plain number, which the placement test compares with the
    // id of the server bag. It stays 0 if no owner is ever set.
    void SetOwner(net::NetworkIdentity& newOwner) override { ownerNetId = newOwner.NetId(); }
    std::uint32_t ownerNetId = 0;
};

// Handed to the fixture's constructor as a callback that takes a world. The template carries both
// components because the placement test reads a net id from one and the recorded owner from the
// other.
void RegisterTurretTemplate(engine::World& world) {
    net::RegisterNetworkTemplate(world, "Turret", [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<RecordingPlaceable>();
    });
}

// Returns the list by value, so a snapshot taken before a command keeps its old contents and can
// be compared with the bag afterwards.
std::vector<InventoryItem> Slots(const game::PlayerInventory& bag) { return bag.InventoryData().GetList(); }

/// Whether a client's sound pool has been handed the named clip.
bool PlayedOn(engine::World& client, std::string_view name) {
    game::GameAudio* audio = game::GameAudio::Instance(client);
    // A null GameAudio ends the loop at once and gives false. The check looks at the clip a source
    // holds and not at whether it is sounding, so a finished clip still counts while it stays
    // assigned.
    for (int i = 0; audio && i < game::GameAudio::PoolSize; ++i) {
        const auto& clip = audio->Pool().At(i).Clip();
        if (clip && clip->Name() == name) return true;
    }
    return false;
}

// One logged-in owner with a given starting bag. The server and client pointers refer to the same
// player's bag in two worlds, so a change made through one shows in the other only after the
// fixture has stepped.
struct BagGame {
    explicit BagGame(const std::string& bag, int clients = 1) : fixture(clients, RegisterTurretTemplate) {
        owner = fixture.CreateAccount("owner");
        // The bag has to be stored before the client connects, since the load at login is what
        // brings it into the game.
        EXPECT_TRUE(fixture.StoreBag(owner, bag));
        EXPECT_TRUE(fixture.ConnectAndLoad(0, owner));
        server = fixture.ServerBag(owner.userId);
        client = fixture.ClientBag(0);
        // Updates that arrived before this subscription are not counted, so the counter covers
        // what happens after loading.
        client->InventoryData().OnInventoryUpdated.Subscribe(this, [this](const auto&) { ++clientUpdates; });
    }
    ~BagGame() {
        // The handler captures this object, so it is removed in the destructor body, while the
        // counter and the fixture still exist.
        if (client) client->InventoryData().OnInventoryUpdated.Unsubscribe(this);
    }
    /// Steps until the owner's client has received another whole bag.
    bool AwaitSync() {
        // The count is read at the call, so an update that arrived earlier cannot satisfy the
        // wait. Call this once after each command that is answered, before sending the next one;
        // it gives false if no bag arrives within 200 steps.
        const int before = clientUpdates;
        return fixture.StepUntil([&] { return clientUpdates > before; }, 200);
    }
    /// Item id and quantity of every world item on the server.
    std::vector<std::pair<int, int>> WorldItems() {
        std::vector<std::pair<int, int>> items;
        for (const game::Item* item : fixture.game->Server().FindAll<game::Item>())
            items.emplace_back(item->itemID.Get(), item->Quantity());
        return items;
    }
    void SetMatch(int matchId) {
        // Writes the match id straight into the server's record, without any lobby flow. The tests
        // that never call this run with the player outside a match.
        fixture.ServerPlayer(owner.userId)->Get<game::LobbyPlayer>()->currentMatchId = matchId;
    }

    // Declared first, so it is built before the other members and destroyed after them. The two
    // bag pointers below are borrowed from its worlds and own nothing.
    ItemsFixture fixture;
    TestAccount owner;
    game::PlayerInventory* server = nullptr;
    game::PlayerInventory* client = nullptr;
    int clientUpdates = 0;
};

// Occupies slots 0, 1, 3 and 11 of a bag of 12. Slot 2 is therefore the first free one, 11 is the
// last valid index, and the four items cover a consumable, a material, a cosmetic and a weapon.
constexpr const char* MixedBag = R"({"items":[{"slotIndex":0,"itemId":5001,"amount":3},)"
                                 R"({"slotIndex":1,"itemId":12001,"amount":4},)"
                                 R"({"slotIndex":3,"itemId":13002,"amount":1},)"
                                 R"({"slotIndex":11,"itemId":2002,"amount":1}]})";

TEST(PlayerInventory, LoadedBagReachesTheOwnerWhole) {
    BagGame game(MixedBag);
    const std::vector<InventoryItem> slots = Slots(*game.client);
    // The stored bag names four slots, yet the list has 12 entries: slots that are not mentioned
    // arrive as empty items, so a position in the list is also the slot index.
    ASSERT_EQ(slots.size(), 12u);
    EXPECT_EQ(slots[0], (InventoryItem{Potion, 3}));
    EXPECT_EQ(slots[1], (InventoryItem{Bone, 4}));
    EXPECT_EQ(slots[3], (InventoryItem{Cosmetic, 1}));
    EXPECT_EQ(slots[11], (InventoryItem{IronSword, 1}));
    EXPECT_EQ(slots, Slots(*game.server));
}

TEST(PlayerInventory, OwnerCommandsChangeTheBagAndTheWholeBagComesBack) {
    BagGame game(MixedBag);
    // Swaps the first and last slots, which covers both ends of the valid range. The potion now
    // lies in slot 11, which is why the next command names that slot; using it takes the stack
    // from 3 to 2.
    game.client->CmdSwapItems(0, 11);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(0), (InventoryItem{IronSword, 1}));
    EXPECT_EQ(game.client->InventoryData().GetItemAt(11), (InventoryItem{Potion, 3}));

    game.client->CmdUseItem(Potion, 11);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(11), (InventoryItem{Potion, 2}));

    // A material has no action and is not used up: the bag only comes back.
    game.client->CmdUseItem(Bone, 1);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(1), (InventoryItem{Bone, 4}));
    EXPECT_EQ(Slots(*game.client), Slots(*game.server));
}

// The second client calls the commands on its own view of the owner's player, so the calls are
// well formed and differ from valid ones just in who sends them. Bag and weapon must both stay
// unchanged.
TEST(PlayerInventory, AnotherClientsCommandsAreRefused) {
    ItemsFixture fixture(2, RegisterTurretTemplate);
    const TestAccount owner = fixture.CreateAccount("owner");
    const TestAccount other = fixture.CreateAccount("other");
    ASSERT_TRUE(fixture.StoreBag(owner, MixedBag));
    ASSERT_TRUE(fixture.ConnectAndLoad(0, owner));
    ASSERT_TRUE(fixture.ConnectAndLoad(1, other));
    engine::Object* view = nullptr;
    // The lambda assigns the pointer as well as testing it, so view is set once the wait succeeds.
    // The owner's player may need some steps to appear in the other client's world.
    ASSERT_TRUE(fixture.StepUntil([&] { return (view = fixture.ClientViewOf(1, owner.userId)) != nullptr; }));
    const std::vector<InventoryItem> before = Slots(*fixture.ServerBag(owner.userId));
    view->Get<game::PlayerInventory>()->CmdSwapItems(0, 11);
    view->Get<game::PlayerInventory>()->CmdUseItem(Potion, 0);
    view->Get<game::NetworkEquipment>()->CmdEquip(IronSword);
    // A refused sender gets no answer to wait for, so the test steps 20 times to give the commands
    // time to arrive before it looks at the server.
    fixture.Step(20);
    EXPECT_EQ(Slots(*fixture.ServerBag(owner.userId)), before);
    EXPECT_EQ(fixture.ServerEquipment(owner.userId)->weaponID.Get(), 0);
}

TEST(PlayerInventory, UseOfASlotThatDoesNotHoldTheItemIsRefusedAndTheBagResent) {
    struct Case {
        int itemID;
        int index;
    };
    // Slots -1 and 12 lie just outside the range 0 to 11, slot 2 is empty, and slot 0 holds a
    // potion and not a bone. All four are answered with the unchanged bag, so AwaitSync works
    // although nothing was used.
    const Case cases[] = {{Potion, -1}, {Potion, 12}, {Potion, 2}, {Bone, 0}};
    BagGame game(MixedBag);
    for (const Case& use : cases) {
        SCOPED_TRACE(testing::Message() << "item " << use.itemID << " slot " << use.index);
        // A new sink for each case keeps a warning logged by an earlier case from satisfying this
        // one's check.
        engine::log::CaptureSink log;
        game.client->CmdUseItem(use.itemID, use.index);
        ASSERT_TRUE(game.AwaitSync());
        EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[Inventory] CmdUseItem abgelehnt: Item " +
                                                                  std::to_string(use.itemID) + " liegt nicht in Slot " +
                                                                  std::to_string(use.index) + "."));
        EXPECT_EQ(game.client->InventoryData().GetItemAt(0), (InventoryItem{Potion, 3}));
    }
}

TEST(PlayerInventory, DeadPlayersNeitherUseNorPlaceItems) {
    BagGame game(R"({"items":[{"slotIndex":0,"itemId":5001,"amount":3},{"slotIndex":1,"itemId":9002,"amount":1}]})");
    std::vector<engine::Handle<engine::Object>> placed;
    auto& links = game::PlayerInventoryLinks::Of(game.fixture.game->Server());
    // The player is put in match 1 with a valid list for placed objects, so being dead is the one
    // condition left that can stop the turret. Both refused uses still send the bag back.
    links.isAlive = [](const engine::Object&) { return false; };
    links.placeablesOf = [&](int) { return &placed; };
    game.SetMatch(1);
    game.client->CmdUseItem(Potion, 0);
    ASSERT_TRUE(game.AwaitSync());
    game.client->CmdUseItem(Turret, 1);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(0), (InventoryItem{Potion, 3}));
    EXPECT_EQ(game.client->InventoryData().GetItemAt(1), (InventoryItem{Turret, 1}));
    EXPECT_TRUE(placed.empty());
}

TEST(PlayerInventory, PlaceableStandsBelowThePlayerOnlyInAMatch) {
    BagGame game(R"({"items":[{"slotIndex":4,"itemId":9002,"amount":2}]})");
    std::vector<engine::Handle<engine::Object>> placed;
    game::PlayerInventoryLinks::Of(game.fixture.game->Server()).placeablesOf = [&](int matchId) {
        // The null list for other match ids stands for no place to put the object. In the first
        // half the player is in no match, so the turret stack stays at 2; after SetMatch(1) the
        // same command lowers it to 1.
        return matchId == 1 ? &placed : nullptr;
    };
    game.client->CmdUseItem(Turret, 4);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(4), (InventoryItem{Turret, 2}));
    EXPECT_TRUE(placed.empty());

    game.SetMatch(1);
    game.client->CmdUseItem(Turret, 4);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(4), (InventoryItem{Turret, 1}));
    ASSERT_EQ(placed.size(), 1u);
    engine::Object* turret = placed[0].Get();
    ASSERT_NE(turret, nullptr);
    const engine::Vec3 player = game.fixture.ServerPlayer(game.owner.userId)->Position();
    EXPECT_FLOAT_EQ(turret->Position().x, player.x);
    // The offset 0.15625 is 5/32, which a float holds exactly. The object keeps the player's x and
    // stands slightly lower.
    EXPECT_FLOAT_EQ(turret->Position().y, player.y - 0.15625f);
    EXPECT_EQ(turret->Get<RecordingPlaceable>()->ownerNetId, game.server->NetId());
    EXPECT_NE(turret->Get<net::NetworkIdentity>()->NetId(), 0u);
}

TEST(PlayerInventory, BombFailsInTheLobbyAndGoesOffAfterItsFuseInAMatch) {
    BagGame game(R"({"items":[{"slotIndex":0,"itemId":6001,"amount":2}]})");
    std::vector<game::BombBlast> blasts;
    // The hook records the blast, so its match, damage and radius can be checked as values without
    // needing a victim.
    game::PlayerInventoryLinks::Of(game.fixture.game->Server()).explodeBomb = [&](const game::BombBlast& blast) {
        blasts.push_back(blast);
    };
    // Empty optionals mean that the event has not fired. That is how the lobby attempt is shown to
    // place nothing, and how the later wait notices the explosion.
    std::optional<double> placedAt;
    std::optional<double> explodedAt;
    // The owner's client shows the fuse and the blast at the bomb's place.
    engine::World& clientWorld = game.fixture.game->Client(0);
    const auto shownAt = [&](const char* name) -> std::optional<engine::Vec2> {
        const engine::Object* shown = clientWorld.Find(name);
        return shown ? std::optional(shown->Position().XY()) : std::nullopt;
    };
    std::optional<engine::Vec2> fuseShownAt;
    std::optional<engine::Vec2> blastShownAt;
    // Both handlers look up the shown object at the moment of the event, because the fuse and the
    // blast exist for a limited time and could be gone by the end of the test. Both times come
    // from the server clock, so they can be subtracted.
    game.client->onBombPlaced.Subscribe(&game, [&](engine::Vec2, float) {
        placedAt = game.fixture.ServerTime();
        fuseShownAt = shownAt(game::BombFx::BombName);
    });
    game.client->onBombExploded.Subscribe(&game, [&](engine::Vec2, float) {
        explodedAt = game.fixture.ServerTime();
        blastShownAt = shownAt(game::BombFx::BlastName);
    });

    game.client->CmdUseItem(Bomb, 0);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(0), (InventoryItem{Bomb, 2}));
    EXPECT_FALSE(placedAt);

    game.SetMatch(3);
    game.client->CmdUseItem(Bomb, 0);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(0), (InventoryItem{Bomb, 1}));
    ASSERT_TRUE(game.fixture.StepUntil([&] { return explodedAt.has_value(); }, 300));
    ASSERT_TRUE(placedAt);
    // The times are taken when the client's events fire and not when the server acts, so the 1.5
    // second fuse is compared with a tolerance of 0.1.
    EXPECT_NEAR(*explodedAt - *placedAt, 1.5, 0.1);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0].matchId, 3);
    EXPECT_EQ(blasts[0].damage, 30);
    EXPECT_FLOAT_EQ(blasts[0].radius, 1.8f);
    // Nothing moves the player during this test, so the position read now is still the place where
    // the bomb was laid.
    const engine::Vec2 bombAt = game.fixture.ServerPlayer(game.owner.userId)->Position().XY();
    ASSERT_TRUE(fuseShownAt && blastShownAt);
    EXPECT_EQ(*fuseShownAt, bombAt);
    EXPECT_EQ(*blastShownAt, bombAt);
    EXPECT_TRUE(PlayedOn(clientWorld, "cyclops_stomp"));
    EXPECT_EQ(game.fixture.game->Server().Find(game::BombFx::RunnerName), nullptr);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return !shownAt(game::BombFx::BlastName); }, 30));
    EXPECT_FALSE(shownAt(game::BombFx::BombName));
}

TEST(PlayerInventory, DropTakesAtLeastOneAndAtMostTheStackAndNeverACosmetic) {
    BagGame game(MixedBag);
    // An amount of 0 is raised to 1, so the stack of 4 bones becomes 3. The next request for 99 is
    // cut to those 3 and empties the slot, which leaves world items of 1 and 3. The refused
    // cosmetic is still answered with a bag.
    game.client->CmdDropInventoryItem(1, 0);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(1), (InventoryItem{Bone, 3}));
    game.client->CmdDropInventoryItem(1, 99);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_TRUE(game.client->InventoryData().GetItemAt(1).IsEmpty());
    game.client->CmdDropInventoryItem(3, 1);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(game.client->InventoryData().GetItemAt(3), (InventoryItem{Cosmetic, 1}));
    EXPECT_EQ(game.WorldItems(), (std::vector<std::pair<int, int>>{{Bone, 1}, {Bone, 3}}));

    // An empty slot drops nothing and sends nothing.
    const int updates = game.clientUpdates;
    game.client->CmdDropInventoryItem(5, 1);
    game.fixture.Step(20);
    EXPECT_EQ(game.clientUpdates, updates);
    EXPECT_EQ(game.WorldItems().size(), 2u);
}

TEST(PlayerInventory, ADropLandsTwoUnitsBelowThePlayer) {
    BagGame game(MixedBag);
    game.client->CmdDropInventoryItem(0, 3);
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_TRUE(game.client->InventoryData().GetItemAt(0).IsEmpty());
    const auto items = game.fixture.game->Server().FindAll<game::Item>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Quantity(), 3);
    const engine::Vec3 player = game.fixture.ServerPlayer(game.owner.userId)->Position();
    EXPECT_NEAR(items[0]->GetObject().Position().y, player.y - 2.0f, 1e-4f);
}

TEST(PlayerInventory, SwapOutsideTheBagLogsBothIndexesAndSendsNothing) {
    BagGame game(MixedBag);
    engine::log::CaptureSink log;
    const int updates = game.clientUpdates;
    // Index 12 is one past the last slot. Unlike a refused use, an invalid swap sends no bag, so
    // the test steps a fixed number of times and compares the counter.
    game.client->CmdSwapItems(0, 12);
    game.fixture.Step(20);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[Inventory] Ungültiger Swap: 0 <-> 12"));
    EXPECT_EQ(game.clientUpdates, updates);
    EXPECT_EQ(Slots(*game.server)[0], (InventoryItem{Potion, 3}));
}

TEST(PlayerInventory, UnequipGoesToTheFirstFreeSlotAndNeverIntoAFullBag) {
    BagGame game(MixedBag);
    game::NetworkEquipment* equipment = game.fixture.ServerEquipment(game.owner.userId);
    equipment->armorID = Vest;
    game.client->CmdUnequipItem(game::EquipmentType::Armor);
    ASSERT_TRUE(game.AwaitSync());
    // Slots 0 and 1 are taken, so the vest lands in slot 2, ahead of the later free slots.
    EXPECT_EQ(game.client->InventoryData().GetItemAt(2), (InventoryItem{Vest, 1}));
    EXPECT_EQ(equipment->armorID.Get(), 0);

    // Fills the remaining gaps directly on the server. With no free slot left, the armor must stay
    // worn, since taking it off would lose the item; the counter also shows that no bag was sent.
    for (int slot = 0; slot < 12; ++slot) {
        if (game.server->InventoryData().GetItemAt(slot).IsEmpty())
            game.server->InventoryData().SetItemAt(slot, Bone, 1);
    }
    equipment->armorID = Vest;
    const int updates = game.clientUpdates;
    game.client->CmdUnequipItem(game::EquipmentType::Armor);
    game.fixture.Step(20);
    EXPECT_EQ(equipment->armorID.Get(), Vest);
    EXPECT_EQ(game.clientUpdates, updates);
}

TEST(PlayerInventory, SecondLoadRequestOnlyLogs) {
    BagGame game(MixedBag);
    engine::log::CaptureSink log;
    // The login has already called this route, so the count is compared with its value before the
    // request and not with zero.
    const int loads = game.fixture.proxy.Calls("/inv");
    game.client->CmdRequestInventory();
    game.fixture.Step(20);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[Inventory] Erneutes Laden abgelehnt (Verbindung "));
    EXPECT_EQ(game.fixture.proxy.Calls("/inv"), loads);
}

TEST(PlayerInventory, ClearingAfterAMatchKeepsOnlyCosmetics) {
    BagGame game(MixedBag);
    game.server->ClearExceptCosmetics();
    // Starts as 12 empty slots, so setting index 3 describes a bag where the cosmetic keeps its
    // place and nothing moves up.
    std::vector<InventoryItem> expected(12);
    expected[3] = {Cosmetic, 1};
    EXPECT_EQ(Slots(*game.server), expected);

    game.server->RemoveCosmeticItemsServer();
    ASSERT_TRUE(game.AwaitSync());
    EXPECT_EQ(Slots(*game.client), std::vector<InventoryItem>(12));
}

TEST(PlayerInventory, LoadFailureShowsTheToastOnTheOwner) {
    ItemsFixture fixture;
    game::UIMessage& toast = fixture.AddToastLine(0);
    const TestAccount owner = fixture.CreateAccount("owner");
    // The failure is set up before connecting because loading starts with the login. Connect is
    // used in place of ConnectAndLoad, as this load cannot succeed.
    fixture.proxy.Fail("/inv", {401});
    ASSERT_TRUE(fixture.Connect(0, owner));
    ASSERT_TRUE(fixture.StepUntil([&] { return toast.IsShown(); }));
    EXPECT_EQ(toast.Text(), "Your items could not be loaded.\nPlease log out and in again.");
    EXPECT_EQ(toast.Type(), game::UIMessage::MessageType::Error);
}

// ---- Wire bytes of bag lists ----

std::vector<std::uint8_t> Bytes(const net::NetworkWriter& writer) {
    std::vector<std::uint8_t> bytes;
    for (std::byte value : writer.Data()) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

TEST(PlayerInventoryWire, BagListsHaveTheirExactBytes) {
    net::WireTypes types;
    game::InitReadWriters(types);
    struct Case {
        const char* name;
        std::optional<std::vector<InventoryItem>> list;
        std::vector<std::uint8_t> bytes;
    };
    // The first byte is the item count plus one, so 0x03 means two items and 0x01 an empty list.
    // Numbers are zigzag encoded, doubling values from 0 up: 101 becomes 202 or 0xCA, 1 becomes
    // 0x02, 7 becomes 0x0E and 20 becomes 0x28, while -1 becomes 0x01.
    const Case cases[] = {
        {"two slots", std::vector<InventoryItem>{{101, 1}, {7, 20}}, {0x03, 0xCA, 0x02, 0x0E, 0x28}},
        {"empty", std::vector<InventoryItem>{}, {0x01}},
        {"empty slot and negative id", std::vector<InventoryItem>{{0, 0}, {-1, 1}}, {0x03, 0x00, 0x00, 0x01, 0x02}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        net::NetworkWriter writer;
        ASSERT_TRUE(types.Write(writer, *test.list));
        EXPECT_EQ(Bytes(writer), test.bytes);
        net::NetworkReader reader(writer.Data());
        std::vector<InventoryItem> back;
        ASSERT_TRUE(types.Read(reader, back));
        EXPECT_EQ(back, *test.list);
    }
    net::NetworkWriter nullWriter;
    // A missing list is written as a count byte of 0, which keeps it distinct from an empty list
    // with its 0x01.
    net::Write(nullWriter, std::optional<std::vector<InventoryItem>>{});
    EXPECT_EQ(Bytes(nullWriter), (std::vector<std::uint8_t>{0x00}));
    // A list cut short never reads as a bag.
    const std::vector<std::byte> cut{std::byte{0x03}, std::byte{0xCA}, std::byte{0x02}};
    // The count byte 0x03 promises two items, but the bytes end after the first, {101, 1}. Read
    // has to report failure and not accept a shorter list.
    net::NetworkReader truncated(cut);
    std::vector<InventoryItem> partial;
    EXPECT_FALSE(types.Read(truncated, partial));
}

}  // namespace
