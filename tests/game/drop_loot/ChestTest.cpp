/*
 * Covers a chest from the geometry of its drops through the loot roll to opening it over the
 * network and showing that on clients. ChestGame has one player and calls the server's chest
 * directly, with a fixed random seed so that the counts repeat. OpeningGame adds a second client
 * and a replicated chest: requests start on a client, the server decides, and the opened state
 * travels back. Because of that round trip the tests step frames before they read a result.
 * ChestFX is checked on the clients, as the server's chest has none.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/ChestFX.hpp"
#include "game/input/GameInput.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/game/drop_loot/LootGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using combattest::CombatGame;
using game::LootItem;
using game::NetworkChest;
using loottest::ItemsIn;
using loottest::SpawnChest;
using Drops = std::vector<NetworkChest::Drop>;

constexpr int Potion = 5001;
constexpr int Bone = 12001;
constexpr int IronSword = 2002;
constexpr int Dawnblade = 2101;
// A giant chest adds this id by itself, even when its table is empty.
constexpr int Turret = 9002;
constexpr int Goggles = 4003;         // rare helmet
constexpr int KnightsHelm = 4004;     // epic helmet
constexpr int CrownOfInsight = 4101;  // legendary helmet

// Keeps the rolled order, which matters for giant chests, where the first places are fixed.
std::vector<int> Ids(const Drops& drops) {
    std::vector<int> ids;
    for (const auto& drop : drops) ids.push_back(drop.first);
    return ids;
}

TEST(NetworkChest, TheFanSpreadsFromLeftToRightBelowTheChest) {
    // A lone drop lies straight below the chest: -0.3 for the shift of the centre, minus 1.4 *
    // 0.75 for the flattened radius, gives -1.35.
    const engine::Vec2 single = NetworkChest::FanOffset(0, 1, false);
    EXPECT_NEAR(single.x, 0.0f, 1e-5f);
    EXPECT_NEAR(single.y, -1.35f, 1e-5f);
    const engine::Vec2 giant = NetworkChest::FanOffset(0, 1, true);
    EXPECT_NEAR(giant.x, 0.0f, 1e-5f);
    EXPECT_NEAR(giant.y, -2.4f, 1e-5f);
    struct Case {
        int count;
        bool isOddOuter;
    };
    // Seven drops share one ring. With eight, the drops at odd indexes move to an outer ring.
    for (const Case c : {Case{7, false}, Case{8, true}}) {
        SCOPED_TRACE(c.count);
        const engine::Vec2 first = NetworkChest::FanOffset(0, c.count, false);
        const engine::Vec2 last = NetworkChest::FanOffset(c.count - 1, c.count, false);
        // 200° and 340°: left and right, a little below.
        EXPECT_NEAR(first.x, std::cos(200.0f * 3.14159265f / 180.0f) * 1.4f, 1e-4f);
        // With eight drops the last index is 7, which is odd and so on the outer ring: cos 20° *
        // 1.4 + cos 20° * 0.8 = cos 20° * 2.2, or about 2.07.
        EXPECT_NEAR(last.x, -first.x + (c.isOddOuter ? std::cos(20.0f * 3.14159265f / 180.0f) * 0.8f : 0.0f), 1e-4f);
        for (int index = 0; index < c.count; ++index) {
            const engine::Vec2 offset = NetworkChest::FanOffset(index, c.count, false);
            // Undoes the downward shift of 0.3 and the flattening by 0.75, so that every point of
            // a ring gives the same radius. For a y of -1.35 that is (-1.35 + 0.3) / 0.75 = -1.4.
            const float radius = std::hypot(offset.x, (offset.y + 0.3f) / 0.75f);
            const bool isOuter = c.isOddOuter && index % 2 == 1;
            EXPECT_NEAR(radius, isOuter ? 2.2f : 1.4f, 1e-4f) << index;
        }
    }
}

/// One logged-in player standing by chests on the server, with a seeded random source.
struct ChestGame {
    // A fixed seed makes the statistical tests below give the same counts on each run. Changing
    // it, or adding random draws on the server, shifts those counts.
    ChestGame() : game(1) { game.ServerWorld().random = engine::Random(1234); }
    engine::Object& Opener() { return *game.Server(0); }
    NetworkChest& Chest(std::vector<LootItem> table, float scale = 1.0f) {
        return SpawnChest(game.ServerWorld(), {0.0f, 0.0f}, scale, std::move(table));
    }
    CombatGame game;
};

TEST(NetworkChest, RollsFollowTheTableTopUpCapCoverageAndGiantRules) {
    ChestGame chests;
    ASSERT_TRUE(chests.game.isConnected);
    auto* equipment = chests.Opener().Get<game::NetworkEquipment>();
    // The worn gear matters to the coverage block alone; the other tables hold no helmets or
    // weapons for it to cover.
    equipment->helmetID = KnightsHelm;
    equipment->weaponID = IronSword;
    // The last number of a row is its chance from 0 to 1. Rows that share an id but differ in
    // quantity still count as separate rows.
    const std::vector<LootItem> never{{Potion, 1, 1, 0.0f}, {Bone, 1, 1, 0.0f}, {Bone, 2, 2, 0.0f}};
    const std::vector<LootItem> always{
        {Potion, 1, 1, 1.0f}, {Bone, 1, 1, 1.0f}, {Bone, 2, 2, 1.0f}, {Potion, 2, 2, 1.0f}, {Bone, 3, 3, 1.0f}};
    {
        SCOPED_TRACE("a bonus chest whose rows never come up still gives three by weight");
        NetworkChest& chest = chests.Chest(never);
        // Marking the chest as a bonus also keeps the roll from turning into a level, which would
        // return no drops and upset the count.
        chest.MakeBonus(false);
        EXPECT_EQ(chest.RollLoot(chests.Opener()).size(), 3u);
    }
    {
        SCOPED_TRACE("maxDrops 2 on a bonus chest keeps three; 0 keeps all");
        NetworkChest& capped = chests.Chest(always);
        capped.MakeBonus(false);
        // A cap of 2 lies below the three drops a bonus chest guarantees, so the guarantee wins.
        capped.maxDrops = 2;
        EXPECT_EQ(capped.RollLoot(chests.Opener()).size(), 3u);
        NetworkChest& open = chests.Chest(always);
        open.MakeBonus(false);
        EXPECT_EQ(open.RollLoot(chests.Opener()).size(), 5u);
        // Despite its name this is a bonus chest too. Its cap of 4 lies above the guaranteed
        // three, so it does cut the five rows that come up.
        NetworkChest& plainCapped = chests.Chest(always);
        plainCapped.MakeBonus(false);
        plainCapped.maxDrops = 4;
        const Drops kept = plainCapped.RollLoot(chests.Opener());
        EXPECT_EQ(kept.size(), 4u);
    }
    {
        SCOPED_TRACE("worn gear covers by rarity, weapons only by the same id");
        // The worn epic helmet covers the rare and the epic one but not the legendary, and the
        // worn sword covers its own id only. Five rows come up and three are covered; the two left
        // are not topped up to three again.
        NetworkChest& chest = chests.Chest({{Goggles, 1, 1, 1.0f},
                                            {KnightsHelm, 1, 1, 1.0f},
                                            {CrownOfInsight, 1, 1, 1.0f},
                                            {IronSword, 1, 1, 1.0f},
                                            {Dawnblade, 1, 1, 1.0f}});
        chest.MakeBonus(false);
        EXPECT_EQ(Ids(chest.RollLoot(chests.Opener())), (std::vector<int>{CrownOfInsight, Dawnblade}));
    }
    {
        SCOPED_TRACE("a giant chest puts a legendary first and 9002 once");
        NetworkChest& giant = chests.Chest({{Turret, 1, 1, 1.0f}, {Potion, 1, 1, 1.0f}}, 3.0f);
        // The two table rows and the added legendary make three drops. The Turret already in the
        // table stands in for the one a giant chest would add, so it is not doubled.
        const std::vector<int> ids = Ids(giant.RollLoot(chests.Opener()));
        // Fatal on purpose, since the next line indexes the first id.
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_NE(std::ranges::find(NetworkChest::LegendaryIds, ids[0]), NetworkChest::LegendaryIds.end());
        EXPECT_EQ(std::ranges::count(ids, Turret), 1);
        NetworkChest& emptyGiant = chests.Chest({}, 3.0f);
        const std::vector<int> fromEmpty = Ids(emptyGiant.RollLoot(chests.Opener()));
        ASSERT_EQ(fromEmpty.size(), 2u);
        EXPECT_EQ(fromEmpty[1], Turret);
    }
}

TEST(NetworkChest, APlainRollTurnsIntoALevelAboutOnceInFiveAndABonusRollNever) {
    ChestGame chests;
    ASSERT_TRUE(chests.game.isConnected);
    auto& stats = *chests.Opener().Get<game::PlayerStats>();
    // The single row has chance 1, so an empty result can come from nothing but a level.
    NetworkChest& plain = chests.Chest({{Potion, 1, 1, 1.0f}});
    int levels = 0;
    for (int opening = 0; opening < 400; ++opening) {
        const int before = stats.level.Get();
        const Drops drops = plain.RollLoot(chests.Opener());
        if (stats.level.Get() > before) {
            ++levels;
            EXPECT_TRUE(drops.empty());
        }
    }
    // One in five of 400 openings is 80, with a standard deviation of about 8. The limits leave
    // three deviations on either side.
    EXPECT_GT(levels, 55);
    EXPECT_LT(levels, 105);
    NetworkChest& bonus = chests.Chest({{Potion, 1, 1, 1.0f}});
    bonus.MakeBonus(false);
    const int before = stats.level.Get();
    // If a bonus roll could turn into a level one time in five, fifty in a row without one would
    // have a chance of about 0.8^50, or 0.000014.
    for (int opening = 0; opening < 50; ++opening) EXPECT_FALSE(bonus.RollLoot(chests.Opener()).empty());
    EXPECT_EQ(stats.level.Get(), before);
    // An empty plain chest is always a level.
    NetworkChest& empty = chests.Chest({});
    EXPECT_TRUE(empty.RollLoot(chests.Opener()).empty());
    EXPECT_EQ(stats.level.Get(), before + 1);
}

TEST(NetworkChest, TheWeightedPickFloorsWeightsAtOnePercent) {
    ChestGame chests;
    ASSERT_TRUE(chests.game.isConnected);
    // The Potion's weight of 0 is raised to 0.01 against 0.98 for the Bone, so it should come up
    // in about 1% of picks, some 20 of 2000. Without the floor it would never come up and the
    // lower limit would fail.
    NetworkChest& chest = chests.Chest({{Potion, 1, 1, 0.0f}, {Bone, 1, 1, 0.98f}});
    int potions = 0;
    for (int pick = 0; pick < 2000; ++pick) potions += chest.PickWeighted()->itemID == Potion ? 1 : 0;
    EXPECT_GT(potions, 5);
    EXPECT_LT(potions, 60);
    chest.lootTable.clear();
    // With no rows there is nothing to pick, so callers must check the optional before they
    // dereference it.
    EXPECT_FALSE(chest.PickWeighted().has_value());
}

/// Two players on their clients, by a chest in the lobby.
struct OpeningGame {
    // The first player stands one unit from the chest, within reach, and the second six units
    // away. The constructor cannot report a failed wait, so tests assert on the connection and the
    // client's chest themselves.
    OpeningGame() : game(2, 1) {
        game.Place(0, {0.0f, 1.0f});
        game.Place(1, {6.0f, 0.0f});
        chest = &SpawnChest(game.ServerWorld(), {0.0f, 0.0f}, 1.0f, {{Potion, 1, 1, 1.0f}}, true, true);
        game.StepUntil([&] { return ClientChest(0) && ClientChest(1); });
    }
    game::ChestFX& ClientFx(int client) { return *ClientChest(client)->GetObject().Get<game::ChestFX>(); }
    // Each World has its own object for the chest, so the copies are matched by network id.
    // Returns null until the chest has arrived on that client.
    NetworkChest* ClientChest(int client) {
        for (auto* seen : game.ClientWorld(client).FindAll<NetworkChest>()) {
            if (seen->NetId() == chest->NetId()) return seen;
        }
        return nullptr;
    }
    game::Player& OwnPlayer(int client) { return *game.Own(client)->Get<game::Player>(); }
    CombatGame game;
    // The server's chest, whose opened state is the one that decides.
    NetworkChest* chest = nullptr;
};

TEST(NetworkChest, AClickOpensOnceForTheSenderInReachAndNeverForTheDead) {
    OpeningGame opening;
    ASSERT_TRUE(opening.game.isConnected);
    ASSERT_TRUE(opening.ClientChest(0));
    std::vector<bool> heard;
    // Listens on the client that never succeeds in opening the chest, so the list shows what
    // replication delivers, and a repeated event would appear as an extra entry.
    opening.ClientChest(1)->OpenedChanged.Subscribe(&heard, [&heard](bool opened) { heard.push_back(opened); });
    EXPECT_EQ(NetworkChest::Beacons(opening.game.ClientWorld(1)).size(), 1u);

    // Far from the chest: the click is not even sent.
    opening.game.StepUntil([&] { return std::fabs(opening.game.Own(1)->Position().x - 6.0f) < 0.01f; });
    EXPECT_FALSE(opening.OwnPlayer(1).InteractAt({0.0f, 0.0f}, 0.0f));
    // A request naming another player's object is ignored.
    opening.ClientChest(1)->CmdTryOpenChest(opening.game.Identity(0)->NetId());
    // The dead open nothing.
    opening.game.ServerHealth(0).currentHealth = 0.0f;
    // Sends the command directly, so the refusal has to come from the server, which knows the
    // player is dead.
    opening.ClientChest(0)->CmdTryOpenChest(opening.game.Identity(0)->NetId());
    opening.game.Step(10);
    EXPECT_FALSE(opening.chest->IsOpened());

    opening.game.ServerHealth(0).currentHealth = 50.0f;
    opening.game.StepUntil([&] { return std::fabs(opening.game.Own(0)->Position().y - 1.0f) < 0.01f; });
    // A true result means the click was taken up, not that the chest is open; that shows a few
    // frames later.
    EXPECT_TRUE(opening.OwnPlayer(0).InteractAt({0.1f, 0.1f}, 0.0f));
    ASSERT_TRUE(opening.game.StepUntil([&] { return opening.ClientChest(1)->IsOpened(); }));
    const std::size_t dropped = ItemsIn(opening.game.ServerWorld()).size();
    // The table has a single row, so topping up to three repeats that row.
    EXPECT_EQ(dropped, 3u);  // a bonus chest
    // Still returns true on an open chest, so the unchanged item count below is what proves that
    // nothing more dropped.
    EXPECT_TRUE(opening.OwnPlayer(0).InteractAt({0.1f, 0.1f}, 0.0f));
    opening.game.Step(10);
    EXPECT_EQ(ItemsIn(opening.game.ServerWorld()).size(), dropped);
    EXPECT_EQ(heard, std::vector<bool>{true});

    // Closing the chest on the server reaches the clients as a second change, and the chest can
    // then be opened again.
    opening.chest->ResetChest();
    ASSERT_TRUE(opening.game.StepUntil([&] { return !opening.ClientChest(1)->IsOpened(); }));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // A tap whose circle touches the chest's box opens it as well.
    EXPECT_TRUE(opening.OwnPlayer(0).InteractAt({0.0f, 0.8f}, 0.5f));
    EXPECT_TRUE(opening.game.StepUntil([&] { return opening.chest->IsOpened(); }));
    // Visuals live on the clients, which draw (their Worlds are not headless).
    EXPECT_TRUE(opening.ClientChest(0)->GetObject().Get<game::ChestFX>());
    EXPECT_FALSE(opening.chest->GetObject().Get<game::ChestFX>());
}

/// A main camera on a client World (the fixture's clients draw nothing, so they have none), off
/// the origin so that a point taken without it lands elsewhere.
engine::Camera& AddMainCamera(engine::World& world, engine::Vec2 at) {
    engine::Object& object = world.CreateObject("Main Camera");
    // The tag is what marks this camera as the main one for code that looks it up.
    object.SetTag("MainCamera");
    object.SetPosition({at.x, at.y, -10.0f});
    return object.Add<engine::Camera>();
}

/// One frame with the right mouse button pressed at a screen point.
void RightClickAt(engine::World& world, engine::Vec3 screen) {
    auto& input = world.Service<engine::input::Input>();
    // Moves before pressing, so the press belongs to the new point. The button stays down until
    // the caller releases it.
    input.MoveMouse({screen.x, screen.y});
    input.PressMouse(engine::input::MouseButton::Right);
}

TEST(NetworkChest, TheOwnersRightClickOpensTheChestUnderTheMouseThroughTheMainCamera) {
    OpeningGame opening;
    ASSERT_TRUE(opening.game.isConnected);
    opening.game.StepUntil([&] { return std::fabs(opening.game.Own(0)->Position().y - 1.0f) < 0.01f; });
    engine::World& world = opening.game.ClientWorld(0);
    const engine::Camera& camera = AddMainCamera(world, {3.0f, -2.0f});
    // The input takes screen points, so world points go through the same camera that the click
    // handling has to use to turn them back.
    const engine::Vec3 overChest = camera.WorldToScreenPoint({0.1f, 0.1f, 0.0f});
    const engine::Vec3 besideChest = camera.WorldToScreenPoint({1.5f, 1.5f, 0.0f});
    struct Click {
        const char* what;
        engine::Vec3 screen;
        bool isTouch;
        bool opens;
    };
    // The misses first: the chest stays shut until the last click.
    for (const Click& click : {Click{"beside the chest", besideChest, false, false},
                               Click{"over the chest in touch mode", overChest, true, false},
                               Click{"over the chest", overChest, false, true}}) {
        SCOPED_TRACE(click.what);
        // The call flips the mode instead of setting it, so it is made only when the current mode
        // differs from the one this row wants.
        if (click.isTouch != game::GameInput::TouchMode(world)) game::GameInput::ToggleForceTouch(world);
        RightClickAt(world, click.screen);
        // One frame sees the press; the release then leaves the button up for the next row's
        // press, and ten more frames carry a request to the server.
        opening.game.Step();
        world.Service<engine::input::Input>().ReleaseMouse(engine::input::MouseButton::Right);
        opening.game.Step(10);
        EXPECT_EQ(opening.chest->IsOpened(), click.opens);
    }
    EXPECT_EQ(ItemsIn(opening.game.ServerWorld()).size(), 3u);
}

TEST(ChestFX, AnOpeningBurstsOnceOnWatchingClientsAndNotForLateJoiners) {
    OpeningGame opening;
    ASSERT_TRUE(opening.game.isConnected);
    opening.game.StepUntil([&] { return std::fabs(opening.game.Own(0)->Position().y - 1.0f) < 0.01f; });
    // In reach the hint fades in within about a sixth of a second.
    opening.game.Step(10);
    // The first client's player is in reach and its hint is fully shown at 0.85, while the second
    // player is too far away to get one.
    EXPECT_NEAR(opening.ClientFx(0).HintAlpha(), 0.85f, 1e-4f);
    EXPECT_FLOAT_EQ(opening.ClientFx(1).HintAlpha(), 0.0f);
    ASSERT_TRUE(opening.OwnPlayer(0).InteractAt({0.0f, 0.0f}, 0.0f));
    ASSERT_TRUE(opening.game.StepUntil([&] { return opening.ClientChest(1)->IsOpened(); }));
    // Read on the first frame in which this client sees the chest open, before the particles have
    // had time to die.
    EXPECT_GE(opening.ClientFx(1).ParticlesInUse(), 14 + 5);
    opening.game.Step(60);
    EXPECT_EQ(opening.ClientFx(1).ParticlesInUse(), 0);
    // The player still stands in reach, but an open chest shows no hint.
    EXPECT_FLOAT_EQ(opening.ClientFx(0).HintAlpha(), 0.0f);

    const int late = opening.game.JoinLate("latecomer");
    // A negative result means the join failed, and the value is used as a client index from here
    // on.
    ASSERT_GE(late, 0);
    ASSERT_TRUE(opening.game.StepUntil([&] { return opening.ClientChest(late) != nullptr; }));
    // Gives a burst started by mistake a few frames to show up before the particles are counted.
    opening.game.Step(5);
    EXPECT_TRUE(opening.ClientChest(late)->IsOpened());
    EXPECT_EQ(opening.ClientFx(late).ParticlesInUse(), 0);
    // The chest is already open when this client joins, yet it is still listed once.
    EXPECT_TRUE(NetworkChest::Beacons(opening.game.ClientWorld(late)).size() == 1u);
}

TEST(NetworkChest, LootOfAChestOpenedInAMatchJoinsThatMatchsLoot) {
    ChestGame chests;
    ASSERT_TRUE(chests.game.isConnected);
    // The seat has to come before the opening, because loot is listed with the match of the player
    // who opens the chest.
    game::Match& match = chests.game.SeatAll();
    NetworkChest& chest = chests.Chest({{Potion, 1, 1, 1.0f}, {Bone, 2, 2, 1.0f}});
    // A plain chest could turn its roll into a level and leave the match without loot to check.
    chest.MakeBonus(false);
    chests.Opener().SetPosition({0.5f, 0.5f, 0.0f});
    chest.TryOpenServer(&chests.Opener());
    ASSERT_TRUE(chest.IsOpened());
    const auto items = ItemsIn(chests.game.ServerWorld());
    // Two rows came up and a third drop was added to reach the bonus minimum. The assertions on
    // both sizes guard the indexing in the loop.
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(match.loot.size(), 3u);
    for (std::size_t index = 0; index < items.size(); ++index) {
        EXPECT_EQ(match.loot[index].Get(), &items[index]->GetObject());
        EXPECT_EQ(items[index]->despawnAt.Get(), 0.0);  // chest loot has no lifetime
    }
}

}  // namespace
