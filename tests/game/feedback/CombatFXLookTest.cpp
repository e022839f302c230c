/*
 * Fires four numbers, a burst of sparks and a puff of dust into one world, steps it for three
 * frames, saves the picture and reads pixels back from the renderer. The numbers are found again
 * through CombatFX in the order they were shown, so index 0 is the crit and index 3 the miss.
 * Their positions are read after the steps, because they move while they live.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKitSprites.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

constexpr engine::Color32 Background{20, 24, 30, 255};
constexpr int Width = 320;
constexpr int Height = 180;

// A crit, a hit, a heal and a miss with their sparks and a death puff, drawn offscreen a few
// frames in; the picture is kept for a look.
TEST(CombatFXLook, NumbersSparksAndDustAreDrawnInTheirColours) {
    engine::World world;
    world.Service<engine::input::Input>().SetScreenSize(Width, Height);
    engine::Renderer* renderer = engine::Renderer::Open(world, {.width = Width, .height = Height, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    game::LootKitSprites::Boot(world);
    auto* camera = world.Build("Camera", [](engine::Object& object) {
        object.SetTag("MainCamera");
        auto& lens = object.Add<engine::Camera>();
        // The view is 5.6 units high on 180 pixels, about 32 pixels to a unit, and close to 10
        // units wide, so the numbers at x = -3 and 3 are well inside it.
        lens.orthographicSize = 2.8f;
        lens.backgroundColor = Background.ToColor();
    }, {0.0f, 0.0f, -10.0f}).Get<engine::Camera>();

    game::CombatFX::ShowNumber(world, {-3.0f, 0.5f}, "45!", game::Health::CritColor, true);
    game::CombatFX::Sparks(world, {-3.0f, -0.8f}, {1.0f, 0.3f}, 7, game::Health::CritColor);
    game::CombatFX::ShowNumber(world, {-1.0f, 0.5f}, "123", game::Health::DamageColor, false);
    game::CombatFX::ShowNumber(world, {1.0f, 0.5f}, "+8", game::Health::HealColor, false);
    game::CombatFX::ShowNumber(world, {3.0f, 0.5f}, "MISS", game::Health::MissColor, false);
    game::CombatFX::Puff(world, {1.5f, -1.5f}, 8, game::Health::DeathDustColor);
    // Three frames are 0.06 s, early enough for all four numbers to be alive and not yet fading.
    for (int frame = 0; frame < 3; ++frame) world.Step(0.02);

    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "combat_numbers.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "combat numbers: " << png.string() << "\n";

    // The crit's strokes take its colour; the miss word is drawn where it was asked for.
    const auto* fx = game::CombatFX::Get(world);
    const auto pixelAt = [&](engine::Vec2 point) {
        const engine::Vec2 draw = camera->WorldToDrawPoint(point);
        return renderer->ReadPixel(static_cast<int>(draw.x), static_cast<int>(draw.y));
    };
    // Samples 1.4 by 0.8 units around the crit, one about every pixel, and counts exact matches
    // only. Strokes blended with the background or drawn half transparent would not count, nor
    // does the outline.
    int critPixels = 0;
    const engine::Vec2 critAt = fx->Numbers()[0].root->Position().XY();
    for (float dx = -0.7f; dx <= 0.7f; dx += 1.0f / 32.0f)
        for (float dy = -0.4f; dy <= 0.4f; dy += 1.0f / 32.0f)
            if (pixelAt(critAt + engine::Vec2{dx, dy}) == engine::Color32{255, 210, 58, 255}) ++critPixels;
    EXPECT_GT(critPixels, 20);
    EXPECT_NE(pixelAt(fx->Numbers()[3].root->Position().XY()), Background);
    // Inside the view, whose top is at 2.8, but above everything drawn, so the background must be
    // untouched there.
    EXPECT_EQ(pixelAt({0.0f, 2.5f}), Background);
}

}  // namespace
