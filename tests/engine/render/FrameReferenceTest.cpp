// A fixed scene compared pixel for pixel with a saved reference frame: the world's sprites on whole
// art pixels (flips, flashes, tints, scales, a quarter turn, sorting groups, the target's edges)
// and a screen overlay of nine-slice panels and flipped quads at fractional places and scales.
// On a mismatch the frame drawn is written next to the other test output for a look.
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace {

using engine::Color32;

// The name becomes part of the PNG file names and the suffix of the test's name, where GoogleTest
// accepts only letters, digits and underscores.
struct FrameCase {
    std::string name;
    int width;
    int height;
};

void PrintTo(const FrameCase& frame, std::ostream* stream) {
    *stream << frame.name << " " << frame.width << "x" << frame.height;
}

std::filesystem::path ReferencePath(const std::string& name) {
    const char* sourceDir = std::getenv("QUORVANE_SOURCE_DIR");
    // Without the variable the tests have to be started from the source root for the reference to
    // be found.
    const std::filesystem::path root = sourceDir ? std::filesystem::path(sourceDir) : std::filesystem::current_path();
    return root / "tests" / "engine" / "render" / "data" / ("frame_" + name + ".png");
}

std::filesystem::path OutputPath(const std::string& name) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path folder =
        (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / "test-output";
    // Does nothing when the folder exists already, and throws when it cannot be made.
    std::filesystem::create_directories(folder);
    return folder / ("frame_" + name + ".png");
}

bool IsWithinRounding(Color32 drawn, Color32 expected) {
    auto near = [](std::uint8_t a, std::uint8_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= 2; };
    return near(drawn.r, expected.r) && near(drawn.g, expected.g) && near(drawn.b, expected.b) &&
           near(drawn.a, expected.a);
}

const std::map<char, Color32> Palette{{'o', {20, 12, 28, 255}},   {'r', {220, 40, 40, 255}},
                                      {'g', {40, 200, 60, 255}},  {'b', {50, 80, 220, 255}},
                                      {'y', {240, 210, 40, 255}}, {'h', {120, 90, 200, 128}}};

// Lopsided on purpose, so every flip and turn shows.
engine::SpritePtr Arrow() {
    // The pivot is the bottom-left corner, so a sprite placed on whole art pixels also has its
    // edges on whole art pixels.
    return engine::SpriteFromRows({"oooo....", "orrro...", "orgggo..", "orgbbbo.", "orgbyyh.", "orgbo...", "oro.....",
                                   "o......."},
                                  Palette, "arrow", 32.0f, {0.0f, 0.0f});
}

engine::SpritePtr Panel() {
    return engine::SpriteFromRows({"oooooo", "orrgbo", "oryybo", "orhhbo", "oggbbo", "oooooo"}, Palette, "panel",
                                  32.0f, {0.5f, 0.5f}, {2, 2, 2, 2});
}

// Builds the scene in its own World for each frame size. The World comes before the Renderer
// opened in it, and the fixture keeps only a plain pointer to that renderer, which it never
// deletes.
class FrameReference : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        engine::RendererOptions options;
        options.width = GetParam().width;
        options.height = GetParam().height;
        options.isOffscreen = true;
        renderer = engine::Renderer::Open(world, options);
        // A fatal failure in SetUp keeps the test body from running, so the body can use the
        // renderer without checking it.
        ASSERT_NE(renderer, nullptr);
        engine::Object& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
        auto& camera = cameraObject.Add<engine::Camera>();
        // Half the view's height in world units: 2 * 1.40625 * 32 = 90 art pixels. A frame 180
        // pixels high therefore shows each art pixel as 2x2, and one of 170 at about 1.89.
        camera.orthographicSize = 1.40625f;  // 90 art pixels high
        camera.backgroundColor = Color32{10, 20, 30, 255}.ToColor();
    }

    /// A sprite whose pivot sits on art pixel (x, y) from the view's centre, y up.
    engine::SpriteRenderer& Add(engine::SpritePtr sprite, int x, int y, engine::Object* parent = nullptr) {
        engine::Object& object = world.CreateObject("sprite", parent);
        object.SetPosition({static_cast<float>(x) / 32.0f, static_cast<float>(y) / 32.0f, 0.0f});
        auto& drawn = object.Add<engine::SpriteRenderer>();
        drawn.sprite = std::move(sprite);
        return drawn;
    }

    void BuildWorld() {
        const engine::SpritePtr arrow = Arrow();
        Add(arrow, -70, 20);
        // A flip mirrors about the pivot, so this arrow lies to the left of its position, from -68
        // to -60, and over part of the one at -70. Moving or reordering sprites in this row
        // changes those overlaps and with them the reference frame.
        Add(arrow, -60, 20).isFlippedX = true;
        Add(arrow, -50, 20).isFlippedY = true;
        auto& both = Add(arrow, -40, 20);
        both.isFlippedX = true;
        both.isFlippedY = true;
        Add(arrow, -30, 20).isFlashWhite = true;
        auto& flashFlipped = Add(arrow, -20, 20);
        flashFlipped.isFlashWhite = true;
        flashFlipped.isFlippedX = true;
        Add(arrow, -10, 20).color = engine::Color{1.0f, 0.5f, 0.25f, 0.6f};
        auto& big = Add(arrow, 0, 10);
        big.GetObject().SetLocalScale({2.0f, 2.0f, 1.0f});
        big.isFlippedX = true;
        auto& mirrored = Add(arrow, 30, 10);
        // A negative scale mirrors like a flip and stretches as well: 24 art pixels wide, to the
        // left of 30.
        mirrored.GetObject().SetLocalScale({-3.0f, 1.0f, 1.0f});
        auto& turned = Add(arrow, 40, 0);
        turned.GetObject().SetRotation(90.0f);
        // Overlapping siblings inside a sorting group, a loose sprite between them by order.
        engine::Object& group = world.CreateObject("group");
        group.SetPosition({-1.0f, -0.5f, 0.0f});
        // The children's orders 2 and -2 rank them only against each other. Towards the rest of
        // the scene both count as the group's order, 5.
        group.Add<engine::SortingGroup>().sortingOrder = 5;
        Add(arrow, -34, -18, &group).sortingOrder = 2;
        Add(arrow, -30, -14, &group).sortingOrder = -2;
        auto& between = Add(arrow, -32, -16);
        // Ranks above the group's 5, so this sprite is drawn over both children, although one
        // child has a higher order than the other.
        between.sortingOrder = 6;
        between.isFlippedY = true;
        // Over the target's edges.
        Add(arrow, -84, 40);
        // Flipped, it covers 68 to 76 across and so stays within the right edge; starting at -48
        // it crosses the bottom one at -45. The arrow before it crosses the left and top edges.
        Add(arrow, 76, -48).isFlippedX = true;
        auto& onTop = Add(arrow, 60, 30);
        onTop.SetSortingLayerName("Effects");
        // The layer outranks the order, so even -100 in Effects is painted after the sprites left
        // in the default layer.
        onTop.sortingOrder = -100;
    }

    void AddOverlay() {
        // The drawer runs later, during world.Step(), when this method has returned. The lambda
        // therefore owns its sprites through the captures instead of referring to locals.
        renderer->AddOverlayDrawer(0, [panel = Panel(), arrow = Arrow()](engine::DrawContext& context) {
            context.DrawSlicedSprite(*panel, {10.3f, 100.6f, 75.2f, 40.7f}, {.tint = {1.0f, 1.0f, 1.0f, 0.8f}},
                                     1.5625f);
            context.DrawSlicedSprite(*panel, {100.0f, 100.0f, 60.0f, 50.0f}, {}, 2.0f);
            // Two borders of 2 pixels need 4 rows and the panel has only 3.
            context.DrawSlicedSprite(*panel, {170.5f, 120.25f, 5.0f, 3.0f});  // borders shrink
            context.DrawSlicedSprite(*panel, {180.0f, 130.0f, 33.3f, 21.9f}, {.isFlashWhite = true}, 1.0f);
            context.DrawSlicedSprite(*panel, {220.4f, 105.0f, 40.0f, 40.0f}, {.tint = engine::Color::Cyan}, 3.0f);
            context.DrawSprite(*arrow, {10.0f, 150.0f, 24.0f, 24.0f}, {.isFlippedX = true});
            // Reaches down to row 190, past the bottom of both frame sizes, so the overlay is cut
            // by the target's edge too.
            context.DrawSprite(*arrow, {40.0f, 150.0f, 40.0f, 40.0f}, {.isFlippedY = true});
            // 12.5 for 8 is a factor of 1.5625, against whole factors of 3 and 5 in the two arrows
            // before it.
            context.DrawSprite(*arrow, {90.0f, 150.0f, 12.5f, 12.5f}, {.isFlippedX = true, .isFlippedY = true});
            context.DrawSprite(*arrow, {110.0f, 150.0f, 16.0f, 16.0f}, {.isFlippedX = true, .isFlashWhite = true});
            // Takes 4x5 source pixels from (2, 1) and draws them three times as large, mirrored
            // within that part only.
            context.DrawTexture(*arrow->texture, {2.0f, 1.0f, 4.0f, 5.0f}, {130.0f, 150.0f, 12.0f, 15.0f},
                                {.isFlippedX = true});
        });
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
};

TEST_P(FrameReference, MatchesTheSavedFrame) {
    BuildWorld();
    AddOverlay();
    world.Step(1.0 / 60.0);
    world.Step(1.0 / 60.0);  // a second frame draws from the caches the first one filled
    const std::filesystem::path output = OutputPath(GetParam().name);
    // Saved before the reference is loaded, so that a missing or unreadable reference still leaves
    // a picture to look at.
    ASSERT_TRUE(renderer->SaveScreenshot(output.string()));
    const auto reference = engine::Texture::FromFile(ReferencePath(GetParam().name).string());
    ASSERT_TRUE(reference.has_value()) << reference.error() << "; the frame drawn is " << output;
    const std::vector<Color32> drawn = renderer->ReadPixels();
    const engine::Texture& expected = **reference;
    // The sizes must match before the loop, because it indexes the drawn pixels by the reference's
    // width and would otherwise read wrong rows or run past the end.
    ASSERT_EQ(expected.Width(), GetParam().width);
    ASSERT_EQ(expected.Height(), GetParam().height);
    // SDL's blitters round the blending of translucent pixels differently (by up to 2 a channel)
    // when they stretch and when they copy; every other difference is a fault.
    int differing = 0;
    // Keeps the place of the first difference for the one message at the end, instead of a message
    // for each pixel.
    std::string first;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            if (IsWithinRounding(drawn[static_cast<std::size_t>(y * expected.Width() + x)], expected.Pixel(x, y))) continue;
            if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << first << "; the frame drawn is " << output;
}

// 180 rows give the 90 art pixels a whole factor of two; 170 rows give a fraction, so sprites are
// stretched unevenly.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameReference,
                         ::testing::Values(FrameCase{"whole_factor", 320, 180}, FrameCase{"fractional", 300, 170}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
