/*
 * Draws three ground warnings of different ages into an offscreen window and reads single pixels
 * back to check fill and outline. The warnings are shown at different times so that one picture
 * holds both a fresh one and a half-filled one. The picture is also saved as a PNG for viewing by
 * eye.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "game/monsters/StompWarning.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

constexpr double Frame = 0.02;

TEST(StompWarningRender, TheFillGrowsUnderThePulsingOutline) {
    constexpr int Width = 320;
    constexpr int Height = 180;
    constexpr int Scale = 3;
    constexpr engine::Color32 Grass{62, 92, 52, 255};
    engine::World world;
    world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
    engine::Renderer* renderer =
        engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    engine::Object& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cameraObject.Add<engine::Camera>();
    // Half the view height in world units: 180 / 64 = 2.8125, so one unit spans 32 pixels before
    // scaling. The 32 in pixelAt depends on this.
    camera.orthographicSize = static_cast<float>(Height) / 64.0f;
    camera.backgroundColor = Grass.ToColor();
    // A stomp just warned (left), a leap halfway (middle), a meteor about to land (right).
    game::StompWarning::Show(world, {0.6f, 0.0f}, 1.9f, 1.25f);
    game::StompWarning::Show(world, {3.6f, 0.0f}, 1.3f, 1.5f);
    // With the frame after the last warning, the first two are 0.62 s old. The middle one is then
    // at 0.62 / 1.25, about half, and the left one at 0.02 / 0.95, about 2 percent.
    for (int frame = 0; frame < 30; ++frame) world.Step(Frame);
    game::StompWarning::Show(world, {-3.0f, 0.0f}, 1.9f, 0.95f);
    world.Step(Frame);

    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png =
        std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "stomp_warning.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "stomp warning: " << png.string() << "\n";

    const auto pixelAt = [&](float x, float y) {
        // Moves the world origin to the centre of the picture and flips y, since pixel rows count
        // downwards. It holds only while the camera stays at x and y of 0.
        return renderer->ReadPixel(static_cast<int>((x * 32.0f + Width / 2.0f) * Scale),
                                   static_cast<int>((Height / 2.0f - y * 32.0f) * Scale));
    };
    // Halfway out from the centre: grass under the fresh warning, red under the one half filled.
    EXPECT_EQ(pixelAt(-3.0f + 0.9f, 0.0f), Grass);
    const engine::Color32 filled = pixelAt(0.6f + 0.5f, 0.0f);
    EXPECT_GT(filled.r, Grass.r);
    // The outline stands at the half width sideways and three quarters of it up, and nowhere between.
    const auto redAlong = [&](engine::Vec2 from, engine::Vec2 to) {
        int red = 0;
        // Over a stretch of 0.2 units, 41 samples lie less than half a pixel apart, so a thin
        // outline cannot slip between them. Grass has a red value of 62, well below the threshold
        // of 150.
        for (int i = 0; i <= 40; ++i) {
            const float t = static_cast<float>(i) / 40.0f;
            red += pixelAt(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t).r > 150 ? 1 : 0;
        }
        return red;
    };
    EXPECT_GT(redAlong({-3.0f + 1.8f, 0.0f}, {-3.0f + 2.0f, 0.0f}), 0);
    EXPECT_GT(redAlong({-3.0f, 1.9f * 0.75f - 0.1f}, {-3.0f, 1.9f * 0.75f + 0.1f}), 0);
    // Ends at x = -1.4, just short of the middle warning's outline at 0.6 - 1.9 = -1.3, which
    // would count as red.
    EXPECT_EQ(redAlong({-3.0f + 0.2f, 0.0f}, {-3.0f + 1.6f, 0.0f}), 0);
    EXPECT_EQ(pixelAt(-3.0f, 1.9f * 0.75f + 0.2f), Grass);
}

}  // namespace
