/*
 * Checks the camera's conversions between world, screen, viewport and draw coordinates, the choice
 * of the main camera, and the rig that moves a camera after a target. The rig tests set a target
 * or a field, advance the world by fixed steps and compare the camera's position with a value
 * worked out by hand. A rig acts only as the world steps, so every change needs at least one Step
 * before it can be seen. The cameras stand at z = -10 and look at a plane at z = 0, which is where
 * the depth of 10 comes from.
 */
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CameraRig.hpp"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec2;
using engine::Vec3;

namespace {

void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// The default delta of 0.02 seconds is also part of the expected damping below, so the two must
// change together.
void Step(engine::World& world, int frames, double delta = 0.02) {
    for (int i = 0; i < frames; ++i) world.Step(delta);
}

}  // namespace

TEST(Camera, ConversionsAtBothTargetSizes) {
    struct Case {
        Vec2 target;
        float pixelsPerUnit;
    };
    // The targets differ in pixels but show the same world area: 640 / 32 and 1280 / 64 are both
    // 20 units, and the height is 11.25 in both cases.
    for (const Case& c : {Case{{640, 360}, 32.0f}, Case{{1280, 720}, 64.0f}}) {
        SCOPED_TRACE(c.target.x);
        engine::World world;
        engine::Object& object = world.CreateObject("cam");
        object.SetPosition({3.0f, -2.0f, -10.0f});
        auto& camera = object.Add<engine::Camera>();
        camera.SetTargetSize(c.target);
        EXPECT_FLOAT_EQ(camera.PixelsPerUnit(), c.pixelsPerUnit);
        EXPECT_FLOAT_EQ(camera.Aspect(), 16.0f / 9.0f);
        // The rectangle starts at its lower left corner, half the view (10 and 5.625) away from
        // the camera's position.
        EXPECT_EQ(camera.ViewRect(), (engine::Rect{3.0f - 10.0f, -2.0f - 5.625f, 20.0f, 11.25f}));
        const Vec2 centre = c.target * 0.5f;
        ExpectNear(camera.WorldToScreenPoint({3.0f, -2.0f, 0.0f}), {centre.x, centre.y, 10.0f});
        // One unit right and two up. At 640 x 360 that is 320 + 32 = 352 and 180 + 64 = 244, so
        // screen y runs up. The third value is the distance in front of the camera, 0 - (-10) =
        // 10.
        ExpectNear(camera.WorldToScreenPoint({4.0f, 0.0f, 0.0f}),
                   {centre.x + c.pixelsPerUnit, centre.y + 2.0f * c.pixelsPerUnit, 10.0f});
        ExpectNear(camera.ScreenToWorldPoint({0.0f, 0.0f, 10.0f}), {-7.0f, -7.625f, 0.0f});
        ExpectNear(camera.WorldToViewportPoint({13.0f, 3.625f, 0.0f}), {1.0f, 1.0f, 10.0f});
        // A depth of 0 gives the camera's own z, -10. A quarter of the height is 2.8125 below the
        // centre, so y is -4.8125.
        ExpectNear(camera.ViewportToWorldPoint({0.5f, 0.25f, 0.0f}), {3.0f, -2.0f - 5.625f * 0.5f, -10.0f});
        ExpectNear(camera.ScreenToViewportPoint({c.target.x, 0.0f, 0.0f}), {1.0f, 0.0f, 0.0f});
        const Vec2 draw = camera.WorldToDrawPoint({4.0f, 0.0f});
        EXPECT_NEAR(draw.x, centre.x + c.pixelsPerUnit, 1e-3f);
        EXPECT_NEAR(draw.y, centre.y - 2.0f * c.pixelsPerUnit, 1e-3f);  // draw y runs down
        const Vec3 back = camera.ScreenToWorldPoint(camera.WorldToScreenPoint({1.234f, 5.678f, 0.0f}));
        ExpectNear(back, {1.234f, 5.678f, 0.0f});
    }
}

TEST(Camera, SnapsToThePixelGrid) {
    // Rounds to the nearest step and does not cut off: 0.51 * 32 = 16.32 becomes 16, and -0.02 *
    // 32 = -0.64 becomes -1 on the next line, not 0.
    EXPECT_FLOAT_EQ(engine::Camera::SnapToPixelGrid(0.51f), 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(engine::Camera::SnapToPixelGrid(-0.02f), -1.0f / 32.0f);
    EXPECT_FLOAT_EQ(engine::Camera::SnapToPixelGrid(0.51f, 16.0f), 8.0f / 16.0f);
    const Vec3 snapped = engine::Camera::SnapToPixelGrid(Vec3{1.01f, 2.0f, -10.0f});
    EXPECT_EQ(snapped, (Vec3{1.0f, 2.0f, -10.0f}));
}

TEST(Camera, MainPrefersTheTaggedActiveCamera) {
    engine::World world;
    EXPECT_EQ(engine::Camera::Main(world), nullptr);
    auto& first = world.CreateObject("first").Add<engine::Camera>();
    EXPECT_EQ(engine::Camera::Main(world), &first);
    engine::Object& tagged = world.CreateObject("tagged");
    // The tag has to win over creation order, since the untagged camera was there first.
    tagged.SetTag("MainCamera");
    auto& main = tagged.Add<engine::Camera>();
    EXPECT_EQ(engine::Camera::Main(world), &main);
    main.SetEnabled(false);
    EXPECT_EQ(engine::Camera::Main(world), &first);
    main.SetEnabled(true);
    tagged.SetActive(false);
    EXPECT_EQ(engine::Camera::Main(world), &first) << "a camera on an inactive object is not the main one";
    tagged.SetActive(true);
    EXPECT_EQ(engine::Camera::Main(world), &main);
    world.Destroy(tagged);
    // The destroyed object is let go during the step. After it, the references tagged and main
    // must not be used any more.
    world.Step(0.02);
    EXPECT_EQ(engine::Camera::Main(world), &first) << "a destroyed camera is forgotten";
    first.GetObject().SetActive(false);
    EXPECT_EQ(engine::Camera::Main(world), nullptr);
}

// A world with a camera, a target and a rig on its own object, so the rig's position and the
// camera's can be checked apart.
class CameraRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
        camera.SetTargetSize({640.0f, 360.0f});
        target.SetPosition({4.0f, 2.0f, 0.0f});
    }

    [[nodiscard]] Vec3 CameraPosition() const { return cameraObject.Position(); }

    // Members are initialised in the order they are declared. The world must come first and each
    // object before the components added to it, because the initialisers below use them.
    engine::World world;
    engine::Object& cameraObject = world.CreateObject("Main Camera");
    engine::Camera& camera = cameraObject.Add<engine::Camera>();
    engine::Object& target = world.CreateObject("player");
    engine::Object& rigObject = world.CreateObject("rig");
    engine::CameraRig& rig = rigObject.Add<engine::CameraRig>();
};

TEST_F(CameraRigTest, FollowsWithFramingOffsetAndKeepsTheCameraDepth) {
    rig.SetTarget(&target);
    rig.framingOffset = {0.25f, 0.0f};  // target a quarter of the view right of centre
    Step(world, 1);
    // The view is 20 units wide, so a quarter of it is 5 and the camera stands at 4 - 5 = -1.
    ExpectNear(CameraPosition(), {4.0f - 5.0f, 2.0f, -10.0f});
    target.SetPosition({6.0f, 2.0f, 0.0f});
    Step(world, 1);
    ExpectNear(CameraPosition(), {1.0f, 2.0f, -10.0f});
}

TEST_F(CameraRigTest, DampingBlendsAndSnapJumps) {
    rig.damping = 0.5f;
    Step(world, 1);  // nothing to follow: the rig holds its own place
    ExpectNear(CameraPosition(), {0.0f, 0.0f, -10.0f});
    rig.follow = &target;
    Step(world, 1);
    // The share of the way covered in one frame: 1 - exp(-0.04) is about 0.039, which takes x from
    // 0 to about 0.157. Because it is exponential in time, the result does not hang on the frame
    // rate.
    const float blend = 1.0f - std::exp(-0.02f / 0.5f);
    ExpectNear(CameraPosition(), {4.0f * blend, 2.0f * blend, -10.0f});
    // 400 frames are 8 seconds, or 16 times the damping, so less than a millionth of a unit is
    // left to go.
    Step(world, 400);
    ExpectNear(CameraPosition(), {4.0f, 2.0f, -10.0f});
    target.SetPosition({-20.0f, 7.0f, 0.0f});
    // Damping is still 0.5, so only the snap can make the camera arrive in a single frame.
    rig.Snap();
    Step(world, 1);
    ExpectNear(CameraPosition(), {-20.0f, 7.0f, -10.0f});
}

TEST_F(CameraRigTest, FrozenRigLeavesTheCameraAndUnfreezingFollowsAgain) {
    rig.SetTarget(&target);
    Step(world, 1);
    rig.SetFrozen(true);
    rig.follow.Reset();
    rig.lookAt.Reset();
    // With nothing to follow, an unfrozen rig holds its own place and would take the camera to 50,
    // 50.
    rigObject.SetPosition({50.0f, 50.0f, 0.0f});
    Step(world, 3);
    ExpectNear(CameraPosition(), {4.0f, 2.0f, -10.0f});
    rig.SetFrozen(false);
    rig.SetTarget(&target);
    target.SetPosition({-1.0f, -1.0f, 0.0f});
    Step(world, 1);
    ExpectNear(CameraPosition(), {-1.0f, -1.0f, -10.0f});
}

TEST_F(CameraRigTest, LookAtIsUsedWithoutFollowAndDestroyedTargetsAreLetGo) {
    rig.lookAt = &target;
    Step(world, 1);
    ExpectNear(CameraPosition(), {4.0f, 2.0f, -10.0f});
    // The target is gone after the next step. The rig must then stay where it was and neither jump
    // to the origin nor read the destroyed object.
    world.Destroy(target);
    Step(world, 2);
    ExpectNear(CameraPosition(), {4.0f, 2.0f, -10.0f});
}

TEST_F(CameraRigTest, ShakeIsBoundedRepeatableAndStopsAtZeroAmplitude) {
    rig.SetTarget(&target);
    rig.amplitudeGain = 0.5f;
    rig.frequencyGain = 7.0f;
    std::vector<Vec2> offsets;
    bool hasMoved = false;
    for (int i = 0; i < 50; ++i) {
        Step(world, 1);
        const Vec3 position = CameraPosition();
        const Vec2 offset{position.x - 4.0f, position.y - 2.0f};
        // The gain limits each axis on its own, so a diagonal offset may be longer than 0.5. The
        // small extra allows for float rounding.
        EXPECT_LE(std::abs(offset.x), 0.5f + 1e-4f);
        EXPECT_LE(std::abs(offset.y), 0.5f + 1e-4f);
        EXPECT_NEAR(offset.x, rig.ShakeOffset().x, 1e-4f);
        // The squared length is compared, so this asks for a shift of more than 0.01 units in at
        // least one frame.
        hasMoved = hasMoved || offset.SqrLength() > 1e-4f;
        offsets.push_back(offset);
    }
    EXPECT_TRUE(hasMoved);
    ExpectNear(rigObject.Position(), {4.0f, 2.0f, 0.0f});  // the shake does not move the rig itself

    // The same clock gives the same shake in another World.
    engine::World other;
    engine::Object& otherCamera = other.CreateObject("cam");
    otherCamera.SetPosition({0.0f, 0.0f, -10.0f});
    otherCamera.Add<engine::Camera>();
    engine::Object& otherTarget = other.CreateObject("player");
    otherTarget.SetPosition({4.0f, 2.0f, 0.0f});
    auto& otherRig = other.CreateObject("rig").Add<engine::CameraRig>();
    otherRig.SetTarget(&otherTarget);
    otherRig.amplitudeGain = 0.5f;
    otherRig.frequencyGain = 7.0f;
    // Offsets are compared frame by frame, so the shake may depend on the world's time and the
    // gains but not on a random seed or on state shared between worlds.
    for (const Vec2 expected : offsets) {
        Step(other, 1);
        EXPECT_NEAR(otherCamera.Position().x - 4.0f, expected.x, 1e-5f);
        EXPECT_NEAR(otherCamera.Position().y - 2.0f, expected.y, 1e-5f);
    }

    rig.amplitudeGain = 0.0f;
    Step(world, 1);
    ExpectNear(CameraPosition(), {4.0f, 2.0f, -10.0f});
}

// Here the rig sits on the camera's object, so the shaken position is written to the very object
// whose place the rig holds. If the last shake were taken for that place, 100 frames would add up
// to a drift and the camera would not return to the origin.
TEST(CameraRigOnCamera, ShakeDoesNotAccumulateIntoTheFollowPosition) {
    engine::World world;
    engine::Object& cameraObject = world.CreateObject("cam");
    cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
    cameraObject.Add<engine::Camera>();
    auto& rig = cameraObject.Add<engine::CameraRig>();
    rig.damping = 0.3f;
    rig.amplitudeGain = 1.0f;
    rig.frequencyGain = 3.0f;
    Step(world, 100);
    rig.amplitudeGain = 0.0f;
    Step(world, 1);
    ExpectNear(cameraObject.Position(), {0.0f, 0.0f, -10.0f});
}
