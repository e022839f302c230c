/*
 * Pins a rectangle given as x, y, width and height, with its minimum edges inside and its maximum
 * edges outside.
 */
#include "engine/math/Rect.hpp"

#include <gtest/gtest.h>

namespace {

using engine::Rect;
using engine::Vec2;

TEST(Rect, CornersCenterAndFactories) {
    const Rect rect{1.0f, 2.0f, 4.0f, 6.0f};
    EXPECT_EQ(rect.Min(), (Vec2{1.0f, 2.0f}));
    // The last two numbers are a size, not a corner: 1 + 4 = 5 and 2 + 6 = 8.
    EXPECT_EQ(rect.Max(), (Vec2{5.0f, 8.0f}));
    EXPECT_EQ(rect.Center(), (Vec2{3.0f, 5.0f}));
    EXPECT_EQ(Rect::FromMinMax({1.0f, 2.0f}, {5.0f, 8.0f}), rect);
    EXPECT_EQ(Rect::FromCenter({3.0f, 5.0f}, {4.0f, 6.0f}), rect);
}

TEST(Rect, ContainsIncludesMinimumEdgesOnly) {
    const Rect rect{0.0f, 0.0f, 2.0f, 2.0f};
    EXPECT_TRUE(rect.Contains({0.0f, 0.0f}));
    EXPECT_TRUE(rect.Contains({1.9f, 1.0f}));
    // Leaving out the maximum edge means that a point on the border of two adjoining rectangles
    // belongs to just one.
    EXPECT_FALSE(rect.Contains({2.0f, 1.0f}));
    EXPECT_FALSE(rect.Contains({1.0f, 2.0f}));
    EXPECT_FALSE(rect.Contains({-0.1f, 1.0f}));
}

TEST(Rect, OverlapsNeedsSharedInterior) {
    const Rect rect{0.0f, 0.0f, 2.0f, 2.0f};
    EXPECT_TRUE(rect.Overlaps({1.0f, 1.0f, 2.0f, 2.0f}));
    EXPECT_TRUE(rect.Overlaps({0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(rect.Overlaps({2.0f, 0.0f, 1.0f, 1.0f}));
    // Spans y from -3 to 0, so it only touches the edge.
    EXPECT_FALSE(rect.Overlaps({0.0f, -3.0f, 1.0f, 3.0f}));
    EXPECT_FALSE(rect.Overlaps({5.0f, 5.0f, 1.0f, 1.0f}));
}

}  // namespace
