/*
 * Checks how colours convert between float channels, hex text and bytes, and how they blend.
 * Parsed hex is mostly compared as Color32, so the float channels need not match exactly.
 */
#include "engine/math/Color.hpp"

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::Color32;

TEST(Color, FromHexReadsSixOrEightDigitsInEitherCase) {
    const auto opaque = Color::FromHex("#f2c24a");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(Color32::FromColor(*opaque), (Color32{0xf2, 0xc2, 0x4a, 255}));
    const auto translucent = Color::FromHex("#FF000080");
    ASSERT_TRUE(translucent.has_value());
    EXPECT_EQ(Color32::FromColor(*translucent), (Color32{255, 0, 0, 128}));
}

TEST(Color, FromHexRejectsMalformedText) {
    // Covers a missing hash, a leading space, a non-hex digit, and 0, 5, 7 and 9 digits: a near
    // miss in length is refused, not padded or cut.
    for (const char* text : {"", "#", "f2c24a", "#f2c24", "#f2c24a0", "#g2c24a", "#f2c24a001", " #f2c24a"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Color::FromHex(text).has_value());
    }
}

TEST(Color, ToHexRoundTripsAndClamps) {
    EXPECT_EQ(Color::FromHex("#12abEF7f")->ToHex(), "#12ABEF7F");
    EXPECT_EQ(Color::White.ToHex(false), "#FFFFFF");
    // 2 and -1 clamp to FF and 00, while 0.5 * 255 = 127.5 rounds up to 128, which is 80.
    EXPECT_EQ((Color{2.0f, -1.0f, 0.5f, 1.0f}).ToHex(), "#FF0080FF");
}

TEST(Color, NamedYellowIsTheEnginesWarmYellow) {
    EXPECT_EQ(Color32::FromColor(Color::Yellow), (Color32{255, 235, 4, 255}));
    EXPECT_EQ(Color::Clear.a, 0.0f);
}

TEST(Color, LerpClampsTAndBlendsAlphaToo) {
    // Black is opaque, so the alpha goes halfway from 1 to 0.
    const Color middle = Color::Lerp(Color::Black, Color::Clear.WithAlpha(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(middle.a, 0.5f);
    EXPECT_EQ(Color::Lerp(Color::Red, Color::Blue, 2.0f), Color::Blue);
    EXPECT_EQ(Color::Lerp(Color::Red, Color::Blue, -1.0f), Color::Red);
}

TEST(Color32, ConvertsBothWays) {
    const Color32 bytes{95, 216, 106, 255};
    EXPECT_EQ(Color32::FromColor(bytes.ToColor()), bytes);
    EXPECT_FLOAT_EQ(bytes.ToColor().g, 216.0f / 255.0f);
}

}  // namespace
