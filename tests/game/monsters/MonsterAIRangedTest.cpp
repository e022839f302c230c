/*
 * Checks the ranged monster's brain on a simulated server: the distances at which it notices,
 * chases and throws, where it stops when closing in, and what it does without a throw point. A
 * long stun with no push pins the ninja in two of the tests, so its distance stays fixed while the
 * throwing timer runs on. Hits are counted through popups on the client, and projectiles by
 * searching the server's world.
 */
#include "engine/log/Log.hpp"

#include "game/combat/ThrowableWeapon.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterAIRanged.hpp"
#include "game/monsters/MonsterTemplates.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::Monster;
using game::MonsterAIRanged;
using game::MonsterTemplates;
using monstertest::MonsterArena;

MonsterAIRanged& BrainOf(Monster& monster) { return *monster.GetObject().Get<MonsterAIRanged>(); }

// Stunned ninjas hold their place but keep their throwing timer (1.6 s between throws).
TEST(MonsterAIRanged, NoticesAtEightThrowsFromFourAndKeepsThrowingWhileStunned) {
    struct Case {
        float distance;
        MonsterAIRanged::State expected;
        bool isNoticed;
        std::size_t hitsIn2s6;
    };
    // Both limits are inclusive: 8.0 is still noticed and 4.0 already attacks, while 5.0 only
    // chases and so throws nothing.
    for (const Case& c :
         {Case{8.0f, MonsterAIRanged::State::Chase, true, 0}, Case{5.0f, MonsterAIRanged::State::Chase, true, 0},
          Case{4.0f, MonsterAIRanged::State::Attack, true, 1},
          Case{8.5f, MonsterAIRanged::State::RandomMove, false, 0}}) {
        SCOPED_TRACE(c.distance);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        // Waits until the client has its copy of the player before its popups are watched.
        ASSERT_TRUE(arena.game.StepUntil([&] { return arena.game.Seen(0, 0) != nullptr; }));
        const std::vector<combattest::Shown>& shown = arena.game.WatchPopups(0, 0);
        arena.game.Place(0, {c.distance, 0.0f});
        Monster& monster = arena.Spawn(MonsterTemplates::Ninja, {0.0f, 0.0f});
        monster.Knockback({}, 100.0f);
        arena.game.Step(5);
        EXPECT_EQ(BrainOf(monster).CurrentState(), c.expected);
        EXPECT_EQ(monster.nextAlertTime > 0.0, c.isNoticed);
        // With the five steps above this makes 130, or 2.6 s. The second throw would leave only at
        // 3.2 s, so at most one can arrive.
        arena.game.Step(125);  // the first throw leaves at 1.6 s and flies about 0.55 s
        EXPECT_EQ(shown.size(), c.hitsIn2s6);
        EXPECT_EQ(monster.GetObject().Position().XY(), (engine::Vec2{0.0f, 0.0f}));
    }
}

TEST(MonsterAIRanged, ClosesInToJustInsideItsShootingDistance) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {6.0f, 0.0f});
    Monster& monster = arena.Spawn(MonsterTemplates::Ninja, {0.0f, 0.0f});
    arena.game.Step(200);
    const float gap = (arena.game.Server(0)->Position().XY() - monster.GetObject().Position().XY()).Length();
    // It stops at 3.6, within its shooting distance of 4; the 0.001 allows for float rounding. The
    // lower bound shows that it does not press on towards the player.
    EXPECT_LE(gap, 3.6f + 1e-3f);
    EXPECT_GT(gap, 3.5f);
}

TEST(MonsterAIRanged, WithoutAThrowPointItWarnsAndThrowsNothing) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {3.0f, 0.0f});
    engine::log::CaptureSink log;
    Monster& monster = arena.Spawn(MonsterTemplates::Ninja, {0.0f, 0.0f});
    // Cleared before the first step, so that no throw can use it.
    BrainOf(monster).throwPoint.Reset();
    monster.Knockback({}, 100.0f);
    arena.game.Step(200);
    // 200 steps are 4 s, long enough for throws at 1.6 s and 3.2 s, yet the warning must appear
    // only once.
    EXPECT_EQ(log.Count("has no throw point"), 1);
    EXPECT_TRUE(arena.game.ServerWorld().FindAll<game::ThrowableWeapon>().empty());
}

}  // namespace
