/*
 * Checks how anchors, pivots, offsets and rotation turn into screen pixels under a scaled canvas.
 * The parameterized tests run on several screen sizes and match values and compare the canvas and
 * three anchored boxes with hand-computed corners. The others use the default fixture, and some
 * resize the screen halfway to show which values stay fixed and which follow the canvas. Corner 0
 * is bottom-left and corner 2 top-right, and world units are screen pixels.
 */
#include "engine/core/Object.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.hpp"

using engine::Vec2;
using engine::ui::RectTransform;

namespace {

// One screen with its expected result. The match value weighs width against height: 0 scales by
// width / 640, 1 by height / 360. The canvas size is the screen size divided by the scale, such as
// 2400 / 3.75 = 640 and 1080 / 3.75 = 288.
struct ScreenCase {
    int width;
    int height;
    float match;
    float scale;
    Vec2 canvasSize;
};

class ScalerMaths : public uitest::UiFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Builds the screen from the parameter and does not run the base SetUp.
    void SetUp() override { SetUpScreen(GetParam().width, GetParam().height, GetParam().match); }
};

constexpr float Tolerance = 1e-3f;

void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
}

}  // namespace

TEST_P(ScalerMaths, ScaleFactorAndCanvasRectFollowTheScreen) {
    const ScreenCase& screen = GetParam();
    EXPECT_NEAR(canvas->ScaleFactor(), screen.scale, Tolerance);
    ExpectNear(canvasObject->Get<RectTransform>()->Size(), screen.canvasSize);
    const auto corners = canvasObject->Get<RectTransform>()->WorldCorners();
    ExpectNear(corners[0], {0.0f, 0.0f});
    // However the canvas is scaled, its far corner must meet the screen's corner.
    ExpectNear(corners[2], {static_cast<float>(screen.width), static_cast<float>(screen.height)});
}

TEST_P(ScalerMaths, AnchorsAndPivotsLandOnScreenPixels) {
    const ScreenCase& screen = GetParam();
    const float s = screen.scale;
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    // The pivot follows the anchor, so the offset is measured from the box's own top-right corner.
    // That corner lies 8 units inside the screen and the opposite one 8 + 26 = 34, each times the
    // scale.
    RectTransform& topRight = Placed("Quit", {1.0f, 1.0f}, {-8.0f, -8.0f}, {26.0f, 26.0f});
    RectTransform& bottomLeft = Placed("Legal", {0.0f, 0.0f}, {8.0f, 6.0f}, {260.0f, 24.0f});
    RectTransform& centred = Placed("Box", {0.5f, 0.5f}, {10.0f, -5.0f}, {100.0f, 50.0f});
    Layout();

    ExpectNear(topRight.WorldCorners()[2], {width - 8.0f * s, height - 8.0f * s});
    ExpectNear(topRight.WorldCorners()[0], {width - 34.0f * s, height - 34.0f * s});
    ExpectNear(bottomLeft.WorldCorners()[0], {8.0f * s, 6.0f * s});
    ExpectNear(bottomLeft.WorldCorners()[2], {268.0f * s, 30.0f * s});
    // The centre is shifted by (10, -5) and the corner lies half the size, (50, 25), further down
    // and left.
    ExpectNear(centred.WorldCorners()[0], {width / 2 + (10.0f - 50.0f) * s, height / 2 + (-5.0f - 25.0f) * s});

    Vec2 local;
    ASSERT_TRUE(topRight.ScreenToLocal({width - 8.0f * s, height - 8.0f * s}, local));
    ExpectNear(local, {0.0f, 0.0f});  // the pivot sits in the top-right corner
    // Local points are relative to the pivot, so the bottom-left corner is the full size away in
    // both directions.
    ExpectNear(topRight.LocalToScreen({-26.0f, -26.0f}), topRight.WorldCorners()[0]);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScalerMaths,
                         ::testing::Values(ScreenCase{640, 360, 0.0f, 1.0f, {640.0f, 360.0f}},
                                           ScreenCase{1280, 720, 0.0f, 2.0f, {640.0f, 360.0f}},
                                           ScreenCase{1920, 1080, 0.0f, 3.0f, {640.0f, 360.0f}},
                                           ScreenCase{2560, 1440, 0.0f, 4.0f, {640.0f, 360.0f}},
                                           ScreenCase{2400, 1080, 0.0f, 3.75f, {640.0f, 288.0f}},
                                           ScreenCase{2400, 1080, 1.0f, 3.0f, {800.0f, 360.0f}},
                                           // log-space blend: 2^lerp(log2 3.75, log2 3, 0.5) = sqrt(11.25)
                                           ScreenCase{2400, 1080, 0.5f, 3.3541020f, {715.5418f, 321.9938f}}));

using RectTransformTest = uitest::UiFixture;

TEST_F(RectTransformTest, StretchedOffsetsFollowTheParent) {
    RectTransform& panel = engine::ui::RectOf(Child("Panel"));
    // The upper offset is negative because it points inwards from the parent's top-right corner.
    // The size is 640 - 10 - 30 = 600 by 360 - 20 - 40 = 300.
    panel.Stretch({10.0f, 20.0f}, {-30.0f, -40.0f});
    Layout();
    ExpectNear(panel.Size(), {600.0f, 300.0f});
    ExpectNear(panel.OffsetMin(), {10.0f, 20.0f});
    ExpectNear(panel.OffsetMax(), {-30.0f, -40.0f});
    ExpectNear(panel.WorldCorners()[0], {10.0f, 20.0f});

    world.Service<engine::input::Input>().SetScreenSize(800, 360);  // scale 1.25, canvas 640 × 288
    Layout();
    // Offsets stay fixed in canvas units, so only the height shrinks: 288 - 60 = 228. The corner
    // scales from (10, 20) to (12.5, 25).
    ExpectNear(panel.Size(), {600.0f, 228.0f});
    ExpectNear(panel.WorldCorners()[0], {12.5f, 25.0f});
}

TEST_F(RectTransformTest, MovingTheObjectMovesTheAnchoredPosition) {
    RectTransform& box = Placed("Box", {1.0f, 1.0f}, {-8.0f, -8.0f}, {26.0f, 26.0f});
    Layout();
    const engine::Vec3 local = box.GetObject().LocalPosition();
    box.GetObject().SetLocalPosition({local.x - 10.0f, local.y + 4.0f, 0.0f});
    // A move of the object is carried over into the anchored position: -8 - 10 = -18 and -8 + 4 =
    // -4. No layout is needed in between.
    ExpectNear(box.AnchoredPosition(), {-18.0f, -4.0f});

    world.Service<engine::input::Input>().SetScreenSize(800, 360);
    Layout();
    ExpectNear(box.AnchoredPosition(), {-18.0f, -4.0f});
    // After the resize the box hangs from the new top-right corner, 640 by 288, so the move made
    // earlier survives as an offset from the anchor.
    ExpectNear(box.WorldCorners()[2], {(640.0f - 18.0f) * 1.25f, (288.0f - 4.0f) * 1.25f});
}

TEST_F(RectTransformTest, RotationTurnsCornersAndScreenConversion) {
    RectTransform& bar = Placed("Bar", {0.5f, 0.5f}, {0.0f, 0.0f}, {40.0f, 10.0f});
    bar.SetRotation(90.0f);
    Layout();
    const auto corners = bar.WorldCorners();
    // A counterclockwise quarter turn takes (x, y) to (-y, x), so the corner at (-20, -5) from the
    // centre ends up at (5, -20).
    ExpectNear(corners[0], {320.0f + 5.0f, 180.0f - 20.0f});
    Vec2 local;
    ASSERT_TRUE(bar.ScreenToLocal({320.0f, 195.0f}, local));
    // The point lies 15 above the centre, which is 15 along the turned bar's own x axis.
    ExpectNear(local, {15.0f, 0.0f});
    EXPECT_TRUE(bar.ContainsScreenPoint({322.0f, 195.0f}));
    // This point, 15 to the right, would be inside the bar without rotation, so the test must use
    // the turned shape, only 5 wide on each side.
    EXPECT_FALSE(bar.ContainsScreenPoint({335.0f, 180.0f}));
}

TEST_F(RectTransformTest, OffsetSettersKeepTheOppositeEdge) {
    RectTransform& box = Placed("Box", {0.0f, 0.0f}, {10.0f, 10.0f}, {50.0f, 20.0f});
    // With both anchors in one point the size is maximum minus minimum: 100 - 10 = 90 by 40 - 10 =
    // 30. The lower offset must not move.
    box.SetOffsetMax({100.0f, 40.0f});
    ExpectNear(box.OffsetMin(), {10.0f, 10.0f});
    ExpectNear(box.SizeDelta(), {90.0f, 30.0f});
    box.SetOffsetMin({0.0f, 0.0f});
    ExpectNear(box.OffsetMax(), {100.0f, 40.0f});
    ExpectNear(box.SizeDelta(), {100.0f, 40.0f});
}
