/*
 * Runs small worlds step by step and checks which contact callbacks reach which object, and in
 * what order. A typical test builds objects with colliders and a ContactRecorder, moves them by
 * position or velocity, advances the world by Frame and compares the recorded text. The count of
 * steps matters, because a lasting trigger overlap adds a line per physics step. Two parameterised
 * suites cover pairs of body types and ways to end a contact; the remaining tests cover solid
 * collisions, child colliders, changing bodies, layers and separate worlds.
 */
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ContactRecorder.hpp"

namespace {

using engine::BodyType;
using engine::BoxCollider;
using engine::CircleCollider;
using engine::Object;
using engine::PhysicsWorld;
using engine::RigidBody;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::ContactRecorder;

constexpr double Frame = 0.02;  // one frame, one physics step

struct Body {
    std::optional<BodyType> type;  // none: a collider without a rigid body
    bool isTrigger = false;
};

// Builds a 1 x 1 box with a recorder, so two such boxes on one axis touch when their centres are 1
// apart. The log is used by reference and has to stay alive while the object can still raise
// contacts.
Object& MakeBody(World& world, const char* name, engine::Vec3 position, Body body, std::vector<std::string>& log) {
    Object& object = world.CreateObject(name);
    object.SetPosition(position);
    if (body.type) object.Add<RigidBody>(*body.type);
    object.Add<BoxCollider>(engine::Vec2{1.0f, 1.0f}).SetTrigger(body.isTrigger);
    object.Add<ContactRecorder>(log);
    return object;
}

// The expected lines are those the target records, so they name the mover; the test derives the
// mover's own lines from them.
struct PairCase {
    const char* name;
    Body mover;
    Body target;
    std::vector<std::string> expectedAtTarget;
};

class TriggerSequence : public ::testing::TestWithParam<PairCase> {};

// The mover is placed by SetPosition: outside, inside for two steps, outside again.
TEST_P(TriggerSequence, EnterStayExitFollowTheOverlap) {
    World world;
    std::vector<std::string> moverLog;
    std::vector<std::string> targetLog;
    Object& mover = MakeBody(world, "Mover", {-5.0f, 0.0f}, GetParam().mover, moverLog);
    MakeBody(world, "Target", {0.0f, 0.0f}, GetParam().target, targetLog);

    // A step while apart shows that merely having both objects in the world raises nothing.
    world.Step(Frame);
    EXPECT_THAT(targetLog, IsEmpty());
    // Offsets of 0.3 and 0.2 are both below 1, so the boxes overlap. The first step inside raises
    // the enter, the second the stay.
    mover.SetPosition({0.3f, 0.2f});
    world.Step(Frame);
    world.Step(Frame);
    mover.SetPosition({5.0f, 0.0f});
    world.Step(Frame);
    // The step before has already raised the exit; this one shows that nothing follows it.
    world.Step(Frame);

    EXPECT_EQ(targetLog, GetParam().expectedAtTarget);
    std::vector<std::string> expectedAtMover;
    for (const std::string& entry : GetParam().expectedAtTarget) {
        // Keeps the kind and swaps the name, so "enter:Mover" becomes "enter:Target". Both sides
        // must see the same sequence.
        expectedAtMover.push_back(entry.substr(0, entry.find(':')) + ":Target");
    }
    EXPECT_EQ(moverLog, expectedAtMover);
}

const std::vector<std::string> FullSequence{"enter:Mover", "stay:Mover", "exit:Mover"};

// A trigger pair reports as long as one side has a kinematic or dynamic body, whichever side is
// the trigger. Two colliders without a body stay silent. The last pair also shows that a kinematic
// solid against a static one raises no collision callback, since the recorder would have logged a
// hit. GoogleTest needs the case names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TriggerSequence,
    ::testing::Values(
        PairCase{"TriggerAgainstTrigger", {BodyType::Kinematic, true}, {BodyType::Static, true}, FullSequence},
        PairCase{
            "KinematicTriggerAgainstStaticSolid", {BodyType::Kinematic, true}, {std::nullopt, false}, FullSequence},
        PairCase{
            "KinematicSolidAgainstStaticTrigger", {BodyType::Kinematic, false}, {std::nullopt, true}, FullSequence},
        PairCase{"DynamicMovedByPosition", {BodyType::Dynamic, true}, {std::nullopt, false}, FullSequence},
        PairCase{"KinematicAgainstKinematic", {BodyType::Kinematic, true}, {BodyType::Kinematic, false}, FullSequence},
        PairCase{"StaticAgainstStaticIsSilent", {std::nullopt, true}, {std::nullopt, false}, {}},
        PairCase{"SolidAgainstSolidIsNoTrigger", {BodyType::Kinematic, false}, {std::nullopt, false}, {}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(PhysicsContacts, StayIsRaisedEveryStepWhileOverlapping) {
    World world;
    std::vector<std::string> log;
    MakeBody(world, "Mover", {0.0f, 0.0f}, {BodyType::Kinematic, true}, log);
    std::vector<std::string> ignored;
    MakeBody(world, "Target", {0.5f, 0.0f}, {std::nullopt, false}, ignored);

    world.Step(Frame * 3);  // one frame, three physics steps

    // Calls are raised per physics step, not per frame: the first of the three steps gives the
    // enter, the other two a stay each.
    EXPECT_THAT(log, ElementsAre("enter:Target", "stay:Target", "stay:Target"));
}

TEST(PhysicsContacts, DynamicBodyMovedByVelocityWritesBackAndEntersTrigger) {
    World world;
    std::vector<std::string> log;
    Object& mover = MakeBody(world, "Mover", {-3.0f, 0.0f}, {BodyType::Dynamic, false}, log);
    std::vector<std::string> ignored;
    MakeBody(world, "Zone", {0.0f, 0.0f}, {std::nullopt, true}, ignored);
    mover.Get<RigidBody>()->SetVelocity({10.0f, 0.0f});

    world.Step(Frame);
    // One step at speed 10 covers 10 * 0.02 = 0.2 units, and the object's position must show it.
    EXPECT_NEAR(mover.Position().x, -2.8f, 1e-4f);
    // Stops at the first entry, before a stay could be logged. From -2.8 the surfaces meet after
    // about nine more steps, so ten are enough.
    for (int i = 0; i < 10 && log.empty(); ++i) world.Step(Frame);

    EXPECT_THAT(log, ElementsAre("enter:Zone"));
    EXPECT_NEAR(mover.Position().x, -1.0f, 0.05f);  // surfaces meet once the centres are 1 apart
}

TEST(PhysicsContacts, SolidBodiesCollideAndReportEnterAndExit) {
    World world;
    std::vector<std::string> moverLog;
    std::vector<std::string> wallLog;
    Object& mover = MakeBody(world, "Mover", {-3.0f, 0.0f}, {BodyType::Dynamic, false}, moverLog);
    MakeBody(world, "Wall", {0.0f, 0.0f}, {std::nullopt, false}, wallLog);
    auto& body = *mover.Get<RigidBody>();
    body.SetVelocity({10.0f, 0.0f});

    // Unhindered, 20 steps would cover 4 units and end at x = 1, beyond the wall's centre.
    for (int i = 0; i < 20; ++i) world.Step(Frame);
    // The mover keeps touching the wall for the remaining steps, but a lasting collision adds no
    // line because the recorder has no handler for it.
    EXPECT_THAT(moverLog, ElementsAre("hit:Wall"));
    EXPECT_THAT(wallLog, ElementsAre("hit:Mover"));
    // Contact is at -1; the margin of 0.02 lets the solver sink in slightly.
    EXPECT_LT(mover.Position().x, -0.98f);

    // Five steps at this speed cover about 1 unit, well clear of the wall.
    body.SetVelocity({-10.0f, 0.0f});
    for (int i = 0; i < 5; ++i) world.Step(Frame);
    EXPECT_THAT(moverLog, ElementsAre("hit:Wall", "unhit:Wall"));
}

// A collision reports where it happened as seen from each side.
TEST(PhysicsContacts, CollisionNormalPointsTowardsTheReceiver) {
    struct NormalProbe : engine::Component {
        void OnCollisionEnter(const engine::Collision& collision) override { normal = collision.normal; }
        engine::Vec2 normal;
    };
    World world;
    Object& mover = world.CreateObject("Mover");
    mover.SetPosition({-3.0f, 0.0f});
    mover.Add<RigidBody>().SetVelocity({10.0f, 0.0f});
    mover.Add<CircleCollider>(0.5f);
    auto& moverProbe = mover.Add<NormalProbe>();
    Object& wall = world.CreateObject("Wall");
    wall.Add<BoxCollider>();
    auto& wallProbe = wall.Add<NormalProbe>();

    for (int i = 0; i < 20; ++i) world.Step(Frame);

    // The mover arrives from the left, so its normal points back to the left, away from the wall,
    // and the wall's points to the right.
    EXPECT_NEAR(moverProbe.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(wallProbe.normal.x, 1.0f, 1e-3f);
}

TEST(PhysicsContacts, ChildColliderContactsReachItsObjectAndTheBodyRoot) {
    World world;
    std::vector<std::string> log;
    Object& player = world.CreateObject("Player");
    player.Add<RigidBody>(BodyType::Kinematic);
    player.Add<ContactRecorder>(log, "root ");
    Object& hitbox = world.CreateObject("Hitbox", &player);
    // The root has no collider of its own and stands 2 units from the pickup, so the contact can
    // only come through the child.
    hitbox.SetLocalPosition({2.0f, 0.0f});
    hitbox.Add<BoxCollider>().SetTrigger(true);
    hitbox.Add<ContactRecorder>(log, "hitbox ");
    Object& pickup = world.CreateObject("Pickup");
    pickup.SetPosition({2.0f, 0.0f});
    pickup.Add<CircleCollider>(0.25f).SetTrigger(true);
    pickup.Add<ContactRecorder>(log, "pickup ");

    world.Step(Frame);

    // The hitbox and the body's root both hear of the pickup, while the pickup is told of the
    // hitbox, the object that holds the collider. The order among the three is left open.
    EXPECT_THAT(log,
                ::testing::UnorderedElementsAre("root enter:Pickup", "hitbox enter:Pickup", "pickup enter:Hitbox"));
    // The child has no body, so its collider belongs to the one on its parent.
    EXPECT_EQ(hitbox.Get<BoxCollider>()->AttachedRigidBody(), player.Get<RigidBody>());
}

TEST(PhysicsContacts, ChildColliderFollowsARotatingPivot) {
    World world;
    std::vector<std::string> log;
    Object& owner = world.CreateObject("Owner");
    owner.Add<RigidBody>(BodyType::Kinematic);
    Object& pivot = world.CreateObject("Pivot", &owner);
    Object& blade = world.CreateObject("Blade", &pivot);
    blade.SetLocalPosition({2.0f, 0.0f});
    blade.Add<BoxCollider>(engine::Vec2{1.0f, 0.2f}).SetTrigger(true);
    Object& target = world.CreateObject("Target");
    target.SetPosition({0.0f, 2.0f});
    target.Add<CircleCollider>(0.2f);
    target.Add<ContactRecorder>(log);

    world.Step(Frame);
    EXPECT_THAT(log, IsEmpty());
    // A quarter turn carries the blade from (2, 0) to (0, 2), onto the target; the half turn below
    // takes it on to (-2, 0). The owner with the body never moves, so the collider has to follow a
    // change in the objects between them.
    pivot.SetLocalRotation(90.0f);
    world.Step(Frame);
    EXPECT_THAT(log, ElementsAre("enter:Blade"));
    pivot.SetLocalRotation(180.0f);
    world.Step(Frame);
    EXPECT_THAT(log, ElementsAre("enter:Blade", "exit:Blade"));
}

TEST(PhysicsContacts, ColliderMovesToABodyAddedLaterAndBackToStaticWhenItGoes) {
    World world;
    Object& crate = world.CreateObject("Crate");
    auto& box = crate.Add<BoxCollider>();
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    world.Step(Frame);
    EXPECT_EQ(box.AttachedRigidBody(), nullptr);

    auto& body = crate.Add<RigidBody>(BodyType::Kinematic);
    // At 50 units per second one step moves the crate by exactly 1 unit.
    body.SetVelocity({50.0f, 0.0f});
    world.Step(Frame);
    EXPECT_EQ(box.AttachedRigidBody(), &body);
    EXPECT_NEAR(crate.Position().x, 1.0f, 1e-4f);
    // The point is 0.4 right of the new centre, so the hit shows that the shape moved along with
    // the object.
    EXPECT_EQ(physics.OverlapPoint({1.4f, 0.0f}), &box);

    // Destruction waits for the end of the frame, so the next step still moves the crate from 1 to
    // 2. The step after that would take it to 3 if the body were still at work.
    world.Destroy(body);
    world.Step(Frame);
    world.Step(Frame);
    EXPECT_EQ(box.AttachedRigidBody(), nullptr);
    EXPECT_NEAR(crate.Position().x, 2.0f, 1e-4f);  // moved in the frame it was destroyed in
    EXPECT_EQ(physics.OverlapPoint({2.4f, 0.0f}), &box);
    // No shape may be left behind where the crate first stood.
    EXPECT_EQ(physics.OverlapPoint({0.0f, 0.0f}), nullptr);
}

// The action receives the world and the mover; the expected lines are those of the target, which
// stays in place.
struct RemovalCase {
    const char* name;
    std::function<void(World&, Object&)> remove;
    std::vector<std::string> expected;
};

class ContactRemoval : public ::testing::TestWithParam<RemovalCase> {};

// Removing a collider mid-contact raises the exit when it leaves the physics and nothing afterwards.
TEST_P(ContactRemoval, RaisesExitOnceAndNoLaterCalls) {
    World world;
    std::vector<std::string> targetLog;
    std::vector<std::string> moverLog;
    Object& mover = MakeBody(world, "Mover", {0.0f, 0.0f}, {BodyType::Kinematic, true}, moverLog);
    MakeBody(world, "Target", {0.5f, 0.0f}, {std::nullopt, false}, targetLog);
    world.Step(Frame);
    // Asserted, because the rest means nothing unless a contact is open at this point.
    ASSERT_THAT(targetLog, ElementsAre("enter:Mover"));

    // The action may destroy the mover, so the code below reads only the target's log and no
    // longer touches that object.
    GetParam().remove(world, mover);
    world.Step(Frame);
    world.Step(Frame);

    EXPECT_EQ(targetLog, GetParam().expected);
}

const std::vector<std::string> ExitAtOnce{"enter:Mover", "exit:Mover"};
// Destroy waits for the end of the frame, after that frame's physics step.
const std::vector<std::string> ExitAtFrameEnd{"enter:Mover", "stay:Mover", "exit:Mover"};

// Disabling, deactivating and switching off simulation take effect before the next step, so no
// stay is recorded. The two Destroy cases leave the collider in place for one more step, which
// adds the stay before the exit.
INSTANTIATE_TEST_SUITE_P(
    Ways, ContactRemoval,
    ::testing::Values(
        RemovalCase{"DisableCollider", [](World&, Object& object) { object.Get<BoxCollider>()->SetEnabled(false); },
                    ExitAtOnce},
        RemovalCase{"DeactivateObject", [](World&, Object& object) { object.SetActive(false); }, ExitAtOnce},
        RemovalCase{"DestroyCollider", [](World& world, Object& object) { world.Destroy(*object.Get<BoxCollider>()); },
                    ExitAtFrameEnd},
        RemovalCase{"DestroyObject", [](World& world, Object& object) { world.Destroy(object); }, ExitAtFrameEnd},
        RemovalCase{"NotSimulated", [](World&, Object& object) { object.Get<RigidBody>()->SetSimulated(false); },
                    ExitAtOnce}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

// A handler that removes the other collider during the step's dispatch: the enter under way still
// reaches both sides, the exit follows it, and the removed collider's later calls are dropped.
TEST(PhysicsContacts, DisablingTheOtherColliderInsideEnterStopsItsPendingCalls) {
    struct Disabler : engine::Component {
        void OnTriggerEnter(engine::Collider& other) override { other.SetEnabled(false); }
    };
    World world;
    std::vector<std::string> log;
    std::vector<std::string> zoneLog;
    Object& zone = world.CreateObject("Zone");
    // Added ahead of the zone's recorder, yet both recorders must still log the enter during which
    // the collider is switched off.
    zone.Add<Disabler>();
    zone.Add<ContactRecorder>(zoneLog);
    zone.Add<BoxCollider>().SetTrigger(true);
    Object& mover = world.CreateObject("Mover");
    mover.Add<RigidBody>(BodyType::Kinematic);
    mover.Add<BoxCollider>();
    mover.Add<ContactRecorder>(log);

    world.Step(Frame);
    // The mover still stands on the zone, but with its collider off a further step must add
    // neither a stay nor a new enter.
    world.Step(Frame);

    EXPECT_THAT(zoneLog, ElementsAre("enter:Mover", "exit:Mover"));
    EXPECT_THAT(log, ElementsAre("enter:Zone", "exit:Zone"));
}

TEST(PhysicsContacts, CollisionMatrixSilencesTriggersAndLetsBodiesPass) {
    World world;
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    physics.SetLayersCollide("Player", "Chests", false);
    std::vector<std::string> log;
    Object& mover = MakeBody(world, "Mover", {-3.0f, 0.0f}, {BodyType::Dynamic, false}, log);
    // The layers are set after the objects are built but before the first step, so no contact can
    // begin on the layer they started with.
    mover.SetLayer(physics.LayerIndex("Player"));
    mover.Get<RigidBody>()->SetVelocity({10.0f, 0.0f});
    std::vector<std::string> ignored;
    Object& chest = MakeBody(world, "Chest", {0.0f, 0.0f}, {std::nullopt, false}, ignored);
    chest.SetLayer(physics.LayerIndex("Chests"));
    Object& zone = MakeBody(world, "Zone", {0.0f, 2.0f}, {std::nullopt, true}, ignored);
    zone.SetLayer(physics.LayerIndex("Chests"));

    // At 0.2 units per step, 30 steps are enough to carry the mover from -3 to 3, straight through
    // the chest.
    for (int i = 0; i < 30; ++i) world.Step(Frame);
    // Puts the mover right on the zone, where the trigger would fire if the layers were allowed to
    // meet.
    mover.SetPosition({0.0f, 2.0f});
    world.Step(Frame);

    EXPECT_THAT(log, IsEmpty());
    // The mover drifts on by 0.2 per step, so it still overlaps the zone. Allowing the pair again
    // must pick up this existing overlap as a new enter.
    physics.SetLayersCollide("Player", "Chests", true);
    world.Step(Frame);
    EXPECT_THAT(log, ElementsAre("enter:Zone"));
}

TEST(PhysicsContacts, TwoWorldsShareNothing) {
    World first;
    World second;
    std::vector<std::string> log;
    // The two objects share one position and form a pair that would raise an enter within a single
    // world.
    MakeBody(first, "Mover", {0.0f, 0.0f}, {BodyType::Kinematic, true}, log);
    std::vector<std::string> ignored;
    MakeBody(second, "Target", {0.0f, 0.0f}, {std::nullopt, false}, ignored);

    first.Step(Frame);
    second.Step(Frame);

    EXPECT_THAT(log, IsEmpty());
    EXPECT_NE(&PhysicsWorld::Of(first), &PhysicsWorld::Of(second));
}

}  // namespace
