/*
 * Checks the rules monsters share: damage and health scaling, elite and rising states, knockback,
 * server-only calls and the choice of a target. The tests start a small arena with a server and
 * connected clients, set fields on the server's monster or players directly, and read the result
 * at once or after a step. Tests about a single monster send the players away first; the target
 * tests instead place two players and ask the static search, with no monster spawned.
 */
#include "engine/log/Log.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/player/PlayerMove.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using game::Monster;
using game::MonsterTemplates;
using monstertest::MonsterArena;

// The expected values follow from a factor of 1.3 on the base, 1.6 more for an elite and 1.4 more
// in a blood moon. For a base of 5 that gives 6.5, 10.4, 9.1 and, with both, 14.56. Only the first
// lies on a half, and rounding to even makes it 6 where rounding up would give 7.
TEST(Monster, HitsScaleByEliteAndBloodMoonAndRoundHalvesToEven) {
    struct Case {
        std::string name;
        bool isElite;
        bool isBloodMoon;
        int base;
        int expected;
    };
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
    for (const Case& c : {Case{"plain, 6.5 halves down", false, false, 5, 6}, Case{"plain, 3.9", false, false, 3, 4},
                          Case{"elite, 10.4", true, false, 5, 10}, Case{"blood moon, 9.1", false, true, 5, 9},
                          Case{"elite in a blood moon, 14.56", true, true, 5, 15}}) {
        SCOPED_TRACE(c.name);
        monster.isElite = c.isElite;
        // The blood moon is an end time on the server clock: 100 s ahead switches it on, and -1
        // has already passed.
        arena.match->bloodMoonUntil = c.isBloodMoon ? arena.game.ServerTime() + 100.0 : -1.0;
        EXPECT_EQ(monster.ScaledDamage(c.base), c.expected);
    }
    monster.matchId = 5;  // no such match: no blood moon
    arena.match->bloodMoonUntil = arena.game.ServerTime() + 100.0;
    monster.isElite = false;
    // The arena's own match does have a blood moon now, so 9 here would mean the monster looked at
    // a match other than its own.
    EXPECT_EQ(monster.ScaledDamage(5), 6);
}

// Elite health is four times the base, then grows with the player count. Three players give a
// factor of 1.7 in free for all, and the team mode expects 1.15 times that: 1.7 × 1.15 = 1.955.
// The last case shows that a plain skeleton keeps its base health with the same three players.
TEST(Monster, BossHealthGrowsWithThePlayersOfTheMatchAndItsMode) {
    struct Case {
        std::string name;
        game::GameMode mode;
        bool isElite;
        float expectedHealth;
    };
    for (const Case& c :
         {Case{"elite, team mode, three players", game::GameMode::TeamDeathmatch, true,
               MonsterTemplates::SkeletonHealth * 4.0f * 1.955f},
          Case{"elite, free for all, three players", game::GameMode::Deathmatch, true,
               MonsterTemplates::SkeletonHealth * 4.0f * 1.7f},
          Case{"not a boss", game::GameMode::TeamDeathmatch, false, MonsterTemplates::SkeletonHealth}}) {
        SCOPED_TRACE(c.name);
        MonsterArena arena(3, c.mode);
        ASSERT_TRUE(arena.game.isConnected);
        arena.SendPlayersAway();
        Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f}, c.isElite);
        // Health is read only after a step has run on the spawned monster; the second check below
        // then requires current health to have risen along with the maximum.
        arena.game.Step();
        EXPECT_NEAR(monster.Health()->maxHealth.Get(), c.expectedHealth, 0.01f);
        EXPECT_EQ(monster.Health()->CurrentHealth(), monster.Health()->maxHealth.Get());
    }
}

TEST(Monster, MakeEliteScalesOnceAndRisingFreezesForItsDuration) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    // Instantiated by hand instead of through the arena, so that MakeElite can run twice before
    // the object is spawned on the network.
    engine::Object* object = arena.game.ServerWorld().Instantiate(MonsterTemplates::Skeleton, {});
    auto& monster = *object->Get<Monster>();
    monster.matchId = 0;
    monster.MakeElite();
    // The second call must change nothing: scaling twice would give 16 times the health instead of
    // 4, and a size of 4 instead of 2.
    monster.MakeElite();
    EXPECT_TRUE(monster.isElite.Get());
    EXPECT_EQ(monster.experience, 100);
    EXPECT_FLOAT_EQ(monster.Health()->maxHealth.Get(), MonsterTemplates::SkeletonHealth * 4.0f);
    EXPECT_FLOAT_EQ(object->LocalScale().x, 2.0f);
    net::NetworkContext::Of(arena.game.ServerWorld()).Server().Spawn(*object);

    struct Case {
        bool fromSky;
        float delay;
        double frozenFor;
    };
    // The delay counts towards the frozen time: from the sky, 1.4 s with a delay of 0.5 leaves 0.9
    // for the arrival itself. From the ground it is 1.3 s with no delay.
    for (const Case& c : {Case{true, 0.5f, 1.4}, Case{false, 0.0f, 1.3}}) {
        SCOPED_TRACE(c.fromSky ? "from the sky" : "from the ground");
        // Read right before the call with no step in between, which is why the end time can be
        // compared to within a microsecond.
        const double now = net::NetworkContext::Of(arena.game.ServerWorld()).Server().Time();
        monster.StartRising(c.fromSky, c.delay);
        EXPECT_EQ(monster.riseFromSky.Get(), c.fromSky);
        EXPECT_NEAR(monster.riseUntil.Get() - now, c.frozenFor, 1e-6);
        EXPECT_TRUE(monster.IsRising());
        // A rising monster takes no damage, so a hit of 50 must report 0 dealt.
        EXPECT_EQ(monster.Health()->TakeDamage(50, arena.game.Identity(0), false, true), 0);
        // Ends the rise by hand, so the next case starts with a monster that is no longer rising.
        monster.riseUntil = now;
    }
}

TEST(Monster, KnockbackReplacesThePushKeepsTheLongerStunAndRunsDown) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
    constexpr float Dt = 0.02f;

    monster.Knockback({3.0f, 0.0f}, 0.5f);
    monster.Knockback({0.0f, 4.0f}, 0.3f);
    // The two halves of a knockback combine differently: the stun keeps the larger of 0.5 and 0.3,
    // while the velocity is overwritten by the second push, not added to it.
    EXPECT_FLOAT_EQ(monster.stunTimer, 0.5f);
    EXPECT_EQ(monster.knockVelocity, (engine::Vec2{0.0f, 4.0f}));

    // Clears the stun left by the first part; otherwise the tick below would report the monster as
    // stunned.
    monster.stunTimer = 0.0f;
    monster.Knockback({5.0f, 0.0f}, 0.0f);
    const Monster::KnockbackStep first = monster.TickKnockback(Dt);
    EXPECT_TRUE(first.busy);
    EXPECT_FALSE(first.stunned);
    // The step moves by the velocity from before braking, 5 × 0.02 = 0.1, and only then does the
    // velocity drop by 30 × 0.02 to 4.4.
    EXPECT_FLOAT_EQ(first.delta.x, 5.0f * Dt);
    EXPECT_FLOAT_EQ(monster.knockVelocity.x, 5.0f - 30.0f * Dt);
    // Starts at 1 for the tick already made above; the tick that reports not busy ends the loop
    // uncounted. Braking alone would need 5 / 0.6, more than eight steps, so it is the push's time
    // limit that ends it after six.
    int busySteps = 1;
    while (monster.TickKnockback(Dt).busy) ++busySteps;
    EXPECT_EQ(busySteps, 6);  // 0.12 s of 0.02 s steps
    EXPECT_FALSE(monster.TickKnockback(Dt).busy);
}

TEST(Monster, ServerOnlyCallsOnAClientOnlyWarn) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
    // The client has its own copy of the monster, which exists only once the spawn message has
    // arrived.
    ASSERT_TRUE(arena.game.StepUntil([&] { return arena.game.ClientWorld(0).FindFirst<Monster>() != nullptr; }));
    Monster& seen = *arena.game.ClientWorld(0).FindFirst<Monster>();
    // Captures from here on, so the warnings found below come from the three calls and not from
    // the setup.
    engine::log::CaptureSink log;
    seen.Knockback({1.0f, 0.0f}, 1.0f);
    seen.MakeElite();
    seen.Alert();
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Monster.Knockback"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Monster.MakeElite"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Monster.Alert"));
    EXPECT_EQ(seen.stunTimer, 0.0f);
    EXPECT_FALSE(seen.isElite.Get());
}

// Two players in match 0: player 0 near the monster, player 1 further away. Each case spoils
// player 0 one way; the monster must then take player 1.
TEST(Monster, TargetRulesSkipDeadLobbyForeignShelteredAndFrozenPlayers) {
    struct Case {
        std::string name;
        std::function<void(MonsterArena&)> spoil;
    };
    // Each entry changes server state directly, and the search reads it with no step in between.
    // The shelter goes up exactly where player 0 stands.
    const std::vector<Case> cases{
        {"dead", [](MonsterArena& a) { a.game.ServerHealth(0).currentHealth = 0.0f; }},
        {"in the lobby", [](MonsterArena& a) { a.game.Server(0)->Get<game::LobbyPlayer>()->currentMatchId = -1; }},
        {"in another match", [](MonsterArena& a) { a.game.Server(0)->Get<game::LobbyPlayer>()->currentMatchId = 1; }},
        {"sheltered",
         [](MonsterArena& a) {
             a.Shelter({1.0f, 0.0f});
         }},
        {"cannot move", [](MonsterArena& a) { a.game.ServerMove(0).canMove = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonsterArena arena(2);
        ASSERT_TRUE(arena.game.isConnected);
        arena.game.Place(0, {1.0f, 0.0f});
        arena.game.Place(1, {6.0f, 0.0f});
        const engine::World& world = arena.game.ServerWorld();
        // Proves that player 0 is the choice before the change; without this, a search that never
        // picked player 0 would pass as well.
        EXPECT_EQ(Monster::NearestTarget(world, {}, 0, Monster::NoLimit), arena.PlayerOf(0));
        c.spoil(arena);
        EXPECT_EQ(Monster::NearestTarget(world, {}, 0, Monster::NoLimit), arena.PlayerOf(1));
    }
}

TEST(Monster, TargetSearchKeepsTheEarlierOnATieAndCountsOnlyStrictlyCloser) {
    MonsterArena arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {2.0f, 0.0f});
    arena.game.Place(1, {-2.0f, 0.0f});
    const engine::World& world = arena.game.ServerWorld();
    const auto players = game::Player::ActivePlayers(world);
    // Stops the test before front() is called on a list that might be empty.
    ASSERT_EQ(players.size(), 2u);
    // Both players are exactly 2 units from the origin, so the order of ActivePlayers decides and
    // the first one stays.
    EXPECT_EQ(Monster::NearestTarget(world, {}, 0, Monster::NoLimit), players.front());
    // The limit is exclusive: at a distance of exactly 2 a limit of 2 finds nobody, and 2.001 is
    // enough.
    EXPECT_EQ(Monster::NearestTarget(world, {}, 0, 2.0f), nullptr);
    EXPECT_EQ(Monster::NearestTarget(world, {}, 0, 2.001f), players.front());
    // Match -1 lifts the match filter, while match 2 finds nobody, as both players are in match 0.
    EXPECT_EQ(Monster::NearestTarget(world, {}, -1, Monster::NoLimit), players.front()) << "a monster of no match";
    EXPECT_EQ(Monster::NearestTarget(world, {}, 2, Monster::NoLimit), nullptr) << "a monster of another match";
}

}  // namespace
