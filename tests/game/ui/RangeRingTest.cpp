/*
 * Checks the dashed range ring at three levels: the generated sprite, the alpha curve of a flash,
 * and the ring object living in a world. The sprite tests read pixels directly and need no world,
 * since RingSprite and FlashAlphaAt are static. The world tests call Boot first, which makes the
 * one ring object, and then use the static Flash and SetPreview, which find that object through
 * the world. A headless run shows the same calls with no ring to find, and the last test draws two
 * flashes offscreen and reads the picture back.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/model/ItemSO.hpp"
#include "game/ui/RangeRing.hpp"
#include "game/ui/UIManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using game::RangeRing;

// These are the only two colours in the texture; a flash tints them through its sprite renderer.
constexpr engine::Color32 InnerEdge{40, 28, 22, 200};
constexpr engine::Color32 White{255, 255, 255, 255};
constexpr double Frame = 0.05;

/// Dashes counted as the groups of drawn pixels that touch side by side.
int CountDashes(const engine::Texture& texture) {
    // The width serves for both directions, so the texture has to be square, as the sprite test
    // checks before it calls this.
    const int side = texture.Width();
    std::vector<bool> seen(static_cast<std::size_t>(side * side), false);
    const auto index = [side](int x, int y) { return static_cast<std::size_t>(y * side + x); };
    int dashes = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (seen[index(x, y)] || texture.Pixel(x, y).a == 0) continue;
            ++dashes;
            // A flood fill with its own stack clears the whole group before the scan moves on, so
            // each group adds one to the count. Pixels are marked when pushed, not when popped, so
            // none enters the stack twice.
            std::vector<std::pair<int, int>> open{{x, y}};
            seen[index(x, y)] = true;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                // Only the four direct neighbours connect; two groups that touch at a corner count
                // as separate dashes.
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
                    if (seen[index(nx, ny)] || texture.Pixel(nx, ny).a == 0) continue;
                    seen[index(nx, ny)] = true;
                    open.emplace_back(nx, ny);
                }
            }
        }
    }
    return dashes;
}

TEST(RangeRingSprite, SizeDashesAndEdgesFollowTheRadius) {
    struct Case {
        float radius;
        int r;
        int side;
        int dashes;
    };
    // The radius is turned into pixels at 32 per unit and kept at 4 or more: 0.1 gives 3.2 and so
    // 4, 2.0 gives 64. The side is 2r + 4, as in 2 x 64 + 4 = 132. The dash counts match the
    // circumference divided by 12 and rounded, with a minimum of 8: for 64 pixels that is 402 / 12
    // = 33.5, so 34.
    for (const Case& c : {Case{0.1f, 4, 12, 8}, Case{0.0f, 4, 12, 8}, Case{2.0f, 64, 132, 34},
                          Case{1.0f, 32, 68, 17}, Case{3.5f, 112, 228, 59}}) {
        SCOPED_TRACE(c.radius);
        const engine::SpritePtr sprite = RangeRing::RingSprite(c.radius);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->texture, nullptr);
        const engine::Texture& texture = *sprite->texture;
        EXPECT_EQ(texture.Width(), c.side);
        EXPECT_EQ(texture.Height(), c.side);
        EXPECT_EQ(sprite->name, "RangeRing");
        // At 32 pixels per unit a ring of radius 2 is drawn 64 pixels from its centre, so the
        // sprite needs no scaling to match the range.
        EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 32.0f);
        EXPECT_FLOAT_EQ(sprite->pivot.x, 0.5f);
        EXPECT_FLOAT_EQ(sprite->pivot.y, 0.5f);
        EXPECT_EQ(CountDashes(texture), c.dashes);

        // Only the two ring colours appear, the corners and the centre stay clear, and the dark
        // line lies inside the white one.
        int innerCount = 0;
        int whiteCount = 0;
        for (const engine::Color32 pixel : texture.Pixels()) {
            if (pixel.a == 0) continue;
            EXPECT_TRUE(pixel == InnerEdge || pixel == White);
            (pixel == InnerEdge ? innerCount : whiteCount) += 1;
        }
        EXPECT_GT(innerCount, 0);
        EXPECT_GT(whiteCount, innerCount);
        EXPECT_EQ(texture.Pixel(0, 0).a, 0);
        EXPECT_EQ(texture.Pixel(c.side / 2, c.side / 2).a, 0);
        // The side is even, so the centre falls on the left edge of this pixel column. For r = 64
        // the middle is 66, and column 66 + 64 - 2 = 128 has its centre at 128.5, which is 62.5 or
        // r - 1.5 from the ring's centre.
        const int mid = c.side / 2;
        // Just below the centre line on the right, where a dash ends its period: the pixel
        // r - 1.5 out is the dark inner line, the one r - 0.5 out is white.
        const int column = mid + c.r - 2;
        const engine::Color32 inner = texture.Pixel(column, mid);
        const engine::Color32 outer = texture.Pixel(mid + c.r - 1, mid);
        // Whether a dash or a gap falls here depends on the radius, and a gap has no colours to
        // compare.
        if (inner.a > 0) {
            EXPECT_EQ(inner, InnerEdge);
            EXPECT_EQ(outer, White);
        }
    }
}

TEST(RangeRingSprite, OnePixelRadiusSharesOneSprite) {
    // The cache goes by pixel radius, not by the float: 1.5 x 32 = 48, and 48.4 rounds back to 48,
    // while 49 is a ring of its own. At the small end 0.64 and 3.2 pixels both rise to the minimum
    // of 4.
    const engine::SpritePtr first = RangeRing::RingSprite(1.5f);
    EXPECT_EQ(RangeRing::RingSprite(1.5f), first);
    EXPECT_EQ(RangeRing::RingSprite(1.5f + 0.4f / 32.0f), first);  // rounds to the same 48 pixels
    EXPECT_NE(RangeRing::RingSprite(1.5f + 1.0f / 32.0f), first);
    EXPECT_EQ(RangeRing::RingSprite(0.02f), RangeRing::RingSprite(0.1f));  // both the smallest ring
}

TEST(RangeRingFlash, AlphaFadesInHoldsAndFadesOut) {
    struct Case {
        float age;
        float alpha;
    };
    // Alpha climbs to 0.75 in 0.15 s and falls to zero over the last 0.5 s. At 0.075 s it is half
    // way up, 0.375; at 2.25 s of 2.5 s it has 0.25 / 0.5 left, again 0.375. Past the end it stays
    // at zero.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.075f, 0.375f}, Case{0.15f, 0.75f}, Case{1.0f, 0.75f},
                          Case{2.0f, 0.75f}, Case{2.25f, 0.375f}, Case{2.5f, 0.0f}, Case{3.0f, 0.0f}}) {
        SCOPED_TRACE(c.age);
        EXPECT_NEAR(RangeRing::FlashAlphaAt(c.age, 2.5f), c.alpha, 1e-5f);
    }
    // A flash shorter than its fade-in never reaches full opacity.
    EXPECT_NEAR(RangeRing::FlashAlphaAt(0.1f, 0.2f), 0.15f, 1e-5f);
}

class RangeRingWorld : public ::testing::Test {
protected:
    void SetUp() override {
        RangeRing::Boot(world);
        world.Step(Frame);
        ring = RangeRing::Instance(world);
        ASSERT_NE(ring, nullptr);
    }

    void StepFor(double seconds) {
        // Adding 0.05 repeatedly can end a hair below the target; the small margin keeps that from
        // running one frame too many.
        for (double elapsed = 0.0; elapsed < seconds - 1e-9; elapsed += Frame) world.Step(Frame);
    }

    engine::World world;
    RangeRing* ring = nullptr;
};

TEST_F(RangeRingWorld, BootMakesOneRingObjectWithAHiddenPreview) {
    // A second Boot in the same world must keep the existing ring, or flashes and the preview
    // would be split between two objects.
    RangeRing::Boot(world);
    EXPECT_EQ(RangeRing::Instance(world), ring);
    EXPECT_EQ(&ring->GetObject(), world.Find("RangeRing"));
    ASSERT_NE(ring->Preview(), nullptr);
    EXPECT_EQ(ring->Preview()->GetObject().Name(), "Preview");
    EXPECT_FALSE(ring->Preview()->IsEnabled());
    EXPECT_EQ(ring->Preview()->sortingOrder, 50);
}

TEST_F(RangeRingWorld, PreviewItemIsDroppedWithoutAnOpenBagPage) {
    // The ring hands back the very pointer it was given, so the item has to outlive the frames
    // below.
    game::ItemSO potion;
    engine::Object& hubObject = world.CreateObject("UI");
    auto& hub = hubObject.Add<game::UIManager>();
    engine::Object& bagPage = world.CreateObject("BagPage", &hubObject);
    // The ring learns through the hub whether the bag is open, so the page must be linked here
    // before an item is set.
    hub.inventoryUI = bagPage;
    world.Step(Frame);

    RangeRing::SetPreview(world, &potion);
    world.Step(Frame);
    EXPECT_EQ(ring->PreviewItem(), &potion);
    // The item is remembered while the page is open, yet this default-made one shows no ring.
    EXPECT_FALSE(ring->Preview()->IsEnabled());

    bagPage.SetActive(false);
    world.Step(Frame);
    EXPECT_EQ(ring->PreviewItem(), nullptr);

    // The page is opened again and the item set once more, so that the second drop comes from the
    // missing hub alone.
    bagPage.SetActive(true);
    RangeRing::SetPreview(world, &potion);
    world.Destroy(hubObject);
    world.Step(Frame);
    world.Step(Frame);
    EXPECT_EQ(ring->PreviewItem(), nullptr);
}

TEST_F(RangeRingWorld, FlashFollowsItsTargetAndEndsAfterItsDuration) {
    engine::Object& turret = world.CreateObject("Turret");
    turret.SetPosition({1.01f, 2.0f, 0.0f});
    RangeRing::Flash(world, &turret, 2.0f, engine::Color{0.2f, 0.8f, 0.4f, 1.0f}, 2.5f);
    ASSERT_EQ(ring->Flashes().size(), 1u);
    // This raw pointer is last read at 2.25 s, before the flash ends and its object goes away.
    engine::SpriteRenderer* flash = ring->Flashes().front().sr.Get();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetObject().Name(), "Flash");
    EXPECT_EQ(flash->GetObject().Parent(), &ring->GetObject());
    EXPECT_EQ(flash->sprite, RangeRing::RingSprite(2.0f));
    EXPECT_EQ(flash->sortingOrder, 50);

    StepFor(0.15);
    EXPECT_NEAR(flash->color.a, 0.75f, 1e-4f);
    // The fade touches alpha only; the caller's tint stays as given.
    EXPECT_FLOAT_EQ(flash->color.g, 0.8f);
    turret.SetPosition({3.0f, -1.0f, 0.0f});
    // The turret moved in the middle of the flash, so the new position shows that the ring follows
    // it each frame instead of keeping the place where it began. The move does not restart the age
    // either.
    StepFor(1.85);  // 2.0 s: still full
    EXPECT_NEAR(flash->color.a, 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(flash->GetObject().Position().x, 3.0f);
    EXPECT_FLOAT_EQ(flash->GetObject().Position().y, -1.0f);
    StepFor(0.25);
    EXPECT_NEAR(flash->color.a, 0.375f, 1e-3f);
    StepFor(0.2);  // 2.45 s
    EXPECT_FALSE(ring->Flashes().empty());
    // The total is now 2.55 s, one frame beyond the duration, and both the entry and its object
    // must be gone.
    StepFor(0.1);  // past 2.5 s
    EXPECT_TRUE(ring->Flashes().empty());
    EXPECT_EQ(world.Find("Flash"), nullptr);
}

TEST_F(RangeRingWorld, FlashesSharingARadiusShareTheSpriteAndEndWithTheirTarget) {
    engine::Object& first = world.CreateObject("First");
    engine::Object& second = world.CreateObject("Second");
    RangeRing::Flash(world, &first, 1.25f, engine::Color::White, 2.5f);
    RangeRing::Flash(world, &second, 1.25f, engine::Color::White, 2.5f);
    ASSERT_EQ(ring->Flashes().size(), 2u);
    EXPECT_EQ(ring->Flashes()[0].sr->sprite, ring->Flashes()[1].sr->sprite);

    // A flash ends early when its target dies. The entry of the second target moves to the front
    // and keeps running.
    world.Destroy(first);
    world.Step(Frame);
    ASSERT_EQ(ring->Flashes().size(), 1u);
    EXPECT_EQ(ring->Flashes().front().follow.Get(), &second);
}

TEST_F(RangeRingWorld, FlashIgnoresAMissingTargetAndNoRadius) {
    engine::Object& target = world.CreateObject("Target");
    RangeRing::Flash(world, nullptr, 2.0f, engine::Color::White, 2.5f);
    RangeRing::Flash(world, &target, 0.0f, engine::Color::White, 2.5f);
    RangeRing::Flash(world, &target, -1.0f, engine::Color::White, 2.5f);
    // NaN compares false with every number, so a plain check for radius <= 0 would let it through;
    // it has to be turned away as well.
    RangeRing::Flash(world, &target, std::nanf(""), engine::Color::White, 2.5f);
    EXPECT_TRUE(ring->Flashes().empty());
}

TEST(RangeRingHeadless, NothingIsMadeAndCallsDoNothing) {
    engine::World world;
    // Batch mode must be set before Boot, which then makes nothing. The calls further down only
    // have to return without a ring to work on.
    world.app.isBatchMode = true;
    RangeRing::Boot(world);
    EXPECT_EQ(RangeRing::Instance(world), nullptr);
    EXPECT_EQ(world.Find("RangeRing"), nullptr);
    engine::Object& target = world.CreateObject("Target");
    RangeRing::Flash(world, &target, 2.0f, engine::Color::White, 2.5f);
    RangeRing::SetPreview(world, nullptr);
    world.Step(Frame);
}

TEST(RangeRingRender, FlashesDrawnOnTheGround) {
    constexpr int Width = 320;
    constexpr int Height = 180;
    constexpr int Scale = 3;
    engine::World world;
    world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
    engine::Renderer* renderer =
        engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    engine::Object& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cameraObject.Add<engine::Camera>();
    // Half the view height in units at 32 pixels each: 180 / 64 = 2.8125. With the window three
    // times larger, one unit covers 96 screen pixels.
    camera.orthographicSize = static_cast<float>(Height) / 64.0f;
    camera.backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
    RangeRing::Boot(world);
    world.Step(Frame);
    engine::Object& healer = world.CreateObject("Healer");
    healer.SetPosition({-2.4f, 0.0f, 0.0f});
    engine::Object& turret = world.CreateObject("Turret");
    turret.SetPosition({2.2f, 0.2f, 0.0f});
    RangeRing::Flash(world, &healer, 1.5f, engine::Color32{90, 230, 120, 255}.ToColor(), 2.5f);
    RangeRing::Flash(world, &turret, 2.0f, engine::Color32{255, 110, 70, 255}.ToColor(), 2.5f);
    // Ten frames are 0.5 s, inside the hold of the flash, so both rings are drawn at their full
    // 0.75 alpha.
    for (int frame = 0; frame < 10; ++frame) world.Step(Frame);

    // Without the environment variable the picture goes below the working directory.
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "range_ring.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "range ring: " << png.string() << "\n";

    // Both tints reach the ground; the middle of each ring stays grass.
    int red = 0;
    int green = 0;
    for (int y = 0; y < Height * Scale; y += 1) {
        for (int x = 0; x < Width * Scale; x += 1) {
            const engine::Color32 pixel = renderer->ReadPixel(x, y);
            // Plain blending at 0.75 over the ground turns the turret's tint into about 207 red
            // and 106 green, and the healer's into about 83 red and 196 green. The ground itself,
            // 62 and 92, passes neither test.
            red += pixel.r > 150 && pixel.g < 140 ? 1 : 0;
            green += pixel.g > 150 && pixel.r < 140 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    // The pixel is (690, 252). At 96 pixels a unit that is about 2.19 right of and 0.19 above the
    // screen centre, next to the turret at (2.2, 0.2). An exact match with the background shows
    // that the ring is hollow.
    const engine::Color32 middle = renderer->ReadPixel((Width / 2 + 70) * Scale, (Height / 2 - 6) * Scale);
    EXPECT_EQ(middle, (engine::Color32{62, 92, 52, 255}));
}

}  // namespace
