/*
 * Exercises the meteor effect three ways: in a headless World, through the pixels of its two
 * sprites, and as whole falls in a World that renders offscreen. A fall is started with one call
 * carrying a point and a delay, after which the tests step the World and look up rock and crater
 * by name. The fixture's tests share its World, the camera at the origin from which distances are
 * judged, and the shake component on that camera. Expected times count from the call, so stepping
 * has to follow it in fixed frames.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/CameraShake.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/match/MeteorFx.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

using game::MeteorFx;

// Timing tolerances below are whole frames plus a hair: 0.041 allows two frames, 0.061 three.
constexpr double Frame = 0.02;

/// A client World that draws offscreen, its main camera at the origin with a shake component.
class MeteorScene : public ::testing::Test {
protected:
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(320 * 3, 180 * 3);
        renderer = engine::Renderer::Open(world, {.width = 320 * 3, .height = 180 * 3, .isOffscreen = true});
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // renderer or shake.
        ASSERT_NE(renderer, nullptr);
        game::LootKitSprites::Boot(world);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        auto& camera = eye.Add<engine::Camera>();
        camera.orthographicSize = 180.0f / 64.0f;
        camera.backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
        shake = &eye.Add<game::CameraShake>();
    }

    // Adding 0.5 rounds to the nearest frame: 0.26 s gives 13 frames even if the division lands
    // just under 13.
    void Step(double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds / Frame + 0.5); ++frame) world.Step(Frame);
    }
    // Looked up afresh on each call, because the object vanishes while the World steps and a kept
    // pointer would dangle.
    [[nodiscard]] engine::Object* Rock() { return world.Find(MeteorFx::ObjectName); }
    [[nodiscard]] engine::Object* Crater() { return world.Find(MeteorFx::CraterName); }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::CameraShake* shake = nullptr;
};

TEST(MeteorFxHeadless, AFallMakesNothingNotEvenTheRunner) {
    engine::World world;
    // Has to be set before the fall is requested, since the request itself must already leave no
    // runner behind.
    world.app.isBatchMode = true;
    MeteorFx::Fall(world, {0.0f, 0.0f}, 0.0f);
    world.Step(Frame);
    EXPECT_EQ(MeteorFx::Runner(world), nullptr);
    EXPECT_EQ(world.Find(MeteorFx::RunnerName), nullptr);
}

TEST(MeteorFxSprites, TheRockAndTheCraterFollowTheirRowsAndRule) {
    engine::World world;
    const engine::SpritePtr rock = MeteorFx::RockSprite(world);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->texture->Width(), 16);
    EXPECT_EQ(rock->texture->Height(), 16);
    EXPECT_EQ(rock->pivot, (engine::Vec2{0.25f, 0.25f}));
    EXPECT_EQ(rock->texture->Pixel(12, 0), (engine::Color32{200, 50, 30, 255})) << "first row on top";
    EXPECT_EQ(rock->texture->Pixel(2, 10), (engine::Color32{138, 106, 88, 255}));
    EXPECT_EQ(rock->texture->Pixel(0, 0).a, 0);

    const engine::SpritePtr crater = MeteorFx::CraterSprite(world);
    const engine::Texture& texture = *crater->texture;
    ASSERT_EQ(texture.Width(), 44);
    ASSERT_EQ(texture.Height(), 32);
    // Pixel counts rows from the top, so with 32 rows the rule's y = 0 reads row 31 and y = 16
    // reads row 15.
    const auto at = [&](int x, int y) { return texture.Pixel(x, 31 - y); };  // the rule counts rows from the bottom
    struct Case {
        int x;
        int y;
        engine::Color32 colour;
    };
    for (const Case& c : {Case{22, 16, {34, 24, 22, 200}}, Case{14, 17, {200, 70, 30, 208}}, Case{9, 5, {74, 51, 36, 176}}, Case{21, 3, {74, 51, 36, 176}},
                          Case{0, 0, {0, 0, 0, 0}}, Case{43, 31, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(at(c.x, c.y), c.colour);
    }
    EXPECT_EQ(MeteorFx::CraterSprite(world), crater) << "built once";
}

TEST_F(MeteorScene, NothingFromSixteenAwayAndFromJustInsideTheWholeFall) {
    MeteorFx::Fall(world, {16.0f, 0.0f}, 0.0f);
    std::optional<engine::Vec2> firstRockAt;
    // 400 frames are 8 s, longer than a complete fall with its crater, so a late appearance would
    // be caught too.
    for (int frame = 0; frame < 400; ++frame) {
        world.Step(Frame);
        EXPECT_EQ(Rock(), nullptr);
        EXPECT_EQ(Crater(), nullptr);
    }
    EXPECT_EQ(MeteorFx::Runner(world)->FallsUnderWay(), 0);

    const engine::Vec2 point{15.9f, 0.0f};
    MeteorFx::Fall(world, point, 0.2f);
    // Taken before any step, so it marks the moment of the call; the time limits in the loops let
    // a missing rock fail an assertion instead of hanging.
    const double sent = world.GetTime().time;
    while (!Rock() && world.GetTime().time < sent + 2.0) world.Step(Frame);
    ASSERT_NE(Rock(), nullptr);
    EXPECT_NEAR(world.GetTime().time - sent, 0.2 + 0.95, 0.041) << "after its delay, the warning stands alone for 0.95 s";
    const engine::Vec2 start = Rock()->Position().XY();
    EXPECT_NEAR(start.x, point.x + 3.5f, 0.06f) << "from the upper right";
    EXPECT_NEAR(start.y, point.y + 8.0f, 0.15f);
    const auto* look = Rock()->Get<engine::SpriteRenderer>();
    EXPECT_EQ(look->SortingLayerName(), "Effects");
    EXPECT_EQ(look->sortingOrder, MeteorFx::RockOrder);
    Step(0.26);
    ASSERT_NE(Rock(), nullptr);
    const float height = Rock()->Position().y - point.y;
    // The flight lasts 1.5 - 0.95 = 0.55 s, so nearly half is over; the bound works out to 7.5 of
    // the 8 units.
    EXPECT_LT(height, 8.0f * (1.0f - 0.25f * 0.25f)) << "speeding up";
    while (Rock() && world.GetTime().time < sent + 3.0) world.Step(Frame);
    EXPECT_NEAR(world.GetTime().time - sent, 0.2 + 1.5, 0.061) << "landed 1.5 s after its delay";
    ASSERT_NE(Crater(), nullptr);
    EXPECT_EQ(Crater()->Get<engine::SpriteRenderer>()->sortingOrder, MeteorFx::CraterOrder);
    EXPECT_FLOAT_EQ(shake->Remaining(), 0.0f) << "no shake 15.9 away";
    Step(2.9);
    EXPECT_FLOAT_EQ(Crater()->Get<engine::SpriteRenderer>()->color.a, 1.0f) << "fully there for 3 s";
    // About 4.5 s after landing: 1.5 s into the 2 s fade, which leaves an alpha of 1 - 1.5 / 2 =
    // 0.25.
    Step(1.58);
    EXPECT_NEAR(Crater()->Get<engine::SpriteRenderer>()->color.a, 0.25f, 0.02f) << "fading over the last 2 s";
    // Brings the crater's age to about 5.1 s, just past its 3 s hold and 2 s fade.
    Step(0.6);
    EXPECT_EQ(Crater(), nullptr);
    EXPECT_EQ(MeteorFx::Runner(world)->FallsUnderWay(), 0);
}

TEST_F(MeteorScene, AnImpactCloserThanFiveShakesTheScreenAndLeavesACrater) {
    MeteorFx::Fall(world, {1.0f, -0.5f}, 0.0f);
    MeteorFx::Fall(world, {-2.5f, 0.3f}, 0.3f);
    Step(1.3);
    ASSERT_NE(Rock(), nullptr);
    // Now at 1.54 s: the first rock landed at 1.5 s, while the second, delayed by 0.3 s, lands at
    // 1.8 s, so the shake is the first one's.
    Step(0.24);
    EXPECT_GT(shake->Remaining(), 0.0f) << "the first has landed 1.1 from the camera";
    EXPECT_FLOAT_EQ(shake->Intensity(), 0.8f);
    Step(0.22);  // the second rock low in the sky above the first one's crater
    ASSERT_NE(Rock(), nullptr);
    ASSERT_NE(Crater(), nullptr);
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "meteor_fall.png";
    // Saving comes after the folder exists; a folder already there is no error.
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "meteor fall: " << png.string() << "\n";
    // At 1.76 s the first fall has only its crater left and still counts as under way.
    EXPECT_EQ(MeteorFx::Runner(world)->FallsUnderWay(), 2);
}

}  // namespace
