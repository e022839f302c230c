/*
 * Checks the falling unicorn effect in three ways: the pixels of its generated sprites, the colour
 * order of its trail, and its timing from dive to disappearance. The scene tests need
 * LootKitSprites booted and a camera tagged MainCamera before Fall is called, then advance the
 * world in fixed frames. They read the phase from outside: the dive has begun once the object can
 * be found by name, and it has landed once its sorting layer is no longer "Effects".
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/match/UnicornFx.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

namespace {

using game::UnicornFx;

// Seconds per step. The time tolerances below are one or two of these frames.
constexpr double Frame = 0.02;

TEST(UnicornFxSprites, TheTurnedPictureTheBuriedCutAndTheRainbowWave) {
    engine::World world;
    const engine::SpritePtr fall = UnicornFx::FallSprite(world);
    ASSERT_EQ(fall->texture->Width(), 24);
    ASSERT_EQ(fall->texture->Height(), 30);
    // On the 24 by 30 picture this pivot is 6 pixels from the left and 3 from the bottom.
    EXPECT_EQ(fall->pivot, (engine::Vec2{0.25f, 0.1f}));
    // Column 1, fourth character from the bottom: 'w'; texture rows run from the top.
    EXPECT_EQ(fall->texture->Pixel(1, 29 - 3), (engine::Color32{255, 240, 150, 255}));
    EXPECT_EQ(fall->texture->Pixel(0, 29 - 3), (engine::Color32{90, 26, 72, 255}));
    const engine::SpritePtr stuck = UnicornFx::StuckSprite(world);
    // Eight of the 30 rows are cut from the bottom. The lowest row left, 21, therefore shows the
    // 9th character of a column, and row 0 shows the 30th.
    ASSERT_EQ(stuck->texture->Height(), 22) << "the horn and head buried";
    EXPECT_EQ(stuck->pivot, (engine::Vec2{0.45f, 0.0f}));
    EXPECT_EQ(stuck->texture->Pixel(9, 21), (engine::Color32{230, 92, 168, 255})) << "column 9 starts at its 9th character";
    EXPECT_EQ(stuck->texture->Pixel(11, 0), (engine::Color32{90, 26, 72, 255})) << "and ends at its 30th";
    EXPECT_EQ(UnicornFx::PixelColor('z').a, 0);

    const engine::Texture& wave = *UnicornFx::WaveSprite(world)->texture;
    ASSERT_EQ(wave.Width(), 96);
    // Flips y so that the checks count from the bottom: y 1 reads texture row 94.
    const auto at = [&](int x, int y) { return wave.Pixel(x, 95 - y); };
    EXPECT_EQ(at(0, 0).a, 0) << "outside the circle";
    // In the middle column y is the depth from the rim, so 1 falls in the first band and 17 in the
    // sixth. The corner checked above is about 67 pixels from the centre, well past the radius of
    // 48.
    EXPECT_EQ(at(47, 1), UnicornFx::Rainbow[0]) << "the outermost band";
    EXPECT_EQ(at(47, 17), UnicornFx::Rainbow[5]);
    EXPECT_EQ(at(47, 47), (engine::Color32{255, 140, 204, 64})) << "the soft middle";
}

/// The rainbow colour index of a trail spark's colour, or -1.
int RainbowIndex(const engine::Color& colour) {
    // The comparison is exact, so a spark whose colour was faded or tinted in any way gives -1.
    for (std::size_t i = 0; i < UnicornFx::Rainbow.size(); ++i)
        if (UnicornFx::Rainbow[i].ToColor() == colour) return static_cast<int>(i);
    return -1;
}

TEST(UnicornFxScene, TheTrailCyclesThroughTheRainbowInOrderFromARandomStart) {
    std::set<int> starts;
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        engine::World world;
        world.random = engine::Random(seed);
        game::LootKitSprites::Boot(world);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        eye.Add<engine::Camera>();
        UnicornFx::Fall(world, {1.0f, 1.0f}, 0.0f);
        engine::Object* unicorn = nullptr;
        // The time limit turns a unicorn that never appears into a failed assertion instead of an
        // endless loop.
        while (!unicorn && world.GetTime().time < 2.0) {
            world.Step(Frame);
            unicorn = world.Find(UnicornFx::ObjectName);
        }
        ASSERT_NE(unicorn, nullptr);
        const auto& look = *unicorn->Get<engine::SpriteRenderer>();
        // Trail sparks are the only particles born while the unicorn dives.
        std::vector<int> trail;
        std::vector<float> lastAge;  // of each pooled particle; below zero while unused
        // Ends with the landing, so that particles from the impact stay out of the trail.
        for (; look.SortingLayerName() == "Effects"; world.Step(Frame)) {
            const auto& particles = game::CombatFX::Get(world)->Particles();
            // The pool may grow between frames. New slots start at -1, as unused, while known
            // slots keep their last age.
            lastAge.resize(particles.size(), -1.0f);
            for (std::size_t i = 0; i < particles.size(); ++i) {
                // A slot holds a new spark if it was unused a frame ago or if its age went down:
                // 0.30 followed by 0.02 means it was reused. Sparks come 0.03 s apart and a frame
                // is 0.02 s, so no two share a frame and the list keeps their order of birth.
                const bool isBorn = particles[i].sr->IsEnabled() && (lastAge[i] < 0.0f || particles[i].age < lastAge[i]);
                if (isBorn) trail.push_back(RainbowIndex(particles[i].color));
                lastAge[i] = particles[i].sr->IsEnabled() ? particles[i].age : -1.0f;
            }
        }
        // 0.6 s at 0.03 s apart makes about 20 sparks. Seven is the least that shows colour 5
        // being followed by 0.
        ASSERT_GE(trail.size(), 7u) << "a spark every 0.03 s over the 0.6 s dive wraps past the sixth colour";
        for (std::size_t i = 1; i < trail.size(); ++i)
            EXPECT_EQ(trail[i], (trail[i - 1] + 1) % 6) << "spark " << i;
        starts.insert(trail.front());
    }
    EXPECT_GT(starts.size(), 1u) << "the first colour is drawn at random";
}

TEST(UnicornFxScene, DivesKicksUntilOnePointEightAndIsGoneAtTwoPointTwo) {
    engine::World world;
    world.Service<engine::input::Input>().SetScreenSize(320 * 3, 180 * 3);
    engine::Renderer* renderer = engine::Renderer::Open(world, {.width = 320 * 3, .height = 180 * 3, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    game::LootKitSprites::Boot(world);
    engine::Object& eye = world.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    eye.SetPosition({0.0f, 0.0f, -10.0f});
    auto& camera = eye.Add<engine::Camera>();
    // 180 / 64 is half the height of a 180 pixel view at 32 pixels a unit, about 2.8 units.
    camera.orthographicSize = 180.0f / 64.0f;
    camera.backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
    auto& shake = eye.Add<game::CameraShake>();

    // Were this fall to show, it would be found 0.1 s before the second one and miss the expected
    // time and position.
    UnicornFx::Fall(world, {20.0f, 0.0f}, 0.0f);  // out of sight: nothing
    const engine::Vec2 point{0.5f, -0.75f};
    UnicornFx::Fall(world, point, 0.1f);
    engine::Object* unicorn = nullptr;
    while (!unicorn && world.GetTime().time < 3.0) {
        world.Step(Frame);
        unicorn = world.Find(UnicornFx::ObjectName);
    }
    ASSERT_NE(unicorn, nullptr);
    // 0.1 is the delay passed to Fall and 0.9 the time until the dive begins. The tolerance is two
    // frames.
    EXPECT_NEAR(world.GetTime().time, 0.1 + 0.9, 0.041);

    auto& look = *unicorn->Get<engine::SpriteRenderer>();
    while (look.SortingLayerName() == "Effects" && world.GetTime().time < 3.0) world.Step(Frame);
    const double landed = world.GetTime().time;
    EXPECT_EQ(unicorn->Position().XY(), point);
    // With the landing height at -0.75 the order is 75, so lower objects are drawn in front.
    EXPECT_EQ(look.sortingOrder, 75) << "-100 x the landing height";
    EXPECT_TRUE(look.isFlippedX) << "the first kick comes in the landing frame";
    EXPECT_GT(shake.Remaining(), 0.0f);
    ASSERT_NE(world.Find(UnicornFx::WaveName), nullptr);

    int kicks = 0;
    // Starts from the already mirrored state, so the kick of the landing frame is not counted.
    bool wasMirrored = look.isFlippedX;
    double lastKick = landed;
    while (world.GetTime().time < landed + 2.1) {
        world.Step(Frame);
        if (look.isFlippedX != wasMirrored) {
            ++kicks;
            lastKick = world.GetTime().time;
        }
        wasMirrored = look.isFlippedX;
        // The window is two frames wide, so at least one frame falls inside it. A second one
        // overwrites the same picture.
        if (world.GetTime().time > landed + 0.3 && world.GetTime().time < landed + 0.34) {
            // Falls back to the working directory when the variable is not set.
            const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
            const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "unicorn_stuck.png";
            std::filesystem::create_directories(png.parent_path());
            ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
            std::cout << "unicorn: " << png.string() << "\n";
        }
    }
    EXPECT_GT(kicks, 6);
    EXPECT_LT(lastKick - landed, 1.8 + 0.02) << "no kick after 1.8 s";
    EXPECT_EQ(world.Find(UnicornFx::WaveName), nullptr) << "the wave lasts 0.45 s";
    // The loop stops at about 2.1 s, with 0.1 of the 0.4 s fade left, which for an even fade is an
    // alpha of 0.25.
    EXPECT_LT(look.color.a, 0.3f) << "fading over the last 0.4 s";
    while (world.GetTime().time < landed + 2.25) world.Step(Frame);
    // The object is gone by now, so look must not be read from here on.
    EXPECT_EQ(world.Find(UnicornFx::ObjectName), nullptr);
    // Zero also covers the fall that was out of sight: it must not stay behind in the runner's
    // count.
    EXPECT_EQ(UnicornFx::Runner(world)->FallsUnderWay(), 0);
}

}  // namespace
