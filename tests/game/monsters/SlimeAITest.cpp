/*
 * Tests how slimes hop, rest, bite, split and, as treasure slimes, flee or leave loot. A test
 * spawns a slime on the arena's server, sometimes with a setup function that makes it small or a
 * treasure, and the hop tests then step until it leaves the ground. Hop tests measure positions
 * between take-off and landing; the death tests kill the slime and look at the match's monster and
 * loot lists and at what the client has received. Numbers rest on a step of 0.02 s and a hop of
 * 0.32 s.
 */
#include "net/core/NetworkClient.hpp"

#include "game/combat/Health.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/ui/PerfDebug.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using game::Monster;
using game::MonsterTemplates;
using game::SlimeAI;
using monstertest::MonsterArena;

// Only for monsters that carry a SlimeAI: the result of Get is dereferenced without a check.
SlimeAI& BrainOf(Monster& monster) { return *monster.GetObject().Get<SlimeAI>(); }

engine::Vec2 PositionOf(const Monster& monster) { return monster.GetObject().Position().XY(); }

// Server and client hold separate objects for one monster, and the network id is what links them.
// Callers must expect null until the client has received the spawn.
const net::NetworkIdentity* ClientCopy(MonsterArena& arena, std::uint32_t netId) {
    return net::NetworkContext::Of(arena.game.ClientWorld(0)).Client().FindIdentity(netId);
}

/// Steps until the slime begins a hop; false when it does not within two seconds.
bool StepToHop(MonsterArena& arena, SlimeAI& slime) {
    return arena.game.StepUntil([&] { return slime.IsHopping(); }, 100);
}

TEST(SlimeAI, HopsShrinkAndChasingRestsGrowWithItsSpeedFactor) {
    struct Case {
        float speed;
        float hop;
        float rest;
    };
    // A big slime: 0.9 a hop, a chasing rest of 0.75 s, the rest never beyond 0.75 / 0.3.
    for (const Case& c :
         {Case{1.0f, 0.9f, 0.75f}, Case{0.55f, 0.9f * 0.55f, 0.75f / 0.55f}, Case{0.2f, 0.9f * 0.2f, 0.75f / 0.3f}}) {
        SCOPED_TRACE(c.speed);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.game.Place(0, {3.0f, 0.0f});
        Monster& monster = arena.Spawn(MonsterTemplates::Slime, {0.0f, 0.0f});
        arena.game.Step();
        // Haste is given as a difference from normal speed, so a speed of 0.2 becomes -0.8, a
        // slow, and 1.0 adds nothing.
        monster.Health()->AddHaste(c.speed - 1.0f, 100.0f);
        SlimeAI& slime = BrainOf(monster);
        ASSERT_TRUE(StepToHop(arena, slime));
        // In the step that starts the hop, the pause timer already holds the full rest that
        // follows the landing.
        EXPECT_NEAR(slime.PauseTimer(), c.rest, 1e-4f);
        const engine::Vec2 from = PositionOf(monster);
        ASSERT_TRUE(arena.game.StepUntil([&] { return !slime.IsHopping(); }, 30));
        // 0.32 s of 0.02 s steps: the timer may take one step more than 16 to run out.
        const float travelled = (PositionOf(monster) - from).Length();
        EXPECT_GE(travelled, c.hop - 1e-4f);
        // One step more than 16 lengthens the hop by a sixteenth: 0.9 becomes 0.95625 at most.
        EXPECT_LE(travelled, c.hop * 17.0f / 16.0f + 1e-4f);
    }
}

// Reach is checked on both sides of its edge with margins as small as 0.01, so the distance at the
// moment of landing has to be controlled exactly.
TEST(SlimeAI, BitesOnLandingOnlyWithinItsReach) {
    struct Case {
        std::string name;
        bool isSmall;
        float landingGap;
        bool bites;
    };
    for (const Case& c : {Case{"big, inside 1.0125", false, 1.0f, true}, Case{"big, beyond", false, 1.03f, false},
                          Case{"small, inside 0.75", true, 0.74f, true}, Case{"small, beyond", true, 0.76f, false}}) {
        SCOPED_TRACE(c.name);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.game.Place(0, {2.5f, 0.0f});
        Monster& monster = arena.Spawn(MonsterTemplates::Slime, {0.0f, 0.0f}, [&](engine::Object& object) {
            if (c.isSmall) object.Get<SlimeAI>()->MakeSmall();
        });
        SlimeAI& slime = BrainOf(monster);
        ASSERT_TRUE(StepToHop(arena, slime));
        ASSERT_EQ(slime.Target(), arena.PlayerOf(0));
        // Taken before the hop ends, so a bite on landing is recorded; the reference shows entries
        // that are added later.
        const std::vector<combattest::Shown>& bites = arena.game.WatchPopups(0, 0);  // hits and misses
        // Straight along x: keep the player the landing gap ahead of where each step ends.
        const float step = (c.isSmall ? 0.85f : 0.9f) / 0.32f * 0.02f;
        while (slime.IsHopping()) {
            arena.game.Place(0, PositionOf(monster) + engine::Vec2{c.landingGap + step, 0.0f});
            // Runs the slime's update directly instead of stepping the game, so nothing else moves
            // between placing the player and the slime's own step. After each update the gap is
            // exactly landingGap, including the one that lands.
            slime.FixedUpdate();
        }
        // Gives the popup a few steps to travel from the server to the watching client.
        arena.game.Step(3);
        EXPECT_EQ(bites.size(), c.bites ? 1u : 0u);
    }
}

TEST(SlimeAI, AHopIntoAWallSlidesAlongItsFreeAxisAndStillLands) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Slime, {0.0f, 0.0f},
                                   [](engine::Object& object) { object.Get<SlimeAI>()->MakeSmall(); });
    // A tall wall to the right blocks movement along x and leaves y free.
    arena.Wall({0.45f, 0.0f}, {0.2f, 4.0f});
    SlimeAI& slime = BrainOf(monster);
    ASSERT_TRUE(StepToHop(arena, slime));
    const engine::Vec2 start = PositionOf(monster);
    // Aim it up and to the right, into the wall: it slides up.
    slime.Steering().Slide({0.3f, 0.3f});
    EXPECT_FLOAT_EQ(PositionOf(monster).x, start.x);
    EXPECT_FLOAT_EQ(PositionOf(monster).y, start.y + 0.3f);
    // A hop takes 16 or 17 steps, so 20 are enough only if it ends by time and does not wait for
    // the blocked distance to be covered.
    ASSERT_TRUE(arena.game.StepUntil([&] { return !slime.IsHopping(); }, 20)) << "lands after its hop time";
}

// The parent is an elite on purpose: its children must not inherit that.
TEST(SlimeAI, ABigSlimeSplitsIntoTwoSmallOnesThatClientsSee) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    arena.StartMatch();
    Monster& parent = arena.Spawn(MonsterTemplates::Slime, {1.0f, 2.0f}, true);
    arena.game.Step();
    EXPECT_EQ(parent.experience, 160);
    // 14 × 1.3 × 1.6 = 29.12, rounded to 29.
    EXPECT_EQ(parent.ScaledDamage(14), 29);
    arena.Kill(parent);
    ASSERT_EQ(arena.match->monsters.size(), 2u);
    std::vector<float> offsets;
    for (const auto& entry : arena.match->monsters) {
        engine::Object* child = entry.Get();
        ASSERT_NE(child, nullptr);
        const auto& core = *child->Get<Monster>();
        EXPECT_EQ(core.matchId.Get(), 0);
        EXPECT_FALSE(core.isElite.Get());
        EXPECT_TRUE(child->Get<SlimeAI>()->small.Get());
        // The children start stunned, so they do not act in the first quarter second while the
        // split pushes them apart.
        EXPECT_FLOAT_EQ(core.stunTimer, 0.25f);
        EXPECT_FLOAT_EQ(child->Get<game::Health>()->maxHealth.Get(), 45.0f);
        EXPECT_LE(std::abs(child->Position().y - 2.0f), 0.15f);
        // Stored relative to the parent's x of 1, in list order: the first child lands to its
        // left, the second to its right.
        offsets.push_back(child->Position().x - 1.0f);
    }
    EXPECT_NEAR(offsets[0], -0.45f, 1e-5f);
    EXPECT_NEAR(offsets[1], 0.45f, 1e-5f);
    EXPECT_LT(arena.match->monsters[0].Get()->Get<Monster>()->knockVelocity.x, 0.0f);
    // Each client sees two small slimes arrive.
    ASSERT_TRUE(arena.game.StepUntil([&] {
        int seen = 0;
        for (const auto& entry : arena.match->monsters) {
            const auto* identity = entry.Get()->Get<net::NetworkIdentity>();
            // Looked up afresh in each step, since the copies may arrive at different times; a
            // child counts only once its small flag has arrived too.
            const net::NetworkIdentity* view = ClientCopy(arena, identity->NetId());
            if (view && view->GetObject().Get<SlimeAI>()->small.Get()) ++seen;
        }
        return seen == 2;
    }));

    // A small slime dies for good.
    Monster& child = *arena.match->monsters[0].Get()->Get<Monster>();
    child.stunTimer = 0.0f;
    // A monster that is still rising takes no damage, so the kill below needs the rise to be over;
    // 0 lies in the past of the server clock.
    child.riseUntil = 0.0;
    arena.Kill(child);
    // The dead slime's entry is still in the list, so an unchanged count means nothing was added;
    // another split would have made it four.
    EXPECT_EQ(arena.match->monsters.size(), 2u);
}

TEST(SlimeAI, AKilledTreasureSlimeLeavesAChestAndOneThatLivesEscapes) {
    for (const bool isKilled : {true, false}) {
        SCOPED_TRACE(isKilled ? "caught" : "escaped");
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.SendPlayersAway();
        arena.StartMatch();
        Monster& monster = arena.Spawn(MonsterTemplates::Slime, {0.0f, 0.0f},
                                       [](engine::Object& object) { object.Get<SlimeAI>()->MakeTreasure(); });
        arena.game.Step();
        EXPECT_TRUE(monster.IsBoss());
        EXPECT_EQ(monster.experience, 80);
        // A handle, because in the escape case the object is destroyed and the monster reference
        // may no longer be used. The handle then yields null.
        const engine::Handle<engine::Object> body = &monster.GetObject();
        // Loot that was already lying in the match is skipped by counting from this index on.
        const std::size_t lootBefore = arena.match->loot.size();
        if (isKilled) {
            arena.Kill(monster);
        } else {
            // The treasure slime stays for 35 s, which is 1750 steps; two more give its timer room
            // to run out.
            arena.game.Step(static_cast<int>(35.0f / 0.02f) + 2);
            EXPECT_EQ(body.Get(), nullptr);
        }
        int bonusChests = 0;
        int gel = 0;
        for (std::size_t index = lootBefore; index < arena.match->loot.size(); ++index) {
            const engine::Object* dropped = arena.match->loot[index].Get();
            ASSERT_NE(dropped, nullptr);
            if (const auto* chest = dropped->Get<game::NetworkChest>()) bonusChests += chest->bonus.Get() ? 1 : 0;
            const auto* item = dropped->Get<game::Item>();
            // Adds up quantities, not stacks, so the result does not depend on how the gel is
            // divided among items.
            if (item && item->itemID.Get() == game::Crafting::SlimeGel) gel += item->Quantity();
        }
        EXPECT_EQ(bonusChests, isKilled ? 1 : 0);
        // Three from the catch, one more when the small slime's own material chance comes up.
        EXPECT_TRUE(isKilled ? gel == 3 || gel == 4 : gel == 0) << gel;
        const std::string expected = isKilled ? SlimeAI::CaughtText : SlimeAI::EscapedText;
        // The announcement reaches the client over the network, so it gets up to a second to
        // appear.
        ASSERT_TRUE(arena.game.StepUntil(
            [&] { return game::PerfDebug::LastAnnounce(arena.game.ClientWorld(0)).message == expected; }, 50));
        EXPECT_TRUE(arena.match->monsters.empty()) << "a treasure slime never splits";
    }
}

}  // namespace
