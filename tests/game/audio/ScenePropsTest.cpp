/*
 * Steps small worlds at 120 frames a second and watches what two visual components do to a
 * SpriteRenderer and its object. The flipbook test records when the shown sprite changes and
 * compares the intervals and the order. The flicker test tracks the lowest and highest alpha and
 * scale over five seconds and compares them with the permitted range. Both read results only after
 * World::Step, so times are exact to one frame at best.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/visuals/LightFlicker.hpp"
#include "game/visuals/SpriteFlipbook.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Frame = 1.0 / 120.0;

// Each call makes a new sprite, so the tests can tell frames apart by pointer.
engine::SpritePtr Plain(int width) {
    return engine::SpriteFromTexture(engine::Texture::Filled(width, 1, {255, 255, 255, 255}));
}

TEST(SpriteFlipbook, FourFramesAtSixPerSecondShowASixthOfASecondEachAndKeepTheLastWhenEmptied) {
    engine::World world;
    auto& book = world.CreateObject("Torch").Add<game::SpriteFlipbook>();
    ASSERT_NE(book.GetObject().Get<engine::SpriteRenderer>(), nullptr);  // made when missing
    for (int width = 1; width <= 4; ++width) book.frames.push_back(Plain(width));
    // The offset shifts where in the cycle a book starts, so the test cannot assume which frame
    // comes first.
    EXPECT_GE(book.TimeOffset(), 0.0f);
    EXPECT_LT(book.TimeOffset(), 10.0f);
    const engine::SpriteRenderer& renderer = *book.GetObject().Get<engine::SpriteRenderer>();

    // Over two cycles: every change of frame comes 1/6 s after the last, and the order repeats.
    std::vector<std::pair<double, const engine::Sprite*>> changes;
    const engine::Sprite* shown = nullptr;
    // 200 frames are 1.67 s, or ten changes at 20 frames each, which leaves room for the eight
    // required below.
    for (int frame = 0; frame < 200; ++frame) {
        world.Step(Frame);
        if (renderer.sprite.get() != shown) {
            shown = renderer.sprite.get();
            changes.emplace_back(world.GetTime().time, shown);
        }
    }
    ASSERT_GE(changes.size(), 8u);
    // Starts at 2 because the offset can cut the first sprite's time short; from the second change
    // on, each sprite is shown in full.
    for (std::size_t i = 2; i < changes.size(); ++i) {
        EXPECT_NEAR(changes[i].first - changes[i - 1].first, 1.0 / 6.0, Frame + 1e-9) << i;
    }
    for (std::size_t i = 4; i < changes.size(); ++i) EXPECT_EQ(changes[i].second, changes[i - 4].second) << i;

    const engine::SpritePtr last = renderer.sprite;
    book.frames.clear();
    // 0.3 s is longer than one sprite's 1/6 s, so a book that still advanced would show up here.
    world.Step(0.3);
    EXPECT_EQ(renderer.sprite, last);
}

TEST(LightFlicker, ItsAlphaStaysWithinTheAmountAndWithoutAmountOnlyTheSizePulses) {
    struct Case {
        float alphaAmount;
        float lowestAlpha;
    };
    // With an amount of 0.35 the alpha may fall to 0.8 * (1 - 0.35) = 0.52; with 0 it has to stay
    // at 0.8.
    for (const Case item : {Case{0.35f, 0.8f * 0.65f}, Case{0.0f, 0.8f}}) {
        engine::World world;
        engine::Object& glow = world.CreateObject("Glow");
        glow.SetLocalScale({2.0f, 2.0f, 1.0f});
        glow.Add<engine::SpriteRenderer>().color = engine::Color{1.0f, 0.7f, 0.3f, 0.8f};
        auto& light = glow.Add<game::LightFlicker>();
        light.alphaAmount = item.alphaAmount;
        float lowAlpha = 1.0f;
        float highAlpha = 0.0f;
        float lowScale = 9.0f;
        float highScale = 0.0f;
        for (int frame = 0; frame < 600; ++frame) {
            world.Step(Frame);
            const engine::Color colour = glow.Get<engine::SpriteRenderer>()->color;
            EXPECT_EQ(colour.r, 1.0f);
            lowAlpha = std::min(lowAlpha, colour.a);
            highAlpha = std::max(highAlpha, colour.a);
            lowScale = std::min(lowScale, glow.LocalScale().x);
            highScale = std::max(highScale, glow.LocalScale().x);
            EXPECT_EQ(glow.LocalScale().x, glow.LocalScale().y);
        }
        SCOPED_TRACE(item.alphaAmount);
        EXPECT_EQ(light.BaseScale(), (engine::Vec3{2.0f, 2.0f, 1.0f}));
        EXPECT_GE(lowAlpha, item.lowestAlpha - 1e-5f);
        EXPECT_LE(highAlpha, 0.8f + 1e-5f);
        if (item.alphaAmount == 0.0f) {
            EXPECT_EQ(lowAlpha, highAlpha);
        } else {
            // The bounds above would also hold for a constant alpha, so this demands visible
            // movement.
            EXPECT_GT(highAlpha - lowAlpha, 0.02f);
        }
        // The scale may swing 3 percent around the base of 2, from 1.94 to 2.06.
        EXPECT_GE(lowScale, 2.0f * 0.97f - 1e-5f);
        EXPECT_LE(highScale, 2.0f * 1.03f + 1e-5f);
        EXPECT_GT(highScale - lowScale, 0.005f);
    }
}

}  // namespace
