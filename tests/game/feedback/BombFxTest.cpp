// The bomb's fuse and the blast ring on a client World: their painted sprites, the blinking that
// speeds up, the blast's growth and fade, how long each object lives, and a picture of both.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/BombFx.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using game::BombFx;

// At 50 frames a second, the frame counts further down read as time: 37 frames are 0.74 s and 75
// frames are the whole 1.5 s fuse.
constexpr double Frame = 0.02;
constexpr engine::Color32 Background{46, 58, 44, 255};
constexpr int Width = 480;
constexpr int Height = 270;

// Gives null both when no object has that name and when the one found is already destroyed, so
// callers can use it as the test for "still on screen". An object without a sprite renderer may
// give null too, hence the null checks before the result is used.
engine::SpriteRenderer* Shown(engine::World& world, const char* name) {
    engine::Object* object = world.Find(name);
    return object && !object->IsDestroyed() ? object->Get<engine::SpriteRenderer>() : nullptr;
}

TEST(BombFx, TheBombAndTheBlastRingArePaintedOnceFromTheirTables) {
    const engine::SpritePtr& bomb = BombFx::BombSprite();
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb, BombFx::BombSprite());
    EXPECT_EQ(bomb->name, "BombPlaced");
    EXPECT_EQ(bomb->texture->Width(), 10);
    EXPECT_EQ(bomb->texture->Height(), 10);
    EXPECT_EQ(bomb->pivot, (engine::Vec2{0.5f, 0.3f}));
    struct Dot {
        int x, y;
        engine::Color32 color;
    };
    for (const Dot dot : {Dot{6, 0, {255, 210, 60, 255}}, Dot{5, 1, {138, 75, 37, 255}}, Dot{2, 3, {50, 34, 46, 255}},
                          Dot{3, 3, {68, 68, 90, 255}}, Dot{4, 3, {138, 138, 168, 255}}, Dot{6, 3, {43, 43, 58, 255}},
                          Dot{0, 0, {0, 0, 0, 0}}, Dot{4, 9, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(std::to_string(dot.x) + "," + std::to_string(dot.y));
        EXPECT_EQ(bomb->texture->Pixel(dot.x, dot.y).a, dot.color.a);
        // A fully transparent pixel is held to its alpha alone, because the colour stored beneath
        // it never shows.
        if (dot.color.a > 0) {
            EXPECT_EQ(bomb->texture->Pixel(dot.x, dot.y), dot.color);
        }
    }

    const engine::SpritePtr& blast = BombFx::BlastSprite();
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast, BombFx::BlastSprite());
    EXPECT_EQ(blast->texture->Width(), BombFx::BlastTex);
    // The unscaled sprite is 3 units across, which fixes the scale of a blast: a radius of 1.8 is
    // 3.6 units across, so the scale is 3.6 / 3 = 1.2.
    EXPECT_EQ(blast->WorldSize(), (engine::Vec2{3.0f, 3.0f}));
    // Along the middle row the distance from (47.5, 47.5) is |x - 47.5| and a hair.
    for (const Dot dot :
         {Dot{47, 47, {255, 153, 51, 64}}, Dot{86, 47, {255, 153, 51, 64}}, Dot{87, 47, {255, 210, 60, 255}},
          Dot{89, 47, {255, 210, 60, 255}}, Dot{90, 47, {255, 138, 30, 255}}, Dot{92, 47, {255, 138, 30, 255}},
          Dot{93, 47, {200, 50, 30, 255}}, Dot{94, 47, {200, 50, 30, 255}}, Dot{95, 47, {0, 0, 0, 0}},
          Dot{0, 0, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(std::to_string(dot.x) + "," + std::to_string(dot.y));
        EXPECT_EQ(blast->texture->Pixel(dot.x, dot.y).a, dot.color.a);
        if (dot.color.a > 0) {
            EXPECT_EQ(blast->texture->Pixel(dot.x, dot.y), dot.color);
        }
    }
}

TEST(BombFx, TheFuseBlinksFasterTowardsItsEndAndTheBombGoesWhenItIsSpent) {
    engine::World world;
    BombFx::Placed(world, {2.0f, 0.125f}, 1.5f);
    engine::SpriteRenderer* bomb = Shown(world, BombFx::BombName);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->sprite, BombFx::BombSprite());
    EXPECT_EQ(bomb->SortingLayerName(), "World");
    EXPECT_EQ(bomb->sortingOrder, -12);  // -12.5 halves to the even neighbour
    EXPECT_EQ(bomb->GetObject().Position(), (engine::Vec3{2.0f, 0.125f, 0.0f}));
    ASSERT_NE(world.Find(BombFx::RunnerName), nullptr);

    int flipsEarly = 0;
    int flipsLate = 0;
    bool wasLit = false;
    int frames = 0;
    // The cap of 200 frames, 4 s, ends the loop for a bomb that never goes; the check on the
    // elapsed time then fails instead of the test hanging.
    while (Shown(world, BombFx::BombName) && frames < 200) {
        world.Step(Frame);
        ++frames;
        // The renderer is looked up again after each step, because the step may have destroyed the
        // bomb and a pointer kept from before would dangle. The frame that removes it is already
        // counted when the loop breaks.
        const engine::SpriteRenderer* shown = Shown(world, BombFx::BombName);
        if (!shown) break;
        const bool isLit = shown->color == BombFx::LitColor;
        // Colour and scale have to switch in the same frame: lit means both LitColor and LitScale,
        // unlit means white at scale 1.
        EXPECT_FLOAT_EQ(shown->GetObject().LocalScale().x, isLit ? BombFx::LitScale : 1.0f);
        if (!isLit) {
            EXPECT_EQ(shown->color, engine::Color::White);
        }
        // A flip is any change of the lit state, sorted by the half of the fuse it falls in: up to
        // frame 37 (0.74 s) is early, later is late. wasLit starts out false, so a bomb already
        // lit in the first frame counts as one early flip.
        if (isLit != wasLit) ++(frames <= 37 ? flipsEarly : flipsLate);
        wasLit = isLit;
    }
    EXPECT_GT(flipsLate, flipsEarly + 2);
    // The 1.5 s fuse is 75 frames, and a slack of 2.5 frames accepts 73 to 77.
    EXPECT_NEAR(frames * Frame, 1.5, 2.5 * Frame);
    EXPECT_EQ(world.Find(BombFx::BombName), nullptr);

    // A spent fuse takes the bomb away in its first frame.
    BombFx::Placed(world, {}, 0.0f);
    world.Step(Frame);
    EXPECT_EQ(world.Find(BombFx::BombName), nullptr);
}

TEST(BombFx, TheBlastWidensToItsRadiusFadesInItsSecondHalfAndGoesAfterFourTenths) {
    engine::World world;
    const float radius = 1.8f;
    BombFx::Blast(world, {-1.0f, 1.0f}, radius);
    const engine::SpriteRenderer* blast = Shown(world, BombFx::BlastName);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->SortingLayerName(), "Effects");
    EXPECT_EQ(blast->sortingOrder, BombFx::BlastOrder);
    float lastScale = 0.0f;
    int frames = 0;
    while (Shown(world, BombFx::BlastName) && frames < 100) {
        // The pointer taken before the loop may be followed here because the loop condition has
        // just found the blast alive. After the last step it must not be touched, which is why
        // lastScale holds the final value.
        const float scale = blast->GetObject().LocalScale().x;
        EXPECT_GE(scale, lastScale);
        lastScale = scale;
        world.Step(Frame);
        ++frames;
    }
    // For a radius of 1.8 the full scale is 1.2. At 0.38 s the curve checked below gives only 1.2
    // * 0.998 = 1.1976, outside the tolerance, so the blast has to be seen once at its full size
    // before it goes.
    EXPECT_NEAR(lastScale, radius * 2.0f / 3.0f, 1e-4f);  // 3 units across at full size: the radius
    EXPECT_NEAR(frames * Frame, BombFx::BlastSeconds, 2.5 * Frame);

    struct Moment {
        float t;
        float scaleShare;
        float alpha;
    };
    // The share of the full scale is 0.2 + 0.8 * (1 - (1 - t / 0.4)^2), quick at first and slowing
    // down: at t = 0.1 the bracket is 1 - 0.5625 = 0.4375. Alpha holds at 1 until 0.2 s, then
    // falls evenly to 0 at 0.4 s, passing 0.5 at 0.3 s. The moment at 0.6 s shows that both stay
    // at their end values past the end.
    for (const Moment m :
         {Moment{0.0f, 0.2f, 1.0f}, Moment{0.1f, 0.2f + 0.8f * 0.4375f, 1.0f}, Moment{0.2f, 0.2f + 0.8f * 0.75f, 1.0f},
          Moment{0.3f, 0.2f + 0.8f * 0.9375f, 0.5f}, Moment{0.4f, 1.0f, 0.0f}, Moment{0.6f, 1.0f, 0.0f}}) {
        SCOPED_TRACE(m.t);
        // A radius of 3 has a full scale of 3 * 2 / 3 = 2, hence the factor of 2 before the share.
        EXPECT_NEAR(BombFx::BlastScale(m.t, 3.0f), 2.0f * m.scaleShare, 1e-5f);
        EXPECT_NEAR(BombFx::BlastAlpha(m.t), m.alpha, 1e-5f);
    }
}

TEST(BombFx, AHeadlessProcessShowsNoBombsNorBlasts) {
    engine::World world;
    // The flag is set before the first effect is asked for, so neither call may create even the
    // runner object that would drive the effects.
    world.app.isBatchMode = true;
    BombFx::Placed(world, {}, 1.0f);
    BombFx::Explode(world, {}, 2.0f);
    world.Step(Frame);
    EXPECT_EQ(BombFx::Runner(world), nullptr);
    EXPECT_EQ(world.Find(BombFx::RunnerName), nullptr);
    EXPECT_EQ(world.Find(BombFx::BombName), nullptr);
    EXPECT_EQ(world.Find(BombFx::BlastName), nullptr);
}

// A bomb lit a moment before it goes off and a blast half way, drawn offscreen and kept for a look.
TEST(BombFxLook, AFuseAndABlastAreDrawnInTheirColours) {
    engine::World world;
    world.Service<engine::input::Input>().SetScreenSize(Width, Height);
    engine::Renderer* renderer = engine::Renderer::Open(world, {.width = Width, .height = Height, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    auto* camera = world
                       .Build("Camera",
                              [](engine::Object& object) {
                                  object.SetTag("MainCamera");
                                  auto& lens = object.Add<engine::Camera>();
                                  // Half the view's height is 2.1 units, so 270 pixels cover 4.2
                                  // units, about 64 pixels to a unit. The pixel scans below step
                                  // by 1/64 for that reason.
                                  lens.orthographicSize = 2.1f;
                                  lens.backgroundColor = Background.ToColor();
                              },
                              {0.0f, 0.0f, -10.0f})
                       .Get<engine::Camera>();

    BombFx::Placed(world, {-2.0f, 0.0f}, 1.5f);
    BombFx::Placed(world, {-1.0f, -0.5f}, 1.5f);
    // The bombs burn 30 frames alone and 6 more beside the blast, 0.72 s of their 1.5 s, so both
    // are still there for the picture. The blast is 0.12 s old, before its fade starts at 0.2 s,
    // so its ring is drawn at full alpha.
    for (int frame = 0; frame < 30; ++frame) world.Step(Frame);
    BombFx::Blast(world, {1.6f, 0.0f}, 1.8f);
    for (int frame = 0; frame < 6; ++frame) world.Step(Frame);

    // Without the variable the picture goes under the working directory. The folder has to be
    // created before the screenshot is saved into it.
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png =
        std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "bomb_fuse_blast_x2.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "bomb fuse and blast: " << png.string() << "\n";

    const auto pixelAt = [&](engine::Vec2 point) {
        const engine::Vec2 draw = camera->WorldToDrawPoint(point);
        return renderer->ReadPixel(static_cast<int>(draw.x), static_cast<int>(draw.y));
    };
    int bodyPixels = 0;
    int ringPixels = 0;
    for (float dx = -0.5f; dx <= 0.5f; dx += 1.0f / 64.0f) {
        for (float dy = -0.5f; dy <= 0.5f; dy += 1.0f / 64.0f) {
            const engine::Color32 atBomb = pixelAt(engine::Vec2{-2.0f + dx, 0.1f + dy});
            // Body colours such as (68, 68, 90) have equal red and green with more blue. The
            // background (46, 58, 44) has unequal red and green, so it can't be counted.
            if (atBomb.r == atBomb.g && atBomb.r > 0 && atBomb.b > atBomb.r) ++bodyPixels;  // the grey-blue body
        }
    }
    // The line runs through the blast's centre at x = 1.6 and crosses the ring on both sides. At
    // 0.12 s the scale share is 0.2 + 0.8 * 0.51 = 0.608, which puts the edge about 1.09 units
    // from the centre.
    for (float x = 0.0f; x <= 3.2f; x += 1.0f / 64.0f) {
        const engine::Color32 c = pixelAt({x, 0.0f});
        // All three bands pass, the darkest being (200, 50, 30). The faint fill does not: at a
        // quarter alpha over the background its red comes to only about 98.
        if (c.r > 190 && c.g < 220 && c.b < 80) ++ringPixels;  // the ring's red, orange and yellow bands
    }
    EXPECT_GT(bodyPixels, 20);
    EXPECT_GT(ringPixels, 4);
    // This point is about 2.5 units from the blast's centre, beyond its radius of 1.8, and clear
    // of both bombs, so it must show the bare background.
    EXPECT_EQ(pixelAt({0.0f, 1.9f}), Background);
}

}  // namespace
