/*
 * Draws an arrow and a bolt offscreen and checks their look by component values and by single
 * pixels. Both are built from their templates, set up, thrown and stepped for twelve frames,
 * because a trail needs movement before it has points. The sorting of sprite and trail is checked
 * first, then the arrow's flight, and last the picture, which is saved before the pixels are read.
 * Pixel positions are derived from where each shot is now, so they follow the flight.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingLayer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TrailRenderer.hpp"

#include "game/combat/ProjectileTemplates.hpp"
#include "game/combat/ThrowableWeapon.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

// Cleared into the picture by the camera and compared with pixels later: a pixel of exactly this
// colour means nothing was drawn there.
constexpr engine::Color32 Background{20, 24, 30, 255};
constexpr int Width = 320;
constexpr int Height = 180;

// An arrow flying right and a bolt flying up, drawn offscreen after a few frames of flight so that
// their trails show; the picture is kept for a look.
TEST(ProjectileLook, ArrowAndBoltAreDrawnFromRowsWithTheirTrailsJustAboveThem) {
    engine::World world;
    // The input's screen and the picture get the same size.
    world.Service<engine::input::Input>().SetScreenSize(Width, Height);
    engine::Renderer* renderer = engine::Renderer::Open(world, {.width = Width, .height = Height, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    auto* camera = world.Build("Camera", [](engine::Object& object) {
        object.SetTag("MainCamera");
        auto& lens = object.Add<engine::Camera>();
        lens.orthographicSize = 1.0f;
        lens.backgroundColor = Background.ToColor();
    }, {0.0f, 0.0f, -10.0f}).Get<engine::Camera>();
    engine::Object& arrow = world.Build("Arrow", &game::ProjectileTemplates::BuildArrow, {-1.2f, 0.3f, 0.0f});
    engine::Object& bolt = world.Build("MagicBolt", &game::ProjectileTemplates::BuildMagicBolt, {1.0f, -0.8f, 0.0f});
    arrow.Get<game::ThrowableWeapon>()->Init(0, nullptr, 3.0f, 10.0f, false);
    arrow.Get<game::ThrowableWeapon>()->ThrowInDirection({1.0f, 0.0f, 0.0f});
    bolt.Get<game::ThrowableWeapon>()->Init(0, nullptr, 3.0f, 10.0f, false);
    bolt.Get<game::ThrowableWeapon>()->ThrowInDirection({0.0f, 1.0f, 0.0f});
    // 12 frames of 0.02 s at speed 3 move each shot 0.72 units.
    for (int frame = 0; frame < 12; ++frame) world.Step(0.02);

    for (engine::Object* shot : {&arrow, &bolt}) {
        SCOPED_TRACE(shot->Name());
        // The sprite may sit on a child of the shot, while the trail is looked up on the shot
        // itself.
        const auto* sprite = shot->GetInChildren<engine::SpriteRenderer>();
        const auto* trail = shot->Get<engine::TrailRenderer>();
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->sprite, nullptr);
        EXPECT_EQ(trail->sortingLayer, engine::SortingLayer::Effects);
        // One order higher puts the trail directly over its own sprite.
        EXPECT_EQ(trail->sortingOrder, sprite->sortingOrder + 1);
        EXPECT_GT(trail->Points().size(), 2u);
    }
    // The artwork points up, so flying right needs a quarter turn clockwise, written as -90.
    EXPECT_FLOAT_EQ(arrow.Rotation(), -90.0f);
    // -1.2 + 0.72 puts the arrow at x = -0.48.
    EXPECT_NEAR(arrow.Position().x, -1.2f + 12 * 0.02f * 3.0f, 1e-4f);

    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "projectiles.png";
    // The folder has to exist before the screenshot is written into it.
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "projectiles: " << png.string() << "\n";
    // Takes a world position through the camera to a point in the picture and drops the fraction
    // to get whole pixel coordinates.
    const auto pixelAt = [&](engine::Vec2 world) {
        const engine::Vec2 point = camera->WorldToDrawPoint(world);
        return renderer->ReadPixel(static_cast<int>(point.x), static_cast<int>(point.y));
    };
    // The steel tip leads the arrow (no trail ahead of it); the trail shows behind both shots.
    EXPECT_EQ(pixelAt(arrow.Position().XY() + engine::Vec2{0.17f, 0.0f}), (engine::Color32{220, 226, 232, 255}));
    // 0.26 units behind the centre, at about x = -0.74, where the arrow has already passed.
    EXPECT_NE(pixelAt(arrow.Position().XY() + engine::Vec2{-0.26f, 0.0f}), Background);
    EXPECT_NE(pixelAt(bolt.Position().XY() + engine::Vec2{0.0f, -0.3f}), Background);
    // Beside the bolt the picture is still empty, so the pixel found below it comes from the shot
    // and its trail and not from something filling the area.
    EXPECT_EQ(pixelAt(bolt.Position().XY() + engine::Vec2{0.3f, 0.0f}), Background);
}

}  // namespace
