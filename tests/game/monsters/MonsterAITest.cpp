/*
 * These tests drive a monster's MonsterAI on the server of a MonsterArena and read the result from
 * its state, its position and the popups a client shows. One pair of tests lets the arena step the
 * brain itself; the other calls SteerMove directly on the brain's MonsterSteering. A long
 * Knockback stuns the monster wherever its own walking would disturb the measurement. Steps change
 * positions and bias for good, so the order of calls within a test matters.
 */
#include "game/combat/Health.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterAI.hpp"
#include "game/monsters/MonsterTemplates.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::Monster;
using game::MonsterAI;
using game::MonsterTemplates;
using monstertest::MonsterArena;

// Dereferences the component without a check, so the object must carry a MonsterAI.
MonsterAI& BrainOf(Monster& monster) { return *monster.GetObject().Get<MonsterAI>(); }

engine::Vec2 PositionOf(const Monster& monster) { return monster.GetObject().Position().XY(); }

TEST(MonsterAI, ChasesOnlyStrictlyInsideItsAggroRangeWithOneAlert) {
    struct Case {
        float distance;
        MonsterAI::State expected;
    };
    // The two distances straddle the edge: 3.9 is inside and chases, while exactly 4.0 already
    // counts as outside.
    for (const Case& c : {Case{3.9f, MonsterAI::State::Chase}, Case{4.0f, MonsterAI::State::RandomMove}}) {
        SCOPED_TRACE(c.distance);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.game.Place(0, {c.distance, 0.0f});
        Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
        monster.Knockback({}, 100.0f);  // stunned: it turns to its target but does not walk
        arena.game.Step(5);
        EXPECT_EQ(BrainOf(monster).CurrentState(), c.expected);
        EXPECT_EQ(BrainOf(monster).Target(), arena.PlayerOf(0));
        // The alert time leaves its starting value only when a chase begins, so it shows whether
        // an alert was raised.
        EXPECT_EQ(monster.nextAlertTime > 0.0, c.expected == MonsterAI::State::Chase);
    }
}

TEST(MonsterAI, LandsOneHitPerLoopOfItsSwingAndNoneWhileStunned) {
    for (const bool isStunned : {false, true}) {
        SCOPED_TRACE(isStunned ? "stunned" : "free");
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
        ASSERT_TRUE(arena.game.StepUntil([&] { return arena.game.Seen(0, 0) != nullptr; }));
        // A reference to the live list: later steps append to it, so its size can be polled.
        const std::vector<combattest::Shown>& shown = arena.game.WatchPopups(0, 0);
        if (isStunned) monster.Knockback({}, 100.0f);
        // Puts the player half a unit to the right of wherever the monster now stands, then runs
        // one frame, so the target stays in reach even if the monster moves.
        const auto keepClose = [&] {
            const engine::Vec2 at = PositionOf(monster) + engine::Vec2{0.5f, 0.0f};
            arena.game.Place(0, at);
            arena.game.Step();
        };
        const engine::Vec2 start = PositionOf(monster);
        // At 0.02 s a frame, 150 frames give the first hit 3 s to arrive, and give the stunned
        // monster as long to prove that it lands none.
        int frames = 0;
        while (shown.empty() && frames++ < 150) keepClose();
        if (isStunned) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(PositionOf(monster), start);
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        for (int frame = 0; frame < 100; ++frame) keepClose();  // 2 s: two more loops of 0.9 s
        EXPECT_EQ(shown.size(), 3u);
    }
}

TEST(MonsterAI, DetoursLeftGrowsItsBiasToTwentyAndRelaxesOnceTheWayIsFree) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
    monster.Knockback({}, 100.0f);
    game::MonsterSteering& steering = BrainOf(monster).Steering();
    // Across the straight line and up to 20 degrees of it, clear from 35 degrees on.
    engine::Object& wall = arena.Wall({2.1f, -1.25f}, {0.2f, 3.5f});
    // Starting from the origin again gives each step the same view of the wall; otherwise the
    // monster would walk past it and the bias would have nothing to react to.
    const auto steerFromOrigin = [&] {
        monster.GetObject().SetPosition({});
        return steering.SteerMove({1.0f, 0.0f}, 3.0f);
    };
    std::vector<float> bias;
    for (int step = 0; step < 12; ++step) {
        ASSERT_TRUE(steerFromOrigin());
        bias.push_back(steering.detourBias);
    }
    // A detour adds 2 up to a limit of 20, reached at the tenth step; the last two steps show that
    // it stays there.
    EXPECT_EQ(bias, (std::vector<float>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 20}));
    ASSERT_TRUE(steerFromOrigin());
    const engine::Vec2 reached = PositionOf(monster);
    // A step of 3 at 55 degrees rises about 2.46, while the smallest clear angle of 35 degrees
    // would rise only 1.72, so the bound of 2 tells them apart.
    EXPECT_GT(reached.y, 2.0f) << "the last step went 55 degrees to the left";

    arena.game.ServerWorld().Destroy(wall);
    arena.game.Step();
    bias.clear();
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(steerFromOrigin());
        bias.push_back(steering.detourBias);
    }
    // Free steps take back 1 each, half the rate at which detours added it.
    EXPECT_EQ(bias, (std::vector<float>{19, 18, 17}));
}

TEST(MonsterAI, StandsStillWhenEveryDetourIsBlocked) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
    monster.Knockback({}, 100.0f);
    arena.Wall({0.0f, 0.55f}, {2.0f, 0.2f});
    arena.Wall({0.0f, -0.55f}, {2.0f, 0.2f});
    arena.Wall({0.45f, 0.0f}, {0.2f, 2.0f});
    arena.Wall({-0.45f, 0.0f}, {0.2f, 2.0f});
    game::MonsterSteering& steering = BrainOf(monster).Steering();
    // Starting from 6 shows that a refused move neither raises the bias nor resets it to zero.
    steering.detourBias = 6.0f;
    EXPECT_FALSE(steering.SteerMove({1.0f, 0.0f}, 0.5f));
    EXPECT_EQ(PositionOf(monster), (engine::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(steering.detourBias, 6.0f);
    EXPECT_FALSE(steering.SteerMove({0.0f, 0.0f}, 0.5f)) << "no direction";
    EXPECT_FALSE(steering.SteerMove({1.0f, 0.0f}, 0.0f)) << "no distance";
}

}  // namespace
