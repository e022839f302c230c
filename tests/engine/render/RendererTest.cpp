/*
 * Tests the whole path from components in a World to pixels: each test adds sprites, meshes,
 * trails or overlay drawers, steps the World once or more through Render() and reads single pixels
 * back. Positions go through AtPixel, so the numbers in a test are target pixels with the origin
 * at the top left. Overlay drawers are registered before a frame and called during it, after the
 * world is drawn. The last two tests open a Renderer themselves, to cover batch mode, the
 * requested size and options that cannot work.
 */
#include "RenderScene.hpp"

#include "engine/log/Log.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteShapes.hpp"
#include "engine/render/TrailRenderer.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using engine::Color32;
using namespace rendertest;

namespace {

constexpr Color32 Red{255, 0, 0, 255};
constexpr Color32 Green{0, 255, 0, 255};
constexpr Color32 Blue{0, 0, 255, 255};
constexpr Color32 White{255, 255, 255, 255};
constexpr Color32 Yellow{255, 255, 0, 255};
constexpr Color32 Clear{0, 0, 0, 0};

// A dot is left out on purpose and so draws nothing, unless a test maps it itself.
const std::map<char, Color32> Palette{{'r', Red}, {'g', Green}, {'b', Blue}, {'w', White}, {'y', Yellow}};

// Makes the output folder when it is not there yet, in the build directory if the environment
// names one and in the system's temporary directory otherwise.
std::string BuildPath(const std::string& file) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path folder = (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / "test-output";
    std::filesystem::create_directories(folder);
    return (folder / file).string();
}

}  // namespace

using RendererTest = RenderScene;

// The rows have different lengths and the longest sets the width, so the sprite is 3x3. With a
// top-left pivot at (100, 50), character c of row r lands on pixel (100 + c, 50 + r).
TEST_F(RendererTest, SpriteFromRowsDrawsOnePixelPerCharacterFirstRowOnTop) {
    auto sprite = engine::SpriteFromRows({"rg.", "b w", "y"}, Palette, "rows", 32.0f, TopLeft);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect.width, 3.0f);
    EXPECT_EQ(sprite->rect.height, 3.0f);
    AddSprite("rows", sprite, 100, 50);
    Render();
    EXPECT_EQ(At(100, 50), Red);
    EXPECT_EQ(At(101, 50), Green);
    EXPECT_EQ(At(102, 50), Background);
    EXPECT_EQ(At(100, 51), Blue);
    EXPECT_EQ(At(101, 51), Background);
    EXPECT_EQ(At(102, 51), White);
    EXPECT_EQ(At(100, 52), Yellow);
    EXPECT_EQ(At(101, 52), Background);  // short rows are padded transparent
    EXPECT_EQ(At(99, 50), Background);
    EXPECT_EQ(At(100, 53), Background);
}

TEST_F(RendererTest, MappedDotIsDrawnAndPivotPlacesTheSprite) {
    std::map<char, Color32> palette = Palette;
    // An entry for the dot wins over its usual meaning of a clear pixel. The change is made on a
    // copy because the other tests share the palette.
    palette['.'] = Yellow;
    // Centre pivot: a 2×2 sprite at pixel (200, 100) covers 199..200 both ways.
    auto sprite = engine::SpriteFromRows({"r.", ".g"}, palette, "dots");
    AddSprite("dots", sprite, 200, 100);
    Render();
    EXPECT_EQ(At(199, 99), Red);
    EXPECT_EQ(At(200, 99), Yellow);
    EXPECT_EQ(At(199, 100), Yellow);
    EXPECT_EQ(At(200, 100), Green);
    EXPECT_EQ(At(201, 100), Background);
}

TEST_F(RendererTest, SortingLayersBeatOrdersAndOrdersBeatCreation) {
    // Created front to back, each 8 wide and 2 pixels right of the last: every later strip shows
    // which one of the overlapping sprites is on top.
    struct Case {
        const char* layer;
        std::int32_t order;
        Color32 color;
    };
    const Case cases[] = {{"Effects", -100, Yellow}, {"Player", -50, Blue}, {"World", 0, Green}, {"Default", 32000, Red}};
    for (int i = 0; i < 4; ++i) {
        // The strips start at 56, 54, 52 and 50, so each later one sticks out by 2 pixels on the
        // left. Pixel 51 has only the last sprite, 53 two of them, 55 three and 57 all four.
        auto& sprite = AddSprite(cases[i].layer, Solid(8, 8, cases[i].color), 56.0f - 2.0f * static_cast<float>(i), 20);
        sprite.SetSortingLayerName(cases[i].layer);
        sprite.sortingOrder = cases[i].order;
    }
    // The arena floor sits far below Default 0; a later Default 0 sprite covers it.
    auto& floor = AddSprite("floor", Solid(4, 4, White), 100, 20);
    // Covers 100..103 and the glow 102..105, so pixel 103 is where the two orders compete. The
    // pair at 120 and 122 overlaps on 122 and 123 in the same way.
    floor.sortingOrder = -32001;
    auto& glow = AddSprite("glow", Solid(4, 4, Blue), 102, 20);
    glow.sortingOrder = -32000;
    auto& first = AddSprite("first", Solid(4, 4, Red), 120, 20);
    auto& second = AddSprite("second", Solid(4, 4, Green), 122, 20);
    first.sortingOrder = second.sortingOrder = 7;
    Render();
    EXPECT_EQ(At(51, 24), Red);      // only Default
    EXPECT_EQ(At(53, 24), Green);    // World over Default
    EXPECT_EQ(At(55, 24), Blue);     // Player over World
    EXPECT_EQ(At(57, 24), Yellow);   // Effects over all, though created first
    EXPECT_EQ(At(101, 21), White);
    EXPECT_EQ(At(103, 21), Blue);    // -32000 over -32001
    EXPECT_EQ(At(123, 21), Green);   // equal layer and order: created later on top
}

TEST_F(RendererTest, SortingGroupSortsAsOneAndItsChildrenOnlyWithinIt) {
    engine::Object& group = world.CreateObject("ward");
    auto& sortingGroup = group.Add<engine::SortingGroup>();
    // Only the layer is set, so the group as a whole competes as World 0.
    sortingGroup.SetSortingLayerName("World");
    // The aura covers 300..307 and the bones 304..311. The aura is created first, so creation
    // order alone would put the bones on top where they overlap.
    auto& above = AddSprite("aura", Solid(8, 8, Yellow), 300, 100, &group);
    above.SetSortingLayerName("Effects");
    above.sortingOrder = 5;
    auto& below = AddSprite("bones", Solid(8, 8, Blue), 304, 100, &group);
    below.SetSortingLayerName("Player");
    below.sortingOrder = -5;
    // Outside the group: World 1 covers the whole group, World -1 lies under it.
    auto& cover = AddSprite("tree", Solid(4, 16, Green), 302, 96);
    cover.SetSortingLayerName("World");
    cover.sortingOrder = 1;
    auto& under = AddSprite("ground", Solid(16, 2, Red), 298, 106);
    under.SetSortingLayerName("World");
    under.sortingOrder = -1;
    Render();
    EXPECT_EQ(At(306, 101), Yellow);  // Effects 5 over Player -5 inside the group
    EXPECT_EQ(At(309, 101), Blue);
    // The tree covers 302..305. Its World 1 is compared with the group's World 0, never with the
    // aura's Effects 5.
    EXPECT_EQ(At(303, 101), Green);   // the group is World 0: World 1 covers even its Effects child
    EXPECT_EQ(At(301, 106), Yellow);  // World -1 stays under the group
    EXPECT_EQ(At(299, 106), Red);

    // Also shows that the order is worked out afresh for a frame: nothing but the enabled state
    // changes between the two renders.
    sortingGroup.SetEnabled(false);  // without the group the Effects child beats the tree
    Render();
    EXPECT_EQ(At(303, 101), Yellow);
}

// The pivot stays at (400, 200) and the picture turns about it: flipped across, the 2x2 sprite
// moves from columns 400..401 to 398..399. The four colours differ, so three corners are enough to
// tell the four orientations apart.
TEST_F(RendererTest, FlipsMirrorThePictureAndThePivot) {
    struct Case {
        bool isFlippedX;
        bool isFlippedY;
        Color32 topLeft;
        Color32 topRight;
        Color32 bottomLeft;
        int left;  // where the 2×2 sprite with a top-left pivot at x = 400 lands
        int top;
    };
    const Case cases[] = {
        {false, false, Red, Green, Blue, 400, 200},
        {true, false, Green, Red, White, 398, 200},
        {false, true, Blue, White, Red, 400, 198},
        {true, true, White, Blue, Green, 398, 198},
    };
    auto sprite = engine::SpriteFromRows({"rg", "bw"}, Palette, "flip", 32.0f, TopLeft);
    auto& spriteRenderer = AddSprite("flip", sprite, 400, 200);
    for (const Case& c : cases) {
        spriteRenderer.isFlippedX = c.isFlippedX;
        spriteRenderer.isFlippedY = c.isFlippedY;
        Render();
        // Names the case in each failure message, since the same three checks run for all four.
        SCOPED_TRACE(testing::Message() << "flipX " << c.isFlippedX << " flipY " << c.isFlippedY);
        EXPECT_EQ(At(c.left, c.top), c.topLeft);
        EXPECT_EQ(At(c.left + 1, c.top), c.topRight);
        EXPECT_EQ(At(c.left, c.top + 1), c.bottomLeft);
    }
}

TEST_F(RendererTest, FlashWhiteKeepsAlphaAndTintMultiplies) {
    auto sprite = engine::SpriteFromRows({"rb."}, Palette, "flash", 32.0f, TopLeft);
    auto& flashing = AddSprite("flash", sprite, 10, 300);
    flashing.isFlashWhite = true;
    auto& tinted = AddSprite("tint", Solid(2, 1, White), 20, 300);
    tinted.color = {1.0f, 0.5f, 0.0f, 1.0f};
    auto& faded = AddSprite("faded", Solid(2, 1, White), 30, 300);
    faded.color = {1.0f, 1.0f, 1.0f, 0.0f};
    auto& halfFlash = AddSprite("halfFlash", Solid(1, 1, Blue), 40, 300);
    halfFlash.isFlashWhite = true;
    // White at half alpha over the background gives a red of about 132 and a blue of about 142. If
    // the flash did not replace the sprite's blue, red would come out near 5. One step either way
    // is allowed for rounding.
    halfFlash.color = {1.0f, 1.0f, 1.0f, 0.5f};
    Render();
    EXPECT_EQ(At(10, 300), White);
    EXPECT_EQ(At(11, 300), White);
    EXPECT_EQ(At(12, 300), Background);  // transparent stays transparent when flashing
    // 0.5 * 255 is 127.5 and comes out as 128.
    EXPECT_EQ(At(20, 300), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(At(30, 300), Background);
    const Color32 blended = At(40, 300);
    EXPECT_NEAR(blended.r, (255 + Background.r) / 2, 1);
    EXPECT_NEAR(blended.b, (255 + Background.b) / 2, 1);
}

TEST_F(RendererTest, NineSliceKeepsCornersAndStretchesEdges) {
    // 6×6 with a 2-pixel border: corners r, g, b, y; edges w; centre green.
    auto texture = engine::SpriteFromRows({"rrwwgg", "rrwwgg", "wwggww", "wwggww", "bbwwyy", "bbwwyy"}, Palette)->texture;
    const engine::Border border{2, 2, 2, 2};
    // The lambda refers to locals of the test, which is sound only while the test body runs: no
    // frame may be drawn after it returns.
    renderer->AddOverlayDrawer(0, [&](engine::DrawContext& context) {
        context.DrawNineSlice(*texture, {}, border, {500, 40, 20, 12});
        // At scale 2 each 2-pixel corner becomes 4 pixels wide: columns 500..503 and 516..519,
        // rows 80..83 and 88..91.
        context.DrawNineSlice(*texture, {}, border, {500, 80, 20, 12}, {}, 2.0f);
        // Two borders of 2 need 4 pixels and there are 2, so each corner shrinks to a single
        // pixel: red at (540, 40), yellow at (541, 41).
        context.DrawNineSlice(*texture, {}, border, {540, 40, 2, 2});  // too small: borders shrink
    });
    Render();
    EXPECT_EQ(At(500, 40), Red);
    EXPECT_EQ(At(501, 41), Red);
    EXPECT_EQ(At(502, 40), White);
    // At scale 1 the top edge runs from column 502 to 517 between the two corners, so this and the
    // next check sit on either side of the seam.
    EXPECT_EQ(At(517, 40), White);
    EXPECT_EQ(At(518, 40), Green);
    EXPECT_EQ(At(519, 41), Green);
    EXPECT_EQ(At(500, 50), Blue);
    EXPECT_EQ(At(519, 51), Yellow);
    EXPECT_EQ(At(500, 42), White);
    EXPECT_EQ(At(510, 45), Green);   // stretched centre
    EXPECT_EQ(At(520, 40), Background);
    // Border scale 2: corners 4 pixels wide.
    EXPECT_EQ(At(503, 83), Red);
    EXPECT_EQ(At(504, 80), White);
    EXPECT_EQ(At(516, 88), Yellow);
    EXPECT_EQ(At(540, 40), Red);
    EXPECT_EQ(At(541, 41), Yellow);
}

TEST_F(RendererTest, EveryScaleDrawsWholeBlocksOfSourcePixels) {
    // Small pictures draw from blown-up copies at every whole scale; one whose copy would be too
    // large stretches (below): both must agree.
    auto sprite = engine::SpriteFromRows({"rg", "bw"}, Palette);
    const int scales[] = {1, 2, 3, 4, 5, 7};
    renderer->AddOverlayDrawer(0, [&](engine::DrawContext& context) {
        float x = 10.0f;
        for (int scale : scales) {
            const auto size = static_cast<float>(2 * scale);
            // Flips at the odd scales only, so both orientations are covered while each scale is
            // drawn just once in this row.
            context.DrawSprite(*sprite, {x, 10.0f, size, size}, {.isFlippedX = scale % 2 == 1});
            context.DrawSprite(*sprite, {x, 40.0f, size, size}, {.isFlashWhite = true});
            x += size + 4.0f;
        }
    });
    Render();
    // Has to repeat the steps of the drawer, twice the scale plus a gap of 4: the pictures start
    // at 10, 16, 24, 34, 46 and 60.
    int left = 10;
    for (int scale : scales) {
        SCOPED_TRACE(scale);
        const bool isFlipped = scale % 2 == 1;
        for (int y = 0; y < 2 * scale; ++y) {
            for (int x = 0; x < 2 * scale; ++x) {
                // Whole division finds the source column of a block. At scale 3, flipped, x = 4
                // gives 1 - 4 / 3 = 0, the left column of the source shown on the right.
                const int column = isFlipped ? 1 - x / scale : x / scale;
                ASSERT_EQ(At(left + x, 10 + y), sprite->texture->Pixel(column, y / scale)) << x << "," << y;
                ASSERT_EQ(At(left + x, 40 + y), White) << x << "," << y;
            }
        }
        // The pixel just past the picture must be untouched, so a block that came out too wide
        // shows up here.
        EXPECT_EQ(At(left + 2 * scale, 10), Background);
        left += 2 * scale + 4;
    }
}

TEST_F(RendererTest, APictureTooLargeToBlowUpIsStretchedToTheSameBlocks) {
    // 1100 x 1100 at twice its size would make a copy of 4.8 million pixels: it is stretched.
    std::vector<std::string> rows(1100, std::string(1100, 'r'));
    rows[0][0] = 'g';
    rows[0][1] = 'b';
    // The views point into the strings of rows, which must therefore stay alive and unchanged
    // until the sprite is made.
    const std::vector<std::string_view> views(rows.begin(), rows.end());
    auto sprite = engine::SpriteFromRows(views, Palette, "large", 32.0f, TopLeft);
    renderer->AddOverlayDrawer(0, [&](engine::DrawContext& context) {
        // Far larger than the 640x360 target, so most of it is cut off.
        context.DrawSprite(*sprite, {10.0f, 10.0f, 2200.0f, 2200.0f}, {});
    });
    Render();
    // Source pixel (0, 0) must fill 10..11 in both directions and its neighbour columns 12..13.
    // Checking opposite corners of the blocks catches a shift by a single pixel.
    for (const auto& [x, y, color] : {std::tuple{10, 10, Green}, std::tuple{11, 11, Green}, std::tuple{12, 10, Blue},
                                       std::tuple{13, 11, Blue}, std::tuple{14, 10, Red}, std::tuple{300, 200, Red}}) {
        EXPECT_EQ(At(x, y), color) << x << "," << y;
    }
    EXPECT_EQ(At(5, 5), Background);
}

TEST_F(RendererTest, ClipsIntersectAndPopRestores) {
    renderer->AddOverlayDrawer(0, [](engine::DrawContext& context) {
        context.PushClip({100, 200, 10, 10});
        context.FillRect({90, 190, 50, 50}, engine::Color::Green);
        // The second clip reaches from 105 to 124 but is cut by the first, which ends at 109. Red
        // must therefore stay within 105..109, and pixel 110 shows the background.
        context.PushClip({105, 205, 20, 20});
        context.FillRect({90, 190, 50, 50}, engine::Color::Red);
        context.PopClip();
        context.PopClip();
        // An empty clip hides everything; it does not mean drawing without a clip. The blue pixel
        // after the last pop shows that nothing of it remains.
        context.PushClip({0, 0, 0, 0});
        context.FillRect({0, 0, 640, 360}, engine::Color::White);
        context.PopClip();
        context.FillRect({200, 200, 1, 1}, engine::Color::Blue);
    });
    Render();
    EXPECT_EQ(At(106, 206), Red);
    EXPECT_EQ(At(104, 206), Green);
    EXPECT_EQ(At(109, 209), Red);
    EXPECT_EQ(At(110, 206), Background);
    EXPECT_EQ(At(99, 200), Background);
    EXPECT_EQ(At(200, 200), Blue);
    EXPECT_EQ(At(0, 0), Background);
}

TEST_F(RendererTest, OverlaysDrawAfterTheWorldInOrder) {
    AddSprite("under", Solid(4, 4, Red), 600, 300);
    std::vector<int> calls;
    // Registered first but with the higher number, so it has to run last and paint over the
    // others.
    renderer->AddOverlayDrawer(10, [&](engine::DrawContext& context) {
        calls.push_back(10);
        context.FillRect({600, 300, 2, 2}, engine::Color::Blue);
    });
    // Removed again before the first frame. Had it run, the -1 would show up in the list of calls.
    const int removed = renderer->AddOverlayDrawer(5, [&](engine::DrawContext&) { calls.push_back(-1); });
    renderer->AddOverlayDrawer(5, [&](engine::DrawContext& context) {
        calls.push_back(5);
        context.FillRect({600, 300, 3, 3}, engine::Color::Green);
    });
    renderer->RemoveOverlayDrawer(removed);
    Render();
    // The fills shrink from 4 to 3 to 2 pixels, so each layer leaves a rim of the one below: (600,
    // 300) shows the last drawer, (602, 302) the one before and (603, 303) the world's sprite.
    EXPECT_EQ(calls, (std::vector<int>{5, 10}));
    EXPECT_EQ(At(600, 300), Blue);
    EXPECT_EQ(At(602, 302), Green);
    EXPECT_EQ(At(603, 303), Red);
}

TEST_F(RendererTest, UnbalancedClipIsClearedAtTheEndOfTheFrame) {
    // Must exist before Render(), because the warning is logged while the frame is drawn.
    engine::log::CaptureSink capture;
    bool isPushing = true;
    renderer->AddOverlayDrawer(0, [&](engine::DrawContext& context) {
        // Pushed without a pop in the first frame only. The 1x1 clip hides the white pixel there,
        // and the second frame must show it, since a clip may not last into the next frame.
        if (isPushing) context.PushClip({0, 0, 1, 1});
        context.FillRect({10, 10, 1, 1}, engine::Color::White);
    });
    Render();
    EXPECT_EQ(At(10, 10), Background);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "clips left pushed"));
    isPushing = false;
    Render();
    EXPECT_EQ(At(10, 10), White);
}

TEST_F(RendererTest, MeshesTrailsAndRingsDraw) {
    engine::Object& meshObject = world.CreateObject("mesh");
    meshObject.SetPosition(AtPixel(100, 150));
    auto& meshRenderer = meshObject.Add<engine::MeshRenderer>();
    meshRenderer.SetSortingLayerName("Effects");
    // A 64×64 pixel square of two triangles in world units, red then blue corners.
    meshRenderer.mesh.vertices = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    meshRenderer.mesh.colors = {engine::Color::Red, engine::Color::Red, engine::Color::Red, engine::Color::Red};
    // Two triangles sharing the diagonal from vertex 0 to vertex 2. World y points up, so the
    // square covers columns 100..163 and rows 86..149, and the pixel checked, (132, 118), lies on
    // that shared diagonal, where a gap would show.
    meshRenderer.mesh.triangles = {0, 1, 2, 0, 2, 3};
    engine::Object& ringObject = world.CreateObject("ring");
    ringObject.SetPosition(AtPixel(400, 100));
    // 16 pixels across around (400, 100), so it spans columns 392..407 with a rim of 2 pixels; the
    // two checks on the ring are its outermost columns.
    ringObject.Add<engine::SpriteRenderer>().sprite = engine::RingSprite(16, 2, Yellow);
    engine::Object& mover = world.CreateObject("mover");
    auto& trail = mover.Add<engine::TrailRenderer>();
    trail.startWidth = trail.endWidth = 0.5f;
    trail.startColor = trail.endColor = engine::Color::Green;
    // Far longer than the two frames drawn, so no part of the trail runs out before the checks.
    trail.lifetime = 10.0f;
    mover.SetPosition(AtPixel(200, 300));
    Render();
    // A trail needs movement between frames: the first render has the mover at 200, the second at
    // 260, and the green checked at 230 lies between. Half a unit is 16 pixels wide, about 292 to
    // 307 down, so row 290 is already outside.
    mover.SetPosition(AtPixel(260, 300));
    Render();
    EXPECT_EQ(At(132, 118), Red);
    EXPECT_EQ(At(100, 170), Background);
    EXPECT_EQ(At(230, 300), Green);
    EXPECT_EQ(At(230, 290), Background);
    EXPECT_EQ(At(392, 100), Yellow);   // on the ring
    EXPECT_EQ(At(400, 100), Background);  // the hole
    EXPECT_EQ(At(407, 100), Yellow);

    // Index 9 points past the four vertices. The mesh is dropped with a warning instead of being
    // read out of range, and its centre shows the background again.
    meshRenderer.mesh.triangles = {0, 1, 9};
    engine::log::CaptureSink capture;
    Render();
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "mesh dropped"));
    EXPECT_EQ(At(132, 118), Background);
}

TEST_F(RendererTest, TextureChangesShowAfterApply) {
    auto sprite = Solid(1, 1, Red);
    AddSprite("changing", sprite, 5, 5);
    Render();
    EXPECT_EQ(At(5, 5), Red);
    sprite->texture->SetPixel(0, 0, Green);
    // The texture was drawn once already, so this covers the path of a changed texture and not
    // that of a new one.
    sprite->texture->Apply();
    Render();
    EXPECT_EQ(At(5, 5), Green);
}

TEST_F(RendererTest, ATextureMadeAfterAnotherWasFreedIsUploadedAfresh) {
    auto& spriteRenderer = AddSprite("swap", Solid(3, 3, Red), 7, 7);
    Render();
    EXPECT_EQ(At(8, 8), Red);
    for (const Color32 colour : {Green, Blue, Yellow}) {
        // Letting go of the old sprite first allows the new texture to be given the same address.
        // Anything remembered by address alone would then still show the old colour; assigning
        // directly would keep both alive for a moment and miss that.
        spriteRenderer.sprite.reset();
        spriteRenderer.sprite = Solid(3, 3, colour);
        Render();
        EXPECT_EQ(At(8, 8), colour);
    }
}

TEST_F(RendererTest, SampleSceneIsSavedAsPngAndReadsBack) {
    const char* layers[] = {"Default", "World", "Player", "Effects"};
    const Color32 colours[] = {Red, Green, Blue, Yellow};
    for (int i = 0; i < 4; ++i) {
        // 40-pixel squares starting 20 apart, so neighbours overlap by half. The orders fall as
        // the layers rise, and the checks at 265, 285 and 315 still need the higher layer on top.
        auto& sprite = AddSprite(layers[i], Solid(40, 40, colours[i]), 240.0f + 20.0f * static_cast<float>(i), 140);
        sprite.SetSortingLayerName(layers[i]);
        sprite.sortingOrder = -10 * i;
    }
    // A character drawn from rows at four screen pixels a sprite pixel, plain, flipped and flashing.
    const std::map<char, Color32> palette{{'o', {20, 12, 28, 255}}, {'s', {230, 180, 140, 255}},
                                          {'h', {120, 70, 30, 255}}, {'b', {40, 90, 200, 255}}};
    auto hero = engine::SpriteFromRows({"..hhhh..", ".hhhhhh.", ".hssssh.", ".so.sso.", "..ssss..", ".bbbbbb.",
                                        "b.bbbb.b", "..b..b.."},
                                       palette, "hero", 32.0f, TopLeft);
    for (int i = 0; i < 3; ++i) {
        auto& copy = AddSprite("hero", hero, 60.0f + 48.0f * static_cast<float>(i), 40);
        copy.GetObject().SetLocalScale({4.0f, 4.0f, 1.0f});
        copy.isFlippedX = i == 1;
        copy.isFlashWhite = i == 2;
        // Flipped about its top-left pivot, the 32-pixel picture lies to the left of its position,
        // so it is moved to 156 to fill the gap between the other two copies.
        if (i == 1) copy.GetObject().SetPosition(AtPixel(156, 40));  // flipped about its origin: spans 124..155
    }
    engine::Object& ring = world.CreateObject("ring");
    ring.SetPosition(AtPixel(520, 80));
    ring.SetLocalScale({2.0f, 2.0f, 1.0f});
    auto& ringRenderer = ring.Add<engine::SpriteRenderer>();
    ringRenderer.sprite = engine::RingSprite(32, 3, {255, 120, 0, 255});
    ringRenderer.SetSortingLayerName("Effects");
    engine::Object& meshObject = world.CreateObject("mesh");
    meshObject.SetPosition(AtPixel(420, 300));
    auto& mesh = meshObject.Add<engine::MeshRenderer>().mesh;
    mesh.vertices = {{0, 0}, {3, 0}, {1.5f, 2.5f}};
    mesh.colors = {engine::Color::Red, engine::Color::Green, engine::Color::Blue};
    mesh.triangles = {0, 1, 2};
    engine::Object& mover = world.CreateObject("mover");
    auto& trail = mover.Add<engine::TrailRenderer>();
    trail.startWidth = 0.4f;
    // Twenty frames of a sixtieth of a second are about 0.33 seconds, so the trail is still there
    // at its full length when the picture is saved.
    trail.lifetime = 1.0f;
    trail.startColor = engine::Color::Cyan;
    trail.endColor = engine::Color::Magenta.WithAlpha(0.2f);
    auto panel = engine::SpriteFromRows({"oooooo", "oswwso", "owbbwo", "owbbwo", "oswwso", "oooooo"},
                                        {{'o', {20, 12, 28, 255}}, {'s', {200, 200, 200, 255}},
                                         {'w', {120, 120, 140, 255}}, {'b', {60, 60, 80, 255}}},
                                        "panel", 32.0f, {0.5f, 0.5f}, {2, 2, 2, 2});
    renderer->AddOverlayDrawer(0, [&](engine::DrawContext& context) {
        context.DrawSlicedSprite(*panel, {40, 240, 240, 90}, {}, 3.0f);
        context.FillRect({60, 260, 80, 10}, engine::Color::Red.WithAlpha(0.5f));
    });
    for (int frame = 0; frame < 20; ++frame) {
        // Moves 12 pixels to the right in each frame and climbs 3 at a time, dropping back every
        // fifth frame, which gives the trail sharp bends.
        mover.SetPosition(AtPixel(80.0f + 12.0f * static_cast<float>(frame), 200.0f - 3.0f * static_cast<float>(frame % 5)));
        Render();
    }
    const std::string path = BuildPath("render_sample.png");
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    // The checks below run on the file as read back, so they cover both writing and reading the
    // PNG as well as the drawing.
    auto saved = engine::Texture::FromFile(path);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    const engine::Texture& image = **saved;
    EXPECT_EQ(image.Width(), 640);
    EXPECT_EQ(image.Height(), 360);
    EXPECT_EQ(image.Pixel(245, 145), Red);
    EXPECT_EQ(image.Pixel(265, 145), Green);
    EXPECT_EQ(image.Pixel(285, 145), Blue);
    EXPECT_EQ(image.Pixel(315, 175), Yellow);
    EXPECT_EQ(image.Pixel(0, 0), Background);
    // Hero pixel (2, 0) is hair; its eye (2, 3) is dark: 4×4 blocks from (60, 40).
    EXPECT_EQ(image.Pixel(68, 40), palette.at('h'));
    EXPECT_EQ(image.Pixel(71, 43), palette.at('h'));
    EXPECT_EQ(image.Pixel(68, 52), palette.at('o'));
    EXPECT_EQ(image.Pixel(60, 40), Background);
    // Unflipped, column 5 of this row would be skin, so the dark pixel at 144 proves the
    // mirroring: the eye at column 2 moves to 7 - 2 = 5, and 124 + 5 * 4 = 144.
    EXPECT_EQ(image.Pixel(124 + 28 - 8, 52), palette.at('o'));  // the flipped eye mirrors to x = 5
    EXPECT_EQ(image.Pixel(156 + 8, 40), White);                   // flashing hair
    // Column 0 of the hero's first row is clear, and flashing must not turn it white.
    EXPECT_EQ(image.Pixel(156, 40), Background);
    EXPECT_EQ(image.Pixel(40, 240), (Color32{20, 12, 28, 255}));  // nine-slice corner, 6 pixels
    // The border scale of 3 makes each border pixel a 3x3 block, so an offset of 3 from the corner
    // is source pixel (1, 1), the lighter 's'.
    EXPECT_EQ(image.Pixel(43, 243), (Color32{200, 200, 200, 255}));
    EXPECT_EQ(image.Pixel(279, 329), (Color32{20, 12, 28, 255}));
    EXPECT_EQ(image.Pixel(160, 290), (Color32{60, 60, 80, 255}));  // stretched centre
}

TEST(RendererHeadless, OpensNothingAndComponentsStillKeepTheirBounds) {
    engine::World world;
    world.app.isBatchMode = true;
    // In batch mode a null result is the expected outcome and no service is registered, so code
    // that looks the renderer up has to cope with finding none.
    EXPECT_EQ(engine::Renderer::Open(world, {}), nullptr);
    EXPECT_EQ(world.FindService<engine::Renderer>(), nullptr);
    engine::Object& object = world.CreateObject("sprite");
    object.SetPosition({2.0f, 1.0f, 0.0f});
    object.SetLocalScale({2.0f, 1.0f, 1.0f});
    auto& sprite = object.Add<engine::SpriteRenderer>();
    sprite.sprite = engine::SpriteFromRows({"rr", "rr"}, Palette, "bounds", 16.0f, {0.0f, 0.0f});
    world.Step(0.02);
    // Two pixels at 16 a unit are 0.125 units, doubled across by the scale to 0.25. The pivot is
    // the bottom-left corner, so the rectangle starts at the object's own position.
    EXPECT_EQ(sprite.Bounds(), (engine::Rect{2.0f, 1.0f, 0.25f, 0.125f}));
}

TEST(RendererOffscreen, SizeAndMissingFileAreReported) {
    engine::World world;
    engine::RendererOptions options;
    options.isOffscreen = true;
    options.width = 1280;
    options.height = 720;
    engine::Renderer* renderer = engine::Renderer::Open(world, options);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->PixelSize(), (engine::Vec2{1280.0f, 720.0f}));
    // Column 1280 is one past the last, 1279. Reading outside the target gives a clear pixel
    // rather than a failure.
    EXPECT_EQ(renderer->ReadPixel(1280, 0), Clear);
    // A file that cannot be read comes back as an empty result, not as an exception.
    EXPECT_FALSE(engine::Texture::FromFile("/nonexistent/none.png").has_value());
    options.width = 0;
    // A fresh World, so the refusal can only come from the zero width and not from the renderer
    // already open in the first one.
    engine::World other;
    EXPECT_EQ(engine::Renderer::Open(other, options), nullptr);
}
