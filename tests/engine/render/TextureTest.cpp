/*
 * Checks how textures are created, read and changed, and how two sprite builders fill them. Bad
 * sizes or data give a null pointer or a result without a value, so a result is asserted to be
 * non-null before it is dereferenced. Pixels are addressed by x, then y, with y counting down from
 * the top row, and an alpha of 0 means clear.
 */
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteShapes.hpp"
#include "engine/render/Texture.hpp"

#include <gtest/gtest.h>

#include <vector>

using engine::Color32;

TEST(Texture, FromPixelsRejectsSizeMismatchesAndKeepsRowsTopDown) {
    EXPECT_EQ(engine::Texture::FromPixels(2, 2, std::vector<Color32>(3)), nullptr);
    EXPECT_EQ(engine::Texture::FromPixels(0, 1, {}), nullptr);
    EXPECT_EQ(engine::Texture::Filled(-1, 4, {}), nullptr);
    auto texture = engine::Texture::FromPixels(2, 1, {Color32{1, 2, 3, 4}, Color32{5, 6, 7, 8}});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Pixel(1, 0), (Color32{5, 6, 7, 8}));
    // Column 2 is one past the end of a texture two pixels wide, so the read gives transparent
    // black.
    EXPECT_EQ(texture->Pixel(2, 0), (Color32{0, 0, 0, 0}));
    const auto version = texture->Version();
    EXPECT_FALSE(texture->SetPixels(std::vector<Color32>(3)));
    texture->SetPixel(5, 5, Color32{});  // outside: ignored
    texture->Apply();
    // The version was taken before the refused and ignored writes, so this proves a rise by the
    // end of Apply, not its size.
    EXPECT_GT(texture->Version(), version);
}

TEST(Texture, EncodedBytesThatAreNoImageFail) {
    const std::vector<std::uint8_t> garbage{1, 2, 3, 4, 5};
    EXPECT_FALSE(engine::Texture::FromEncoded(garbage).has_value());
    EXPECT_FALSE(engine::Texture::FromEncoded({}).has_value());
}

TEST(SpriteFromRows, EmptyRowsGiveNothingAndUnmappedCharactersAreClear) {
    EXPECT_EQ(engine::SpriteFromRows({}, {}), nullptr);
    EXPECT_EQ(engine::SpriteFromRows({"", ""}, {}), nullptr);
    auto sprite = engine::SpriteFromRows({"a?", " ."}, {{'a', Color32{9, 9, 9, 255}}, {' ', Color32{1, 1, 1, 255}}}, "s", 16.0f);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture->Pixel(0, 0), (Color32{9, 9, 9, 255}));
    EXPECT_EQ(sprite->texture->Pixel(1, 0).a, 0);
    EXPECT_EQ(sprite->texture->Pixel(0, 1), (Color32{1, 1, 1, 255}));  // a mapped space is drawn
    EXPECT_EQ(sprite->texture->Pixel(1, 1).a, 0);
    // Two pixels at 16 pixels per world unit give 2 / 16 = 0.125 on each side.
    EXPECT_EQ(sprite->WorldSize(), (engine::Vec2{0.125f, 0.125f}));
}

TEST(RingSprite, IsSymmetricWithAHole) {
    auto ring = engine::RingSprite(9, 2);
    ASSERT_NE(ring, nullptr);
    const auto& texture = *ring->texture;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(texture.Pixel(x, y), texture.Pixel(8 - x, y));
            // Together with the mirror in x, this swap of axes also proves the mirror in y: (1, 0)
            // equals (0, 1), then (8, 1), then (1, 8).
            EXPECT_EQ(texture.Pixel(x, y), texture.Pixel(y, x));
        }
    }
    EXPECT_EQ(texture.Pixel(4, 4).a, 0);
    EXPECT_EQ(texture.Pixel(0, 4).a, 255);
    EXPECT_EQ(texture.Pixel(0, 0).a, 0);
    EXPECT_EQ(engine::RingSprite(0, 1), nullptr);
}
