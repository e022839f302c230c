/*
 * Drives a bat on a simulated server with connected players and checks its state machine: choosing
 * a target, swooping, breaking off when stunned, giving up a screech, and sending a sonic wave.
 * The tests usually step the arena once so that the bat picks its target, then force a state with
 * SetState and watch state, timer, health or damage popups. Popups are collected on the client
 * side, so a few steps must pass before they are counted.
 */
#include "game/combat/Health.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/player/Player.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::BatAI;
using game::Monster;
using game::MonsterTemplates;
using monstertest::MonsterArena;

// The monster must carry a BatAI, as those spawned from the Bat template do here; the pointer is
// dereferenced unchecked.
BatAI& BrainOf(Monster& monster) { return *monster.GetObject().Get<BatAI>(); }

engine::Vec2 PositionOf(const Monster& monster) { return monster.GetObject().Position().XY(); }

TEST(BatAI, TargetsOnlyStrictlyInsideItsAggroRange) {
    struct Case {
        float distance;
        bool isTarget;
    };
    // The two distances straddle the limit of 7: at 6.99 the bat takes the player as target and
    // circles, while at exactly 7.0 it keeps wandering. The alert time is set only along with a
    // target.
    for (const Case& c : {Case{6.99f, true}, Case{7.0f, false}}) {
        SCOPED_TRACE(c.distance);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.game.Place(0, {c.distance, 0.0f});
        Monster& monster = arena.Spawn(MonsterTemplates::Bat, {0.0f, 0.0f});
        monster.Knockback({}, 100.0f);  // stands in place while it chooses
        arena.game.Step(2);
        BatAI& bat = BrainOf(monster);
        EXPECT_EQ(bat.Target() != nullptr, c.isTarget);
        EXPECT_EQ(bat.CurrentState(), c.isTarget ? BatAI::State::Circle : BatAI::State::Wander);
        EXPECT_EQ(monster.nextAlertTime > 0.0, c.isTarget);
    }
}

TEST(BatAI, ASwoopBitesOnceAndRetreatsEvenWhenItsTargetIsAlreadyDead) {
    for (const bool isTargetDead : {false, true}) {
        SCOPED_TRACE(isTargetDead ? "dead target" : "live target");
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.game.Place(0, {0.3f, 0.0f});
        Monster& monster = arena.Spawn(MonsterTemplates::Bat, {0.0f, 0.0f});
        arena.game.Step();
        BatAI& bat = BrainOf(monster);
        ASSERT_EQ(bat.Target(), arena.PlayerOf(0));
        // The bat may have moved during the step above, so the player is put back 0.3 from where
        // it is now, close enough for the bite.
        arena.game.Place(0, PositionOf(monster) + engine::Vec2{0.3f, 0.0f});
        const std::vector<combattest::Shown>& bites = arena.game.WatchPopups(0, 0);  // hits and misses
        // Dead between the frame that chose it and the physics step of contact.
        if (isTargetDead) arena.game.ServerHealth(0).currentHealth = 0.0f;
        bat.SetState(BatAI::State::Swoop, 0.55f);
        EXPECT_TRUE(bat.swooping.Get());
        bat.FixedUpdate();  // the physics step of contact, before the next frame looks for targets
        EXPECT_TRUE(bat.HasBitten());
        EXPECT_EQ(bat.CurrentState(), BatAI::State::Retreat);
        // A swoop that ends in a bite retreats for 0.6 s; one broken off by a stun gets 0.5 s, as
        // the next test shows.
        EXPECT_FLOAT_EQ(bat.StateTimer(), 0.6f);
        EXPECT_FALSE(bat.swooping.Get());
        if (isTargetDead) {
            arena.game.Step(3);
            // The bat still counts its bite as spent on a dead target, but nothing may be dealt or
            // shown for it.
            EXPECT_TRUE(bites.empty());
            continue;
        }
        bat.SetState(BatAI::State::Swoop, 0.55f);  // the same dive goes on: its bite is spent
        bat.FixedUpdate();
        arena.game.Step(3);
        // The list holds misses too, so exactly one entry is expected whether or not the bite
        // landed. Two would mean that re-entering Swoop had renewed the bite.
        EXPECT_EQ(bites.size(), 1u);
    }
}

TEST(BatAI, AStunBreaksOffASwoopAndFreezesItsTimers) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {4.0f, 0.0f});
    Monster& monster = arena.Spawn(MonsterTemplates::Bat, {0.0f, 0.0f});
    arena.game.Step();
    BatAI& bat = BrainOf(monster);
    bat.SetState(BatAI::State::Swoop, 0.55f);
    EXPECT_TRUE(bat.swooping.Get());
    // The stun of 0.3 s spans 15 steps of 0.02 s, so the six steps below all fall within it and
    // the retreat timer must not run down.
    monster.Knockback({1.0f, 0.0f}, 0.3f);
    arena.game.Step();
    EXPECT_EQ(bat.CurrentState(), BatAI::State::Retreat);
    EXPECT_FLOAT_EQ(bat.StateTimer(), 0.5f);
    arena.game.Step(5);
    EXPECT_FLOAT_EQ(bat.StateTimer(), 0.5f) << "timers stand still while stunned";
}

TEST(BatAI, LosingItsTargetCancelsAScreechWithoutAWave) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {3.0f, 0.0f});
    Monster& monster = arena.Spawn(MonsterTemplates::Bat, {0.0f, 0.0f});
    // A stun of one step's length keeps the bat in place while it chooses its target, yet is too
    // short to hold up its timers over the 40 steps below.
    monster.Knockback({}, 0.02f);
    arena.game.Step();
    BatAI& bat = BrainOf(monster);
    bat.SetState(BatAI::State::Screech, BatAI::ScreechWindup);
    const float before = arena.game.ServerHealth(0).CurrentHealth();
    arena.SendPlayersAway();
    arena.game.Step(40);
    EXPECT_EQ(bat.CurrentState(), BatAI::State::Wander);
    EXPECT_EQ(arena.game.ServerHealth(0).CurrentHealth(), before);
}

TEST(BatAI, AWaveStrikesOnlyTheFirstPlayerItReachesWithTheDamageFixedAtItsStart) {
    MonsterArena arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    Monster& monster = arena.Spawn(MonsterTemplates::Bat, {0.0f, 0.0f});
    arena.game.Step();
    const std::vector<game::Player*> players = game::Player::ActivePlayers(arena.game.ServerWorld());
    ASSERT_EQ(players.size(), 2u);
    // The order of ActivePlayers need not match the connection numbers, so the test finds out
    // which connection owns the player listed first. That is the one the wave is expected to
    // strike when both are in reach.
    const int first = &players[0]->GetObject() == arena.game.Server(0) ? 0 : 1;
    const int second = 1 - first;
    const std::vector<combattest::Shown>& firstShown = arena.game.WatchPopups(0, first);
    const std::vector<combattest::Shown>& secondShown = arena.game.WatchPopups(0, second);
    // Both stand where the wave's first test falls, one step's travel out, their heads 0.3 up.
    const engine::Vec2 firstTest{6.5f * 0.02f, 0.0f};
    // The wave covers 6.5 x 0.02 = 0.13 in its first step. Standing 0.3 lower puts both heads
    // exactly on its path at y = 0, so only the order of the players decides who is struck.
    for (int player : {0, 1}) arena.game.Place(player, {firstTest.x, firstTest.y - 0.3f});
    BrainOf(monster).SonicWave({0.0f, 0.0f}, {1.0f, 0.0f});
    arena.game.Step(3);
    EXPECT_EQ(firstShown.size(), 1u);
    EXPECT_TRUE(secondShown.empty());

    // A second wave, made elite after it left: a hit on the far player is the plain 5 x 1.3 -> 6.
    arena.game.Place(first, {100.0f, 100.0f});
    // At speed 6.5 the wave needs about 0.46 s, or 23 steps, to travel 3 units, so the bat is
    // elite well before the hit.
    arena.game.Place(second, {3.0f, -0.3f});
    BrainOf(monster).SonicWave({0.0f, 0.0f}, {1.0f, 0.0f});
    monster.isElite = true;
    ASSERT_TRUE(arena.game.StepUntil([&] { return !secondShown.empty(); }, 60));
    // Popups cover misses as well as hits, so the amount is bounded rather than matched. Damage
    // worked out on arrival, with the elite state included, could exceed 6.
    EXPECT_LE(secondShown[0].amount, 6);
}

}  // namespace
