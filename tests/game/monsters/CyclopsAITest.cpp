/*
 * Checks the cyclops on a simulated server with clients: the shape of its stomp, the wind-up with
 * its warning, hits and knockback, sliding along walls, leaping, and the rewards of a guardian's
 * death. A stomp fixes its centre when it winds up, the clients then show a StompWarning, and
 * damage falls when the wind-up ends, so the tests wait on IsWinding in both directions. The last
 * tests work on StompWarning directly: its cached ring sprites, its timing and the radii it
 * refuses.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/StompWarning.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/PerfDebug.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using game::CyclopsAI;
using game::Monster;
using game::MonsterTemplates;
using monstertest::MonsterArena;

// The monster must carry a CyclopsAI, as those spawned from the Cyclops template do here; the
// pointer is dereferenced unchecked.
CyclopsAI& BrainOf(Monster& monster) { return *monster.GetObject().Get<CyclopsAI>(); }

engine::Vec2 PositionOf(const Monster& monster) { return monster.GetObject().Position().XY(); }

// Looks the warning up by object name, so it works for the server's world as well as a client's.
bool HasWarning(const engine::World& world) { return world.Find("StompWarning") != nullptr; }

TEST(CyclopsAI, TheStompEllipseReachesItsRadiusSidewaysAndThreeQuartersUpAndDown) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    const CyclopsAI& cyclops = BrainOf(arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f}));
    struct Case {
        engine::Vec2 point;
        bool isInside;
    };
    // The radius is 1.9 sideways and 0.75 x 1.9 = 1.425 vertically, and the border counts as
    // inside. For a slanted point, y is divided by 0.75 first: (1.3, 1.0) gives 1.69 + 1.78 =
    // 3.47, below 1.9 squared = 3.61, while (1.4, 1.0) gives 3.74 and is out.
    for (const Case& c : {Case{{1.9f, 0.0f}, true}, Case{{1.91f, 0.0f}, false}, Case{{0.0f, -1.425f}, true},
                          Case{{0.0f, 1.44f}, false}, Case{{1.3f, 1.0f}, true}, Case{{1.4f, 1.0f}, false}}) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        EXPECT_EQ(cyclops.IsInsideStomp({0.0f, 0.0f}, c.point), c.isInside);
    }
}

TEST(CyclopsAI, AStandingStompWarnsClientsThenHurtsAndHurlsThoseInsideWhereItStood) {
    MonsterArena arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {1.0f, 0.0f});
    arena.game.Place(1, {1.0f, 1.6f});  // outside the ellipse (1.6 > 0.75 x 1.9 up from its centre)
    Monster& monster = arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f});
    CyclopsAI& cyclops = BrainOf(monster);
    // 45 steps are 0.9 s, just short of the first second; the wait after it allows 0.4 s more for
    // the wind-up to begin.
    arena.game.Step(45);
    EXPECT_FALSE(cyclops.IsWinding()) << "no wind-up in its first second";
    ASSERT_TRUE(arena.game.StepUntil([&] { return cyclops.IsWinding(); }, 20));
    EXPECT_EQ(cyclops.StompCenter(), PositionOf(monster));
    ASSERT_TRUE(arena.game.StepUntil([&] { return HasWarning(arena.game.ClientWorld(1)); }, 10));
    EXPECT_FALSE(HasWarning(arena.game.ServerWorld())) << "nothing drawn on the headless server";

    // A hit can miss (and a miss hurls no one): stomp until player 0 is hurt.
    const float outsideHealth = arena.game.ServerHealth(1).CurrentHealth();
    bool isHurt = false;
    for (int stomp = 0; stomp < 8 && !isHurt; ++stomp) {
        ASSERT_TRUE(arena.game.StepUntil([&] { return cyclops.IsWinding(); }, 200));
        // Health is read during the wind-up, so a drop by its end belongs to this stomp.
        const float before = arena.game.ServerHealth(0).CurrentHealth();
        ASSERT_TRUE(arena.game.StepUntil([&] { return !cyclops.IsWinding(); }, 60));
        isHurt = arena.game.ServerHealth(0).CurrentHealth() < before;
        // 0.3 s gives a knockback time to carry the player and the clients time to remove the
        // warning.
        arena.game.Step(15);
        EXPECT_FALSE(HasWarning(arena.game.ClientWorld(1))) << "gone shortly after the stomp";
        if (!isHurt) {
            // After a miss the player must not have moved at all, which also keeps him inside the
            // ellipse for the next try.
            EXPECT_EQ(arena.game.Server(0)->Position().XY(), (engine::Vec2{1.0f, 0.0f}));
        }
    }
    ASSERT_TRUE(isHurt);
    // The stomp centre lies at the cyclops, to the player's left, so the push goes along +x from
    // his start at 1.0.
    EXPECT_GT(arena.game.Server(0)->Position().x, 1.5f) << "hurled away from the centre";
    // Player 1 is compared over the whole series of stomps, not just the one that hurt player 0.
    EXPECT_EQ(arena.game.ServerHealth(1).CurrentHealth(), outsideHealth);
    EXPECT_EQ(arena.game.Server(1)->Position().XY(), (engine::Vec2{1.0f, 1.6f}));
}

TEST(CyclopsAI, APlayerWhoDodgesTheStompIsNotHurled) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {1.0f, 0.0f});
    Monster& monster = arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f});
    CyclopsAI& cyclops = BrainOf(monster);
    ASSERT_TRUE(arena.game.StepUntil([&] { return cyclops.IsWinding(); }, 80));
    // The shelter comes only after the wind-up has begun, so the stomp still takes place and the
    // outcome rests on the miss alone.
    arena.Shelter({1.0f, 0.0f});  // a hit on a sheltered player misses
    const float before = arena.game.ServerHealth(0).CurrentHealth();
    ASSERT_TRUE(arena.game.StepUntil([&] { return !cyclops.IsWinding(); }, 60));
    arena.game.Step(15);
    EXPECT_EQ(arena.game.ServerHealth(0).CurrentHealth(), before);
    EXPECT_EQ(arena.game.Server(0)->Position().XY(), (engine::Vec2{1.0f, 0.0f}));
}

TEST(CyclopsAI, SlidesAlongAWallWhereTheStraightWayIsBlocked) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f});
    arena.game.Step();
    arena.Wall({0.65f, 0.0f}, {0.2f, 6.0f});  // 0.07 beyond its grown box
    game::MonsterSteering& steering = BrainOf(monster).Steering();
    // The wall's near side is at 0.65 - 0.1 = 0.55, so 0.2 sideways is blocked after 0.07. The x
    // part is dropped and the free y part of 0.1 is kept in full. The second call has no y part to
    // fall back on.
    steering.Slide({0.2f, 0.1f});
    EXPECT_EQ(PositionOf(monster), (engine::Vec2{0.0f, 0.1f}));
    steering.Slide({0.2f, 0.0f});
    EXPECT_EQ(PositionOf(monster), (engine::Vec2{0.0f, 0.1f})) << "nothing free: it stays";
}

TEST(CyclopsAI, ALeapLandsOnTheTargetOrFallsBackTowardsTheCyclops) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f});
    arena.game.Step();
    const CyclopsAI& cyclops = BrainOf(monster);
    const engine::Vec2 target{6.0f, 0.0f};
    EXPECT_EQ(cyclops.LandingSpot(target), target);
    // The block covers the target from 5.8 to 6.2, so the landing spot must move back along the
    // line to the cyclops: x shrinks while y stays 0.
    engine::Object& block = arena.Wall(target, {0.4f, 0.4f});
    arena.game.Step();
    const engine::Vec2 fallback = cyclops.LandingSpot(target);
    EXPECT_GT(fallback.x, 4.4f);
    EXPECT_LT(fallback.x, 6.0f);
    EXPECT_FLOAT_EQ(fallback.y, 0.0f);
    arena.game.ServerWorld().Destroy(block);
    // This wall spans x from 3.5 to 6.5, covering the target and the stretch in which the fallback
    // was found before. The small block is removed first, so the wall alone decides the result.
    arena.Wall({5.0f, 0.0f}, {3.0f, 3.0f});
    arena.game.Step();
    EXPECT_EQ(cyclops.LandingSpot(target), target) << "no free spot: the target's own";
}

TEST(CyclopsAI, AnAngryGuardianLeapsOntoItsQuarryAndItsDeathLeavesTwoChests) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.StartMatch();
    // At 9 units the quarry is far beyond the stomp's reach of 1.9, so the guardian has to close
    // the distance, here by leaping.
    arena.game.Place(0, {9.0f, 0.0f});
    game::Player* quarry = arena.PlayerOf(0);
    Monster& monster = arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f}, [&](engine::Object& object) {
        object.Get<Monster>()->MakeElite();
        object.Get<CyclopsAI>()->MakeGuardian(quarry);
    });
    arena.game.Step();
    CyclopsAI& cyclops = BrainOf(monster);
    EXPECT_EQ(monster.experience, 360);
    // 4 x 300 x 0.8 = 960 health for an elite made guardian.
    EXPECT_FLOAT_EQ(monster.Health()->maxHealth.Get(), 4.0f * 300.0f * 0.8f);
    EXPECT_TRUE(cyclops.Angry());
    EXPECT_EQ(cyclops.Target(), quarry);
    ASSERT_TRUE(arena.game.StepUntil([&] { return cyclops.IsLeaping(); }, 200));
    // The landing spot is already fixed while the cyclops is in the air, so it is read here and
    // compared with where the leap ends.
    const engine::Vec2 landing = cyclops.StompCenter();
    ASSERT_TRUE(arena.game.StepUntil([&] { return !cyclops.IsWinding(); }, 80));
    EXPECT_EQ(PositionOf(monster), landing);

    // Taken before the kill, so loot already registered in the match is not mistaken for the
    // guardian's.
    const std::size_t lootBefore = arena.match->loot.size();
    arena.Kill(monster);
    // Besides its materials and what its own table rolls: a plain bonus chest, then a beacon one.
    std::vector<bool> bonusBeacons;
    // Drops that are not chests and chests without the bonus flag are skipped. The order of the
    // remaining ones is kept, since the plain chest must come before the beacon.
    for (std::size_t index = lootBefore; index < arena.match->loot.size(); ++index) {
        const auto* chest = arena.match->loot[index].Get()->Get<game::NetworkChest>();
        if (chest && chest->bonus.Get()) bonusBeacons.push_back(chest->beacon.Get());
    }
    EXPECT_EQ(bonusBeacons, (std::vector<bool>{false, true}));
    // The announcement is read in the client's world, so it gets up to 50 steps, one second, to
    // arrive.
    ASSERT_TRUE(arena.game.StepUntil(
        [&] { return game::PerfDebug::LastAnnounce(arena.game.ClientWorld(0)).message == CyclopsAI::FallenText; }, 50));
}

TEST(StompWarning, RingSpritesAreSizedByPixelRadiusAndShared) {
    struct Case {
        int r;
        int width;
        int height;
    };
    // Height: 1.5 r to the nearest whole number, halves to even, plus 4.
    for (const Case& c : {Case{61, 126, 96}, Case{42, 88, 67}, Case{1, 6, 6}, Case{3, 10, 8}}) {
        SCOPED_TRACE(c.r);
        const engine::SpritePtr ring = game::StompWarning::RingSprite(c.r);
        EXPECT_EQ(ring->texture->Width(), c.width);
        EXPECT_EQ(ring->texture->Height(), c.height);
        // The same pointer must come back, so a second request reuses the sprite instead of
        // drawing it again.
        EXPECT_EQ(game::StompWarning::RingSprite(c.r), ring);
    }
}

// Returns null when the world holds no warning, which the tests use to tell that one has gone.
game::StompWarning* WarningIn(engine::World& world) {
    engine::Object* object = world.Find("StompWarning");
    return object ? object->Get<game::StompWarning>() : nullptr;
}

TEST(StompWarning, AShortWarningLastsATenthOfASecondAndItsFillNeverShowsSmallerThanFivePercent) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    engine::World& client = arena.game.ClientWorld(0);
    // A duration of 0 is raised to 0.1 s. The x of 1.01 is 32.32 pixels and snaps to 32, which is
    // 1.0.
    game::StompWarning::Show(client, {1.01f, 2.0f}, 1.9f, 0.0f);
    game::StompWarning* warning = WarningIn(client);
    ASSERT_NE(warning, nullptr);
    EXPECT_FLOAT_EQ(warning->Duration(), 0.1f);
    EXPECT_FLOAT_EQ(warning->GetObject().Position().x, 32.0f / 32.0f) << "on the pixel grid";
    // The full width is the diameter, 3.8; five percent of it is 0.19, and the height is three
    // quarters of that.
    EXPECT_FLOAT_EQ(warning->Fill()->GetObject().LocalScale().x, 2.0f * 1.9f * 0.05f);
    EXPECT_FLOAT_EQ(warning->Fill()->GetObject().LocalScale().y, 2.0f * 1.9f * 0.05f * 0.75f);
    arena.game.Step(8);  // 0.16 s
    ASSERT_NE(WarningIn(client), nullptr);
    EXPECT_FLOAT_EQ(warning->Fill()->GetObject().LocalScale().x, 2.0f * 1.9f) << "full at the impact";
    arena.game.Step(2);
    // Ten steps make 0.2 s, past the 0.18 s of life. The world is searched afresh because the
    // earlier pointer no longer refers to a living object.
    EXPECT_EQ(WarningIn(client), nullptr) << "gone 0.18 s after it appeared";
}

TEST(StompWarning, WarningsShareTheRingOfTheirPixelRadiusAndRefuseRadiiThatWouldFillTheCache) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    engine::World& client = arena.game.ClientWorld(0);
    game::StompWarning::Show(client, {}, 1.9f, 1.0f);
    game::StompWarning::Show(client, {}, 1.91f, 1.0f);  // 61.12 pixels: the same ring as 60.8
    std::vector<game::StompWarning*> shown = client.FindAll<game::StompWarning>();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->Ring()->sprite, shown[1]->Ring()->sprite);
    EXPECT_EQ(shown[0]->Ring()->sprite, game::StompWarning::RingSprite(61));

    engine::log::CaptureSink log;
    for (const float radius :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 8.5f, 0.01f}) {
        SCOPED_TRACE(radius);
        game::StompWarning::Show(client, {}, radius, 1.0f);
        EXPECT_EQ(client.FindAll<game::StompWarning>().size(), 2u);
    }
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Stomp warning of radius 8.5 refused."));
}

}  // namespace
