/*
 * Runs a roaming monster on the server of a one-player arena and checks its cycle of pause, walk
 * and next waypoint. The tests build the roamer with one helper, step the game until its pause
 * state changes, then compare waypoint and position. Equal area bounds turn the random offset into
 * a fixed one, so the waypoints can be worked out: start (2, 3) plus (3, 3) gives (5, 6), and the
 * next is (8, 9).
 */
#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/monsters/MonsterRandomArea.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using game::MonsterRandomArea;
using monstertest::MonsterArena;

std::shared_ptr<const engine::AnimatorController> WalkController() {
    // Built once and shared by the animators of all tests; it is const, so no test can change it
    // for the next.
    static const auto controller = std::make_shared<const engine::AnimatorController>(engine::AnimatorController{
        .parameters = {{.name = "isMoving"},
                       {.name = "moveX", .type = engine::AnimatorParameterType::Float},
                       {.name = "moveY", .type = engine::AnimatorParameterType::Float}},
        .states = {{.name = "Idle", .length = 1.0f, .isLooping = true}},
        .defaultState = "Idle",
    });
    return controller;
}

// Sets the area by hand after adding the component, so call it before stepping the arena. The
// object belongs to the arena's server world, and the returned reference must not outlive it.
MonsterRandomArea& Roamer(MonsterArena& arena, bool hasAnimator, engine::Vec2 areaMin, engine::Vec2 areaMax) {
    engine::Object& object = arena.game.ServerWorld().CreateObject("Roamer");
    object.SetPosition({2.0f, 3.0f, 0.0f});
    auto& roamer = object.Add<MonsterRandomArea>();
    if (hasAnimator) roamer.animator = object.Add<engine::Animator>(WalkController());
    roamer.areaMin = areaMin;
    roamer.areaMax = areaMax;
    return roamer;
}

TEST(MonsterRandomArea, PausesWhereItStandsFirstThenWalksToOffsetsOfItsLastWaypoint) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    MonsterRandomArea& roamer = Roamer(arena, true, {3.0f, 3.0f}, {3.0f, 3.0f});
    arena.game.Step();
    EXPECT_TRUE(roamer.IsPaused());
    // A pause lasts 1 to 3 s; the lower bound gives way by one 0.02 s step, which may already have
    // been counted down.
    EXPECT_GE(roamer.PauseTimer(), 1.0f - 0.02f);
    EXPECT_LE(roamer.PauseTimer(), 3.0f);
    EXPECT_EQ(roamer.GetObject().Position().XY(), (engine::Vec2{2.0f, 3.0f}));
    EXPECT_EQ(roamer.animator.Get()->GetBool("isMoving"), false);
    // 160 steps of 0.02 s are 3.2 s, just over the longest pause.
    ASSERT_TRUE(arena.game.StepUntil([&] { return !roamer.IsPaused(); }, 160));
    EXPECT_EQ(roamer.CurrentTarget(), (engine::Vec2{5.0f, 6.0f}));
    EXPECT_EQ(roamer.animator.Get()->GetBool("isMoving"), true);
    ASSERT_TRUE(arena.game.StepUntil([&] { return roamer.IsPaused(); }, 200));
    EXPECT_LE((roamer.GetObject().Position().XY() - engine::Vec2{5.0f, 6.0f}).Length(), 0.1f);
    ASSERT_TRUE(arena.game.StepUntil([&] { return !roamer.IsPaused(); }, 160));
    EXPECT_EQ(roamer.CurrentTarget(), (engine::Vec2{8.0f, 9.0f})) << "a random walk, not a fixed box";
}

TEST(MonsterRandomArea, WithNoOffsetTakesTheTenthDrawAndPausesInPlace) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    MonsterRandomArea& roamer = Roamer(arena, true, {}, {});
    arena.game.Step();
    // The old waypoint again, reached at once: a new pause begins in the frame the last one ends.
    float last = roamer.PauseTimer();
    ASSERT_TRUE(arena.game.StepUntil(
        [&] {
            // A running pause only counts down, so a timer above the previous frame's value means
            // a new pause. The second condition also ends the wait if the roamer sets off, and the
            // check for a pause below then fails.
            const bool isNewPause = roamer.PauseTimer() > last;
            last = roamer.PauseTimer();
            return isNewPause || !roamer.IsPaused();
        },
        160));
    EXPECT_TRUE(roamer.IsPaused());
    EXPECT_EQ(roamer.CurrentTarget(), (engine::Vec2{2.0f, 3.0f}));
    EXPECT_EQ(roamer.GetObject().Position().XY(), (engine::Vec2{2.0f, 3.0f}));
}

TEST(MonsterRandomArea, WithoutAnAnimatorItNeverMoves) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    MonsterRandomArea& roamer = Roamer(arena, false, {3.0f, 3.0f}, {3.0f, 3.0f});
    // 200 steps are 4 s, longer than any pause, so standing still here cannot be a first pause
    // that has yet to end.
    arena.game.Step(200);
    EXPECT_FALSE(roamer.IsPaused());
    EXPECT_EQ(roamer.GetObject().Position().XY(), (engine::Vec2{2.0f, 3.0f}));
}

}  // namespace
