// DrawContext on its own software targets: one that may blend into its pixels on the CPU (as the
// offscreen renderer does) and one that leaves every draw to SDL (as a window does).
#include "engine/render/DrawContext.hpp"
#include "engine/render/Sprite.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace engine {

inline void PrintTo(const Color32& color, std::ostream* stream) {
    *stream << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}

}  // namespace engine

namespace {

using engine::Color32;

constexpr int Width = 160;
constexpr int Height = 90;
constexpr Color32 Background{10, 20, 30, 255};

// Owns one surface with the software renderer that draws into it and the DrawContext on top.
// Passing the surface to the context selects blending on the CPU; passing null leaves the context
// only the renderer to draw through. The members are initialised in the order they are declared,
// and each needs the one before it, so that order must stay.
class Target {
public:
    explicit Target(bool isBlendedOnTheCpu)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGBA32)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          context(std::make_unique<engine::DrawContext>(renderer, isBlendedOnTheCpu ? surface : nullptr)) {}
    // The context goes first because it was built on the renderer and the surface. Left to its own
    // destructor, it would go after this body, when both are already freed.
    ~Target() {
        context.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // Each Target frees its own raw SDL handles, so a copy would free the same surface and
    // renderer twice.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Draws one whole frame. The clear sits between BeginFrame and the scene, so each frame starts
    // from Background rather than from the pixels of the last one.
    void Frame(const std::function<void(engine::DrawContext&)>& draw) {
        context->BeginFrame();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, Background.r, Background.g, Background.b, Background.a);
        SDL_RenderClear(renderer);
        draw(*context);
        context->EndFrame();
        // SDL queues render commands, and without the flush At() could read the surface before
        // they have run.
        SDL_RenderFlush(renderer);
    }

    [[nodiscard]] Color32 At(int x, int y) const {
        // The pitch is in bytes and a pixel takes four, so pitch / 4 is the row length in pixels:
        // with a pitch of 640, pixel (10, 2) is at 2 * 160 + 10 = 330. RGBA32 lays the bytes out
        // as r, g, b, a on every platform, which is what the cast relies on. Nothing checks x and
        // y, so they must lie on the surface.
        return static_cast<const Color32*>(surface->pixels)[y * (surface->pitch / 4) + x];
    }

private:
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<engine::DrawContext> context;
};

// A dot has no entry and so stays clear. The half-clear 'h' makes the sprites exercise real
// blending as well as plain copying.
const std::map<char, Color32> Palette{{'o', {20, 12, 28, 255}},  {'r', {220, 40, 40, 255}},
                                      {'g', {40, 200, 60, 255}}, {'b', {50, 80, 220, 255}},
                                      {'h', {120, 90, 200, 128}}, {'y', {240, 210, 40, 255}}};

engine::SpritePtr Arrow() {
    return engine::SpriteFromRows({"oooo....", "orrro...", "orgggo..", "orgbbbo.", "orgbyyh.", "orgbo...", "oro.....",
                                   "o......."},
                                  Palette);
}

// With a border of 2 on every side of a 6x6 picture, the stretched centre is the 2x2 block in the
// middle: 'yy' above the half-clear 'hh'.
engine::SpritePtr Panel() {
    return engine::SpriteFromRows({"oooooo", "orrgbo", "oryybo", "orhhbo", "oggbbo", "oooooo"}, Palette, "panel", 32.0f,
                                  {0.5f, 0.5f}, {2, 2, 2, 2});
}

bool IsWithinRounding(Color32 a, Color32 b) {
    // The channels arrive as int, so a difference can go below zero without wrapping: 200 against
    // 202 passes, 200 against 203 does not.
    auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

void ExpectSamePixels(const Target& drawn, const Target& expected) {
    int differing = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (IsWithinRounding(drawn.At(x, y), expected.At(x, y))) continue;
            // Only the first difference gets a message of its own, since a broken frame could
            // otherwise print 14,400 of them. The total follows after the loop.
            if (differing++ == 0) ADD_FAILURE() << "first difference at " << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(DrawContext, BlendingOnTheCpuDrawsWhatSdlDraws) {
    const engine::SpritePtr arrow = Arrow();
    const engine::SpritePtr panel = Panel();
    // The same lambda draws on both targets, so the two frames can differ only in how the pixels
    // get blended. An ASSERT inside it leaves the lambda and not the test: Frame() still ends the
    // frame.
    auto scene = [&](engine::DrawContext& context) {
        // A layer at half size, blown up by two: flips, flashes, tints and a turn inside it.
        ASSERT_TRUE(context.BeginLayer(Width / 2, Height / 2, {40, 40, 60, 255}));
        // Inside the layer the context reports the layer's size, 80x45, and after EndLayer the
        // target's own 160x90 again. Scaled by two the layer covers the target exactly.
        EXPECT_EQ(context.PixelSize(), (engine::Vec2{Width / 2.0f, Height / 2.0f}));
        context.DrawSprite(*arrow, {2, 2, 8, 8});
        context.DrawSprite(*arrow, {12, 2, 8, 8}, {.isFlippedX = true});
        context.DrawSprite(*arrow, {22, 2, 16, 16}, {.isFlippedX = true, .isFlippedY = true});
        context.DrawSprite(*arrow, {40, 2, 8, 8}, {.tint = {1.0f, 0.5f, 0.5f, 0.7f}, .isFlashWhite = true});
        context.DrawSprite(*arrow, {50, 2, 8, 8}, {.rotation = 90.0f, .pivot = {4, 4}});
        context.DrawSprite(*arrow, {-3, 30, 8, 8});  // over the layer's edge
        context.FillRect({60, 20, 10, 10}, engine::Color::Red.WithAlpha(0.5f));
        context.EndLayer(2);
        EXPECT_EQ(context.PixelSize(), (engine::Vec2{Width, Height}));
        // Over it at full size: panels, a clip, stretched and flipped quads.
        context.DrawSlicedSprite(*panel, {4.3f, 40.6f, 50.2f, 30.7f}, {.tint = {1.0f, 1.0f, 1.0f, 0.8f}}, 1.5f);
        context.PushClip({70, 40, 30, 30});
        // Spans 62.4 to 102.4 across and 35 to 75 down, past the clip of 70..99 by 40..69 on all
        // four sides. The arrow after it crosses only the right and bottom edges.
        context.DrawSlicedSprite(*panel, {62.4f, 35.0f, 40.0f, 40.0f}, {.tint = engine::Color::Cyan}, 3.0f);
        context.DrawSprite(*arrow, {90, 60, 16, 16});
        context.PopClip();
        // 13 pixels for 8 is a factor of 1.625, so source pixels come out with uneven widths; the
        // next arrow, at 24 for 8, is a whole factor of three.
        context.DrawSprite(*arrow, {110, 40, 13, 13}, {.isFlippedX = true});
        context.DrawSprite(*arrow, {125, 40, 24, 24}, {.isFlippedY = true});
        // Stretched by fractions, shrunk, tinted and over the target's edge.
        context.DrawSprite(*arrow, {3, 74, 13, 11}, {.tint = {1.0f, 0.8f, 0.6f, 0.6f}});
        context.DrawSprite(*arrow, {20, 76, 5, 6});
        // Draws a part of the texture, 5x4 source pixels from (1, 2), stretched 4.6 times across
        // and 4.25 times down.
        context.DrawTexture(*arrow->texture, {1.0f, 2.0f, 5.0f, 4.0f}, {30, 72, 23, 17}, {});
        context.DrawSprite(*arrow, {150, 78, 17, 15}, {.tint = {1.0f, 1.0f, 1.0f, 0.5f}});
        context.DrawSprite(*arrow, {-6, 60, 19, 10});
    };
    Target cpu(true);
    Target sdl(false);
    for (int frame = 0; frame < 2; ++frame) {  // the second frame draws from the caches
        cpu.Frame(scene);
        sdl.Frame(scene);
        ExpectSamePixels(cpu, sdl);
    }
}

// A stretched quad clipped by SDL lost its first row or column at the clip's edge; the composed
// panel is clipped whole.
TEST(DrawContext, AClippedPanelShowsInsideTheClipWhatTheWholePanelShows) {
    const engine::SpritePtr panel = Panel();
    const engine::Rect place{20.4f, 10.0f, 60.0f, 50.0f};
    const engine::Rect clip{30.0f, 20.0f, 30.0f, 25.0f};
    for (const bool isBlendedOnTheCpu : {true, false}) {
        SCOPED_TRACE(isBlendedOnTheCpu);
        // Both targets blend the same way here, so the pixels have to agree exactly and no
        // rounding is allowed for.
        Target whole(isBlendedOnTheCpu);
        Target clipped(isBlendedOnTheCpu);
        whole.Frame([&](engine::DrawContext& context) { context.DrawSlicedSprite(*panel, place, {}, 3.0f); });
        clipped.Frame([&](engine::DrawContext& context) {
            context.PushClip(clip);
            context.DrawSlicedSprite(*panel, place, {}, 3.0f);
            context.PopClip();
        });
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // The clip starts at (30, 20) and is 30 by 25, so its last column is 59 and its
                // last row 44. The panel reaches beyond it on every side, and outside it the
                // clipped target must still show the bare background.
                const bool isInside = x >= 30 && x < 60 && y >= 20 && y < 45;
                ASSERT_EQ(clipped.At(x, y), isInside ? whole.At(x, y) : Background) << x << "," << y;
            }
        }
    }
}

// Blended on the CPU, a quad stretched by a fraction keeps its pixels where a clip cuts it.
TEST(DrawContext, AClippedStretchedQuadShowsInsideTheClipWhatTheWholeQuadShows) {
    const engine::SpritePtr arrow = Arrow();
    // Turns 8x8 into 53x41, factors of 6.625 and 5.125. If the stepping through the source
    // restarted at the clip's edge, the blocks inside the clip would shift against the whole quad.
    const engine::Rect place{20.0f, 10.0f, 53.0f, 41.0f};
    Target whole(true);
    Target clipped(true);
    const engine::QuadStyle style{.tint = {1.0f, 1.0f, 1.0f, 0.7f}};
    whole.Frame([&](engine::DrawContext& context) { context.DrawSprite(*arrow, place, style); });
    clipped.Frame([&](engine::DrawContext& context) {
        context.PushClip({31.0f, 17.0f, 29.0f, 23.0f});
        context.DrawSprite(*arrow, place, style);
        context.PopClip();
    });
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool isInside = x >= 31 && x < 60 && y >= 17 && y < 40;
            ASSERT_EQ(clipped.At(x, y), isInside ? whole.At(x, y) : Background) << x << "," << y;
        }
    }
}

TEST(DrawContext, AComposedPanelFollowsItsTexturesChanges) {
    const engine::Border border{2, 2, 2, 2};
    for (const bool isBlendedOnTheCpu : {true, false}) {
        SCOPED_TRACE(isBlendedOnTheCpu);
        auto texture = engine::Texture::Filled(6, 6, {200, 0, 0, 255});
        Target target(isBlendedOnTheCpu);
        // The corners stay 2 pixels, so the centre covers 12..47 by 12..37. Its 2x2 source pixels
        // get 18 columns and 13 rows each, and source pixel (3, 3) begins exactly at (30, 25), the
        // pixel checked below.
        auto draw = [&](engine::DrawContext& context) { context.DrawNineSlice(*texture, {}, border, {10, 10, 40, 30}); };
        target.Frame(draw);
        EXPECT_EQ(target.At(30, 25), (Color32{200, 0, 0, 255}));
        texture->SetPixel(3, 3, {0, 0, 200, 255});  // the centre, stretched over the middle
        target.Frame(draw);
        // SetPixel alone must not reach the screen: what was drawn before stays until Apply.
        EXPECT_EQ(target.At(30, 25), (Color32{200, 0, 0, 255})) << "shown before Apply";
        texture->Apply();
        target.Frame(draw);
        EXPECT_EQ(target.At(30, 25), (Color32{0, 0, 200, 255}));
        EXPECT_EQ(target.At(10, 10), (Color32{200, 0, 0, 255}));
    }
}

// A frame drawn over a picture leaves the picture showing through its middle.
TEST(DrawContext, ANineSliceWithoutItsCentreDrawsOnlyTheFrame) {
    const engine::Border border{2, 2, 2, 2};
    const auto texture = engine::Texture::Filled(6, 6, {200, 0, 0, 255});
    for (const bool isBlendedOnTheCpu : {true, false}) {
        SCOPED_TRACE(isBlendedOnTheCpu);
        Target target(isBlendedOnTheCpu);
        target.Frame([&](engine::DrawContext& context) {
            // The last argument leaves the centre out, and the one before it keeps the border at
            // one target pixel per source pixel.
            context.DrawNineSlice(*texture, {}, border, {10, 10, 40, 30}, {}, 1.0f, false);
        });
        EXPECT_EQ(target.At(30, 25), Background);
        EXPECT_EQ(target.At(10, 10), (Color32{200, 0, 0, 255}));
        // The frame is 2 pixels thick: column 11 is the last of the left border and column 12
        // already shows the background, while row 38 is the first of the bottom border.
        EXPECT_EQ(target.At(11, 25), (Color32{200, 0, 0, 255}));
        EXPECT_EQ(target.At(30, 38), (Color32{200, 0, 0, 255}));
        EXPECT_EQ(target.At(12, 25), Background);
    }
}

}  // namespace
