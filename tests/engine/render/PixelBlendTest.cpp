/*
 * Checks the CPU pixel routines on plain arrays, with neither SDL nor a World. BlendPixels is
 * compared exactly with a slow per-channel formula over random pixels, for several tints, places
 * and clips, and it must leave pixels outside them alone. It takes the row spans that VisibleSpans
 * finds, which have a test of their own, as does the whole-factor enlargement by BlowUpPixels.
 */
#include "engine/render/PixelBlend.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using engine::Color32;

/// Straight alpha the long way: tint each channel, then source·a + target·(1 − a), rounded once.
Color32 Expected(Color32 source, Color32 target, Color32 tint) {
    // Adding 127 before dividing by 255 rounds to the nearest. A red of 200 tinted by 90 gives
    // 18127 / 255 = 71; at alpha 128 over a target red of 10 that becomes (71 * 128 + 10 * 127 +
    // 127) / 255 = 41. The two weights add up to 255, so the result always fits a byte.
    auto divide = [](unsigned value) { return static_cast<std::uint8_t>((value + 127) / 255); };
    const unsigned alpha = divide(source.a * tint.a);
    const unsigned rest = 255 - alpha;
    return {divide(divide(source.r * tint.r) * alpha + target.r * rest),
            divide(divide(source.g * tint.g) * alpha + target.g * rest),
            divide(divide(source.b * tint.b) * alpha + target.b * rest), divide(255 * alpha + target.a * rest)};
}

Color32 RandomColor(std::mt19937& random) {
    const auto byte = [&random] { return static_cast<std::uint8_t>(random() & 0xff); };
    // A third clear and a third opaque, so that runs of both occur.
    const unsigned kind = random() % 3;
    const std::uint8_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : byte();
    return {byte(), byte(), byte(), alpha};
}

// The place is where the 21x4 source part lands in the target, and may start at negative
// coordinates; only pixels in both place and clip may change.
struct BlendCase {
    const char* name;
    Color32 tint;
    engine::PixelRect place;
    engine::PixelRect clip;
};

class BlendPixelsTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendPixelsTest, MatchesTheStraightforwardBlendInsideThePlaceAndClipOnly) {
    const BlendCase& test = GetParam();
    // A fixed seed, so every run blends the same pixels and a failure can be repeated.
    std::mt19937 random(7);
    // The part drawn starts at column 2 and row 1 and is 21 by 4, so it ends exactly at the
    // source's last column and row. Reading one pixel too far would leave the row.
    constexpr int Width = 23;  // rows of 21 drawn: eight pixels at a time, then four, then the last one
    constexpr int Height = 5;
    std::vector<Color32> source(Width * Height);
    for (Color32& pixel : source) pixel = RandomColor(random);
    const std::vector<engine::RowSpan> spans = engine::VisibleSpans(source.data(), Width, Height);
    constexpr int TargetWidth = 30;
    constexpr int TargetHeight = 8;
    std::vector<Color32> target(TargetWidth * TargetHeight);
    for (Color32& pixel : target) pixel = RandomColor(random);
    // Blending overwrites the target in place, and the expected value needs the old pixel.
    const std::vector<Color32> before = target;
    // The source rectangle starts at (2, 1) in the source.
    engine::BlendPixels({source.data(), Width, spans.data()}, 2, 1, {target.data(), TargetWidth, TargetHeight, TargetWidth},
                        test.place, test.clip, test.tint);
    for (int y = 0; y < TargetHeight; ++y) {
        for (int x = 0; x < TargetWidth; ++x) {
            const bool isInside = x >= test.place.x && x < test.place.x + test.place.width && y >= test.place.y &&
                                  y < test.place.y + test.place.height && x >= test.clip.x &&
                                  x < test.clip.x + test.clip.width && y >= test.clip.y && y < test.clip.y + test.clip.height;
            const Color32 old = before[static_cast<std::size_t>(y * TargetWidth + x)];
            // A lambda, so that the source is indexed only for pixels inside: elsewhere the index
            // could fall outside the array. With the place at (-4, -2), target pixel (0, 0) comes
            // from source pixel (6, 3), index 3 * 23 + 6 = 75.
            auto from = [&] { return source[static_cast<std::size_t>((y - test.place.y + 1) * Width + x - test.place.x + 2)]; };
            const Color32 expected = isInside ? Expected(from(), old, test.tint) : old;
            ASSERT_EQ(target[static_cast<std::size_t>(y * TargetWidth + x)], expected) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlendPixelsTest,
    ::testing::Values(BlendCase{"plain", {255, 255, 255, 255}, {3, 2, 21, 4}, {0, 0, 30, 8}},
                      BlendCase{"tinted", {200, 90, 255, 128}, {3, 2, 21, 4}, {0, 0, 30, 8}},
                      BlendCase{"clipped", {255, 255, 255, 255}, {3, 2, 21, 4}, {6, 3, 9, 2}},
                      BlendCase{"overTheTargetsEdges", {255, 255, 255, 255}, {-4, -2, 21, 4}, {-10, -10, 50, 50}},
                      BlendCase{"clippedAway", {255, 255, 255, 255}, {3, 2, 21, 4}, {25, 0, 5, 8}}),
    [](const auto& info) { return info.param.name; });

TEST(VisibleSpans, RowsKeepFromTheirFirstToTheirLastPixelThatIsNotClear) {
    // Clear but not black, and the seen pixel has the smallest alpha above zero: alpha alone
    // decides.
    const Color32 clear{9, 9, 9, 0};
    const Color32 seen{1, 2, 3, 1};
    const std::vector<Color32> pixels{clear, seen, clear, seen, clear,  //
                                      clear, clear, clear, clear, clear,  //
                                      seen, clear, clear, clear, clear};
    const auto spans = engine::VisibleSpans(pixels.data(), 5, 3);
    ASSERT_EQ(spans.size(), 3U);
    EXPECT_EQ(spans[0].begin, 1);
    // The end is one past the last seen pixel, and the clear pixel at 2 stays within the span. For
    // a row with nothing to see only begin == end is promised, not where.
    EXPECT_EQ(spans[0].end, 4);
    EXPECT_EQ(spans[1].begin, spans[1].end);
    EXPECT_EQ(spans[2].begin, 0);
    EXPECT_EQ(spans[2].end, 1);
}

TEST(BlowUpPixels, EveryPixelBecomesAWholeBlockCutAtTheTargetsEdges) {
    const std::vector<Color32> source{{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255},
                                      {4, 0, 0, 255}, {5, 0, 0, 255}, {6, 0, 0, 255}};
    for (const int scale : {2, 3}) {
        SCOPED_TRACE(scale);
        const int width = 3 * scale - 1;  // the last column and row of blocks are cut
        // At scale 2 the target is 5x3 instead of 6x4. Its pixel (4, 2) then belongs to source
        // pixel (2, 1), index 1 * 3 + 2 = 5.
        const int height = 2 * scale - 1;
        std::vector<Color32> target(static_cast<std::size_t>(width * height));
        engine::BlowUpPixels(source.data(), 3, 2, scale, {target.data(), width, height, width});
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(target[static_cast<std::size_t>(y * width + x)], source[static_cast<std::size_t>(y / scale * 3 + x / scale)])
                    << x << "," << y;
            }
        }
    }
}

}  // namespace

namespace engine {

inline void PrintTo(const Color32& color, std::ostream* stream) {
    *stream << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}

}  // namespace engine
