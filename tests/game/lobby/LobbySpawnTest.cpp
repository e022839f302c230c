/*
 * Checks how LobbySpawn chooses where a player appears in the lobby. PickSpot works through up to
 * sixteen candidates, the snapped base spot first and then random offsets within the spread, and
 * stops at one that is free and at least the good distance from other players. If none is far
 * enough the farthest free one is taken, and if all are blocked the base spot is the fallback.
 * Each test builds its own World; a LobbySpawn object in it is optional and serves to change the
 * settings.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"

#include "game/lobby/LobbySpawn.hpp"
#include "game/player/Player.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using engine::Vec3;
using game::LobbySpawn;

engine::Object& AddPlayer(engine::World& world, Vec3 position) {
    return world.Build(
        "Player",
        [](engine::Object& object) {
            object.Add<game::Player>();
            object.Add<engine::CircleCollider>(0.3f);
        },
        position);
}

engine::Object& AddWall(engine::World& world, Vec3 center, engine::Vec2 size, bool isTrigger = false) {
    return world.Build(
        "Wall",
        [size, isTrigger](engine::Object& object) { object.Add<engine::BoxCollider>(size).SetTrigger(isTrigger); },
        center);
}

// Measures in the plane and leaves out z. With no active player the result is the start value 1e9,
// which passes any minimum distance used here.
float NearestPlayer(engine::World& world, Vec3 spot) {
    float nearest = 1e9f;
    for (const game::Player* player : game::Player::ActivePlayers(world)) {
        const Vec3 position = player->GetObject().Position();
        nearest = std::min(nearest, std::hypot(position.x - spot.x, position.y - spot.y));
    }
    return nearest;
}

TEST(LobbySpawn, SnapsToTheNearestPixelWithHalvesToEven) {
    // One pixel is 1/32 of a unit. 0.015625 is half a pixel and goes to the even neighbour 0;
    // 0.046875 is one and a half and goes to two, 0.0625. Away from the halves the nearest wins:
    // 0.02 is 0.64 of a pixel and becomes one, 0.03125.
    EXPECT_EQ(LobbySpawn::Snap(0.015625f), 0.0f);
    EXPECT_EQ(LobbySpawn::Snap(0.046875f), 0.0625f);
    EXPECT_EQ(LobbySpawn::Snap(-0.015625f), 0.0f);
    EXPECT_EQ(LobbySpawn::Snap(1.01f), 1.0f);
    EXPECT_EQ(LobbySpawn::Snap(0.02f), 0.03125f);
}

TEST(LobbySpawn, AloneThePlayerLandsOnTheSnappedBaseSpotEvenInsideAWall) {
    engine::World world;
    AddWall(world, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f});
    // Both coordinates lie on a half pixel, so the result also shows that the base spot is
    // snapped, while z passes through unchanged.
    const Vec3 spot = LobbySpawn::PickSpot(world, {0.015625f, 0.046875f, 2.0f}, nullptr);
    EXPECT_EQ(spot.x, 0.0f);
    EXPECT_EQ(spot.y, 0.0625f);
    EXPECT_EQ(spot.z, 2.0f);
}

TEST(LobbySpawn, WithSomeoneOnTheBaseSpotAFreeSpotAtGoodDistanceIsTaken) {
    engine::World world;
    world.Build("LobbySpawn", [](engine::Object& object) { object.Add<LobbySpawn>(); });
    AddPlayer(world, {0.0f, 0.0f, 0.0f});
    AddWall(world, {-1.0f, 0.0f, 0.0f}, {1.0f, 2.0f});
    // The picks share one World whose generator moves on, so the limits are checked against many
    // different draws.
    for (int round = 0; round < 20; ++round) {
        const Vec3 spot = LobbySpawn::PickSpot(world, {0.0f, 0.0f, 0.0f}, nullptr);
        EXPECT_GE(NearestPlayer(world, spot), LobbySpawn::DefaultGoodDistance) << round;
        // Snapping moves a coordinate by at most half a pixel, 1/64, so that much is allowed
        // beyond the spread.
        EXPECT_LE(std::abs(spot.x), 1.5f + 1.0f / 64.0f);
        EXPECT_LE(std::abs(spot.y), 0.75f + 1.0f / 64.0f);
        EXPECT_GT(spot.x, -1.5f + 0.35f) << "inside or touching the wall";
        EXPECT_EQ(spot.x, LobbySpawn::Snap(spot.x));
    }
}

TEST(LobbySpawn, WhenNoCandidateIsFarEnoughTheFarthestOfTheSixteenIsTaken) {
    for (const std::uint64_t seed : {1u, 7u, 42u, 4711u}) {
        SCOPED_TRACE(seed);
        engine::World world;
        world.random = engine::Random(seed);
        auto& settings = world.Build("LobbySpawn", [](engine::Object& object) { object.Add<LobbySpawn>(); });
        // The spread allows no spot this far away, so the pick cannot stop early and has to
        // compare all candidates.
        settings.Get<LobbySpawn>()->goodDistance = 100.0f;
        AddPlayer(world, {0.0f, 0.0f, 0.0f});
        // The same draws the pick makes: candidate 0 is the base spot, then fifteen offsets.
        engine::Random draws = world.random;
        const engine::Vec2 spread = LobbySpawn::DefaultSpread;
        float farthest = 0.0f;
        for (int candidate = 1; candidate < LobbySpawn::CandidateCount; ++candidate) {
            // x has to be drawn before y, as in the pick, or the same numbers would predict other
            // spots. Drawing from a copy leaves the World's own generator as it was for the pick.
            const float x = LobbySpawn::Snap(draws.Range(-spread.x, spread.x));
            const float y = LobbySpawn::Snap(draws.Range(-spread.y, spread.y));
            farthest = std::max(farthest, std::hypot(x, y));
        }
        const Vec3 spot = LobbySpawn::PickSpot(world, {0.0f, 0.0f, 0.0f}, nullptr);
        // The only player stands at the origin, so a candidate's distance is hypot(x, y). The base
        // spot has distance 0 and can be left out of the maximum.
        EXPECT_FLOAT_EQ(NearestPlayer(world, spot), farthest);
    }
}

TEST(LobbySpawn, OfEquallyFarCandidatesTheEarliestIsKept) {
    // Nobody else present: every candidate is equally far (the largest float), and with no
    // distance good enough all sixteen are tried; the first, the snapped base spot, stays.
    engine::World world;
    auto& settings = world.Build("LobbySpawn", [](engine::Object& object) { object.Add<LobbySpawn>(); });
    // A large finite number would not do: the distance with nobody present is the largest float,
    // which would be good enough for it.
    settings.Get<LobbySpawn>()->goodDistance = std::numeric_limits<float>::infinity();
    const Vec3 spot = LobbySpawn::PickSpot(world, {0.5f, 0.25f, 1.0f}, nullptr);
    EXPECT_EQ(spot.x, 0.5f);
    EXPECT_EQ(spot.y, 0.25f);
    EXPECT_EQ(spot.z, 1.0f);
}

TEST(LobbySpawn, PlayersAndTriggersDoNotBlockButWallsDo) {
    const auto pickWith = [](bool coverIsPlayer, bool coverIsTrigger) {
        engine::World world;
        // The player on the base spot pushes the pick away from there, so a result of (0, 0) means
        // that every candidate was blocked.
        AddPlayer(world, {0.0f, 0.0f, 0.0f});
        // One collider over the whole spread area, parented under a far-away player or alone.
        engine::Object* parent = nullptr;
        if (coverIsPlayer) parent = &world.Build("Far", [](engine::Object& o) { o.Add<game::Player>(); }, {50, 50, 0});
        engine::Object& cover = AddWall(world, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f}, coverIsTrigger);
        if (parent) cover.SetParent(parent, true);
        return LobbySpawn::PickSpot(world, {0.0f, 0.0f, 0.0f}, nullptr);
    };
    const Vec3 blocked = pickWith(false, false);
    EXPECT_EQ(blocked.x, 0.0f);
    EXPECT_EQ(blocked.y, 0.0f);
    for (const auto& [isPlayer, isTrigger] : {std::pair{true, false}, std::pair{false, true}}) {
        const Vec3 open = pickWith(isPlayer, isTrigger);
        EXPECT_FALSE(open.x == 0.0f && open.y == 0.0f) << isPlayer << isTrigger;
    }
}

TEST(LobbySpawn, OwnCollidersDoNotBlock) {
    engine::World world;
    AddPlayer(world, {0.0f, 0.0f, 0.0f});
    engine::Object& self = world.Build("Self", [](engine::Object&) {}, {0, 0, 0});
    engine::Object& big = AddWall(world, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f});
    big.SetParent(&self, true);
    // Passing self makes the pick ignore the colliders below it. If the big child collider
    // counted, all candidates would be blocked and the result would be (0, 0).
    const Vec3 spot = LobbySpawn::PickSpot(world, {0.0f, 0.0f, 0.0f}, &self);
    EXPECT_FALSE(spot.x == 0.0f && spot.y == 0.0f);
}

}  // namespace
