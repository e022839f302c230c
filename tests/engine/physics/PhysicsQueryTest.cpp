/*
 * Builds small worlds of colliders and checks what PhysicsWorld reports for casts, rays and
 * overlaps. Objects are placed through World, the query goes through PhysicsWorld::Of, and the
 * result is usually reduced to object names so that one assertion covers both content and order.
 * Hits are expected by distance, overlaps by collider creation order. Several tests change objects
 * and query again without a step, so a query has to see the current state and not that of the last
 * step.
 */
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::BoxCollider;
using engine::CircleCollider;
using engine::Collider;
using engine::Object;
using engine::PhysicsWorld;
using engine::RaycastHit;
using engine::Vec2;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float Near = 1e-3f;

// Without a size the wall is 1 wide and 10 tall, so its left face lies 0.5 before the centre. The
// expected distances below are worked out from that face.
Object& Wall(World& world, const char* name, Vec2 center, Vec2 size = {1.0f, 10.0f}) {
    Object& object = world.CreateObject(name);
    object.SetPosition(center);
    object.Add<BoxCollider>(size);
    return object;
}

// Keeps the order of the result, so comparing names with ElementsAre checks the sorting as well as
// the set of colliders.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (const Collider* collider : colliders) names.push_back(collider->GetObject().Name());
    return names;
}

std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (const RaycastHit& hit : hits) names.push_back(hit.collider->GetObject().Name());
    return names;
}

// One shape to cast from the origin along +x. The lambda hides which query is called, and
// halfWidth lets one test body work out the expected distances for all shapes.
struct CastCase {
    const char* name;
    std::function<std::vector<RaycastHit>(PhysicsWorld&)> cast;
    float halfWidth;  // of the cast shape along x
};

class ShapeCast : public ::testing::TestWithParam<CastCase> {};

// Walls at x = 0 (the caster starts inside it), 3 and 5; the 3 one is a trigger.
TEST_P(ShapeCast, ReportsEveryHitByDistanceWithZeroForTheStartOverlap) {
    World world;
    // Created in an order that differs from the order by distance, so returning the hits in
    // creation order would fail.
    Wall(world, "Far", {5.0f, 0.0f});
    Wall(world, "Start", {0.0f, 0.0f});
    Wall(world, "Near", {3.0f, 0.0f}).Get<BoxCollider>()->SetTrigger(true);

    const std::vector<RaycastHit> hits = GetParam().cast(PhysicsWorld::Of(world));

    ASSERT_THAT(Names(hits), ElementsAre("Start", "Near", "Far"));
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    // An overlap at the start has no face that was reached, so the normal is expected to point
    // against the cast direction.
    EXPECT_NEAR(hits[0].normal.x, -1.0f, Near);
    const float half = GetParam().halfWidth;
    // The near wall's left face is at 3 - 0.5 = 2.5, and the shape touches it when its centre is
    // still halfWidth short. For the 0.5 box that is 2.5 - 0.25 = 2.25, or a fraction of 0.225 of
    // the 10 unit cast.
    EXPECT_NEAR(hits[1].distance, 2.5f - half, Near);
    EXPECT_NEAR(hits[1].fraction, (2.5f - half) / 10.0f, Near);
    EXPECT_NEAR(hits[1].normal.x, -1.0f, Near);
    // The point lies on the wall's face and does not depend on the shape, while the distance is
    // that travelled by the shape's centre.
    EXPECT_NEAR(hits[1].point.x, 2.5f, Near);
    EXPECT_NEAR(hits[2].distance, 4.5f - half, Near);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeCast,
    ::testing::Values(CastCase{"Box",
                               [](PhysicsWorld& physics) {
                                   // The second argument is the full size, so a 0.5 box reaches
                                   // 0.25 to each side.
                                   return physics.BoxCast({0.0f, 0.0f}, {0.5f, 0.5f}, 0.0f, {1.0f, 0.0f}, 10.0f);
                               },
                               0.25f},
                      CastCase{"RotatedBox",
                               [](PhysicsWorld& physics) {
                                   // The angle is in degrees. Turned by 45, the box leads with a
                                   // corner, which reaches half the diagonal: 0.25 * sqrt(2) =
                                   // 0.35355.
                                   return physics.BoxCast({0.0f, 0.0f}, {0.5f, 0.5f}, 45.0f, {1.0f, 0.0f}, 10.0f);
                               },
                               0.35355f},
                      CastCase{"Circle",
                               [](PhysicsWorld& physics) {
                                   // The direction has length 2, yet the same distances and
                                   // fractions are expected, so its length must not stretch the
                                   // cast.
                                   return physics.CircleCast({0.0f, 0.0f}, 0.3f, {2.0f, 0.0f}, 10.0f);
                               },
                               0.3f}),
    [](const ::testing::TestParamInfo<CastCase>& info) { return info.param.name; });

TEST(PhysicsQueries, CastStopsAtItsDistanceAndMissesWhatItPassesBy) {
    World world;
    Wall(world, "Ahead", {5.0f, 0.0f});
    Wall(world, "Beside", {2.0f, 3.0f}, {1.0f, 1.0f});
    PhysicsWorld& physics = PhysicsWorld::Of(world);

    // The box's front starts at 0.5 and the wall's face is at 4.5, so the gap is 4: a cast of 3.9
    // falls short and one of 4.1 arrives.
    EXPECT_THAT(physics.BoxCast({0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f, {1.0f, 0.0f}, 3.9f), IsEmpty());
    EXPECT_THAT(Names(physics.BoxCast({0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f, {1.0f, 0.0f}, 4.1f)), ElementsAre("Ahead"));
    // Passing 0.01 below a face is a miss, although Box2D's padded shapes would touch there.
    EXPECT_THAT(Names(physics.CircleCast({0.0f, 2.0f}, 0.49f, {1.0f, 0.0f}, 10.0f)), ElementsAre("Ahead"));
    // Half of 0.98 is 0.49, so the box's top runs at 2.49, just under the lower face of Beside at
    // 3 - 0.5 = 2.5.
    EXPECT_THAT(Names(physics.BoxCast({0.0f, 2.0f}, {1.0f, 0.98f}, 0.0f, {1.0f, 0.0f}, 10.0f)), ElementsAre("Ahead"));
}

TEST(PhysicsQueries, ACastJustShortOfAFaceFarFromTheOriginStillHitsIt) {
    World world;
    // The face is at 501.013 - 0.5 = 500.513 and the box's front starts at 500.19989 + 0.3 =
    // 500.49989, which leaves a gap of about 0.0131. Floats near 500 are about 0.00003 apart, so
    // rounding is much coarser here than at the origin.
    Wall(world, "Far", {501.013f, 500.0f}, {1.0f, 20.0f});
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    // The origins differ only in y and the wall's face is vertical, so the same distance is
    // expected from each of them.
    for (const Vec2 origin : {Vec2{500.19989f, 497.219879f}, Vec2{500.19989f, 497.2199f}, Vec2{500.19989f, 500.0f}}) {
        SCOPED_TRACE(origin.y);
        const std::vector<RaycastHit> hits = physics.BoxCast(origin, {0.6f, 0.6f}, 0.0f, {1.0f, 0.0f}, 0.05f);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_NEAR(hits[0].distance, 0.0131f, Near);
    }
}

TEST(PhysicsQueries, CastsAndOverlapsFilterByLayerMask) {
    World world;
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    Wall(world, "Stone", {2.0f, 0.0f}).SetLayer(physics.LayerIndex("World"));
    Wall(world, "Crate", {4.0f, 0.0f}).SetLayer(physics.LayerIndex("Hittable"));
    Wall(world, "Ghost", {6.0f, 0.0f}).SetLayer(physics.LayerIndex("Player"));
    const engine::LayerMask mask = physics.MaskOf({"World", "Hittable"});

    EXPECT_THAT(Names(physics.CircleCast({0.0f, 0.0f}, 0.2f, {1.0f, 0.0f}, 10.0f, mask)),
                ElementsAre("Stone", "Crate"));
    // The ray crosses Stone and Crate first. Colliders outside the mask are neither reported nor
    // allowed to block the ones behind them.
    EXPECT_THAT(Names(physics.RaycastAll({0.0f, 0.0f}, {1.0f, 0.0f}, 10.0f, physics.MaskOf({"Player"}))),
                ElementsAre("Ghost"));
    // The box spans x from 1.5 to 6.5 and so covers Ghost as well, which means that only the mask
    // keeps Ghost out.
    EXPECT_THAT(Names(physics.OverlapBox({4.0f, 0.0f}, {5.0f, 1.0f}, 0.0f, mask)), ElementsAre("Stone", "Crate"));
    EXPECT_EQ(physics.OverlapPoint({6.0f, 0.0f}, mask), nullptr);
}

TEST(PhysicsQueries, RaycastFindsFirstHitAndStartsInsideAtZero) {
    World world;
    Wall(world, "Inside", {0.0f, 0.0f});
    Wall(world, "Second", {4.0f, 0.0f});
    Object& ball = world.CreateObject("Ball");
    ball.SetPosition({2.0f, 0.0f});
    ball.Add<CircleCollider>(0.5f);
    PhysicsWorld& physics = PhysicsWorld::Of(world);

    const auto first = physics.Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 10.0f);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->collider->GetObject().Name(), "Inside");
    EXPECT_EQ(first->distance, 0.0f);

    const auto hits = physics.RaycastAll({0.0f, 0.0f}, {1.0f, 0.0f}, 10.0f);
    ASSERT_THAT(Names(hits), ElementsAre("Inside", "Ball", "Second"));
    // The ball's near side is at 2 - 0.5 = 1.5, and the second wall's face is at 4 - 0.5 = 3.5.
    EXPECT_NEAR(hits[1].distance, 1.5f, Near);
    EXPECT_NEAR(hits[1].point.x, 1.5f, Near);
    EXPECT_NEAR(hits[1].normal.x, -1.0f, Near);
    EXPECT_NEAR(hits[2].distance, 3.5f, Near);

    // Two units down from y = 8 ends at 6, one short of the top of Inside at 5.
    const auto fromOutside = physics.Raycast({0.0f, 8.0f}, {0.0f, -1.0f}, 2.0f);
    EXPECT_FALSE(fromOutside.has_value());
}

// Box2D's tree order depends on positions and insertions; results must not.
TEST(PhysicsQueries, OverlapResultsFollowColliderCreationOrder) {
    World world;
    std::vector<std::string> expected;
    std::vector<Object*> objects;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "C" + std::to_string(i);
        Object& object = world.CreateObject(name);
        // 7 and 24 share no factor, so the 24 objects get 24 different places in a shuffled order:
        // i = 1 gives x = -0.5, i = 2 gives 0.2 and i = 4 gives -0.8. Every place is less than 2
        // units from the origin, well inside both query shapes.
        const float x = static_cast<float>((i * 7) % 24) * 0.1f - 1.2f;
        object.SetPosition({x, -x});
        if (i % 3 == 0) {
            // Triggers are mixed in because overlaps have to report them like solid colliders, in
            // the same sequence.
            object.Add<CircleCollider>(0.3f).SetTrigger(true);
        } else {
            object.Add<BoxCollider>(Vec2{0.5f, 0.5f});
        }
        objects.push_back(&object);
        expected.push_back(name);
    }
    world.Destroy(*objects[5]);
    // The step lets the destruction take effect before Late is created. Late must still come last,
    // even if it takes over storage that the destroyed collider gave up.
    world.Step(0.02);
    expected.erase(expected.begin() + 5);
    world.CreateObject("Late").Add<CircleCollider>(0.1f);
    expected.push_back("Late");
    PhysicsWorld& physics = PhysicsWorld::Of(world);

    EXPECT_EQ(Names(physics.OverlapCircle({0.0f, 0.0f}, 3.0f)), expected);
    EXPECT_EQ(Names(physics.OverlapBox({0.0f, 0.0f}, {6.0f, 6.0f}, 0.0f)), expected);
}

TEST(PhysicsQueries, QueriesSeeObjectsMovedSinceTheLastStep) {
    World world;
    Object& crate = Wall(world, "Crate", {0.0f, 0.0f}, {1.0f, 1.0f});
    Object& body = world.CreateObject("Body");
    body.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    body.Add<CircleCollider>(0.5f);
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    world.Step(0.02);

    // No step follows these moves. One collider stands alone and the other belongs to a kinematic
    // body, so both ways of bringing positions up to date are covered.
    crate.SetPosition({10.0f, 0.0f});
    body.SetPosition({20.0f, 0.0f});

    EXPECT_EQ(physics.OverlapPoint({10.2f, 0.2f}), crate.Get<Collider>());
    EXPECT_EQ(physics.OverlapPoint({20.2f, 0.2f}), body.Get<Collider>());
    EXPECT_THAT(physics.OverlapPointAll({0.0f, 0.0f}), IsEmpty());
}

TEST(PhysicsQueries, ColliderSizeFollowsTheLossyScale) {
    World world;
    Object& parent = world.CreateObject("Parent");
    // The negative scale sits on the parent, so the collider has to take it from the hierarchy and
    // not from its own object.
    parent.SetLocalScale({-2.0f, 1.0f, 1.0f});
    Object& child = world.CreateObject("Child", &parent);
    auto& box = child.Add<BoxCollider>(Vec2{1.0f, 1.0f}, Vec2{0.5f, 0.0f});
    PhysicsWorld& physics = PhysicsWorld::Of(world);

    // Mirrored: the offset lands at x = -1 and the box is 2 wide.
    EXPECT_EQ(physics.OverlapPoint({-1.9f, 0.4f}), &box);
    // The mirrored box spans x from -2 to 0. Without the mirroring it would span 0 to 2 and
    // contain this point.
    EXPECT_EQ(physics.OverlapPoint({0.1f, 0.0f}), nullptr);
    const engine::Rect bounds = box.Bounds();
    // x is the left edge, -1 - 1 = -2, and the width stays positive although the scale is
    // negative.
    EXPECT_NEAR(bounds.x, -2.0f, Near);
    EXPECT_NEAR(bounds.width, 2.0f, Near);
    EXPECT_NEAR(bounds.height, 1.0f, Near);
}

TEST(PhysicsQueries, DisabledAndNotSimulatedCollidersAreNotFound) {
    World world;
    Object& wall = Wall(world, "Wall", {0.0f, 0.0f}, {1.0f, 1.0f});
    Object& body = world.CreateObject("Body");
    body.SetPosition({3.0f, 0.0f});
    auto& rigidBody = body.Add<engine::RigidBody>();
    body.Add<CircleCollider>(0.5f);
    PhysicsWorld& physics = PhysicsWorld::Of(world);

    wall.Get<BoxCollider>()->SetEnabled(false);
    rigidBody.SetSimulated(false);
    // The circle spans x from -0.5 to 3.5 and reaches both objects, so an empty result comes from
    // the two switches alone. No step runs in between, so they have to work at once in both
    // directions.
    EXPECT_THAT(physics.OverlapCircle({1.5f, 0.0f}, 2.0f), IsEmpty());
    wall.Get<BoxCollider>()->SetEnabled(true);
    rigidBody.SetSimulated(true);
    EXPECT_THAT(Names(physics.OverlapCircle({1.5f, 0.0f}, 2.0f)), ElementsAre("Wall", "Body"));
}

}  // namespace
