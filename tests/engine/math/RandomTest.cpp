/*
 * Checks the seeded generator and what is built on it: integer and float ranges, points in a
 * circle and shuffling. Each test makes its generators from literal seeds, so even the checks that
 * look statistical give the same outcome on every run. Several tests run two generators side by
 * side, which makes the number and order of draws behind a call part of what is checked. Changing
 * how a range or a shuffle consumes draws can therefore break tests without making the results
 * less random.
 */
#include "engine/math/Random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Random;

TEST(Random, SeedGivesTheGoldenSequence) {
    // PCG32 seeded through splitmix64; these values are the algorithm's, on every machine.
    Random random(4711);
    const std::array<std::uint32_t, 6> expected{0xac2b3701, 0x3e09f02a, 0x6ec4a734,
                                                0x00f749c0, 0x51ac830b, 0xb891f51e};
    for (const std::uint32_t value : expected) EXPECT_EQ(random.NextU32(), value);
}

TEST(Random, NextU64JoinsTwoDrawsHighFirst) {
    Random random(4711);
    // These are the first two values of the golden sequence above, the first one in the upper 32
    // bits.
    EXPECT_EQ(random.NextU64(), 0xac2b37013e09f02aULL);
}

TEST(Random, SameSeedSameSequenceAndDifferentSeedsDiffer) {
    Random first(11);
    Random second(11);
    Random other(18);
    int differences = 0;
    for (int index = 0; index < 100; ++index) {
        const int value = first.RangeInclusive(0, 1000);
        EXPECT_EQ(value, second.RangeInclusive(0, 1000));
        if (value != other.RangeInclusive(0, 1000)) ++differences;
    }
    // Two unrelated draws out of 1001 values agree about once in a thousand, so 90 of 100 leaves
    // wide room.
    EXPECT_GT(differences, 90);
}

TEST(Random, IntegerRangesReachBothEndsAndStayInside) {
    struct Case {
        int min;
        int max;
    };
    // Besides two ordinary ranges this takes a single value and reversed bounds.
    for (const Case range : {Case{0, 1}, Case{-3, 3}, Case{5, 5}, Case{7, 2}}) {
        SCOPED_TRACE(std::to_string(range.min) + ".." + std::to_string(range.max));
        Random random(4711);
        std::set<int> seen;
        for (int index = 0; index < 2000; ++index) seen.insert(random.RangeInclusive(range.min, range.max));
        // Reversed bounds are swapped.
        EXPECT_EQ(*seen.begin(), std::min(range.min, range.max));
        EXPECT_EQ(*seen.rbegin(), std::max(range.min, range.max));
        // For 7 and 2 this expects |2 - 7| + 1 = 6 distinct values, so a gap inside the range
        // fails even when both ends were seen.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(std::abs(range.max - range.min) + 1));
    }
}

TEST(Random, ExclusiveRangeNeverDrawsItsEndAndEmptyGivesMin) {
    Random random(4711);
    std::set<int> seen;
    for (int index = 0; index < 2000; ++index) seen.insert(random.RangeExclusive(2, 6));
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    EXPECT_EQ(random.RangeExclusive(4, 4), 4);
    // Unlike RangeInclusive, reversed bounds are not swapped but count as empty, so the first
    // argument comes back.
    EXPECT_EQ(random.RangeExclusive(4, 1), 4);
}

TEST(Random, FullIntRangeDoesNotOverflow) {
    Random random(1);
    for (int index = 0; index < 100; ++index) {
        // The range holds 2^32 values, one more than a 32-bit unsigned count can store. Any int
        // would be a valid result, so nothing is compared; the loop only exercises the arithmetic.
        random.RangeInclusive(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    EXPECT_EQ(random.RangeExclusive(std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max()),
              std::numeric_limits<int>::max() - 1);
}

TEST(Random, FloatRangeReachesBothEnds) {
    // 24-bit steps: with 2^25 draws both extreme steps appear with near certainty; here the
    // generator is seeded, so the outcome is fixed.
    Random random(4711);
    bool hasMin = false;
    bool hasMax = false;
    // Stops as soon as both ends have turned up; the cap of 2^26 draws only bounds a failing run.
    for (int index = 0; index < (1 << 26) && !(hasMin && hasMax); ++index) {
        const float value = random.Range(-2.0f, 3.0f);
        ASSERT_GE(value, -2.0f);
        ASSERT_LE(value, 3.0f);
        hasMin = hasMin || value == -2.0f;
        hasMax = hasMax || value == 3.0f;
    }
    EXPECT_TRUE(hasMin);
    EXPECT_TRUE(hasMax);
}

TEST(Random, ValueIsInclusiveAndValue01ExclusiveIsNot) {
    Random random(99);
    for (int index = 0; index < 100000; ++index) {
        const float inclusive = random.Value();
        // Drawn in turn from the same generator, so the two values come from different parts of
        // the stream.
        const float exclusive = random.Value01Exclusive();
        ASSERT_GE(inclusive, 0.0f);
        ASSERT_LE(inclusive, 1.0f);
        ASSERT_GE(exclusive, 0.0f);
        ASSERT_LT(exclusive, 1.0f);
    }
}

TEST(Random, ReversedFloatRangeIsSwapped) {
    Random random(3);
    for (int index = 0; index < 1000; ++index) {
        const float value = random.Range(5.0f, 1.0f);
        ASSERT_GE(value, 1.0f);
        ASSERT_LE(value, 5.0f);
    }
}

TEST(Random, InsideUnitCircleStaysInsideAndCoversEveryQuadrant) {
    Random random(4711);
    std::set<std::pair<bool, bool>> quadrants;
    float farthest = 0.0f;
    for (int index = 0; index < 10000; ++index) {
        const engine::Vec2 point = random.InsideUnitCircle();
        ASSERT_LE(point.SqrLength(), 1.0f);
        // The two sign flags name the quadrant, with zero counted as positive.
        quadrants.insert({point.x < 0.0f, point.y < 0.0f});
        farthest = std::max(farthest, point.Length());
    }
    EXPECT_EQ(quadrants.size(), 4U);
    // With points spread evenly over the area, about 2 % lie beyond 0.99, since 1 - 0.99² is
    // 0.0199. A generator that crowds the centre would fall short.
    EXPECT_GT(farthest, 0.99f);
}

TEST(Random, ShuffleKeepsEveryElementAndIsSeeded) {
    std::vector<std::string> items;
    for (int index = 0; index < 50; ++index) items.push_back("item" + std::to_string(index));
    std::vector<std::string> first = items;
    std::vector<std::string> second = items;
    Random firstRandom(4711);
    Random secondRandom(4711);
    firstRandom.Shuffle(first);
    secondRandom.Shuffle(second);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, items);
    // Sorting both sides removes the order, so a lost or doubled element still shows as a
    // difference.
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = items;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

TEST(Random, ShuffleDrawsOneKeyPerElementInOrder) {
    // The order follows the keys drawn: element i takes the i-th draw.
    Random keys(4711);
    std::vector<std::pair<std::uint32_t, int>> expected;
    for (int index = 0; index < 6; ++index) expected.emplace_back(keys.NextU32(), index);
    // Sorting the first six golden values by key gives the index order 3, 1, 4, 2, 0, 5. The
    // stable sort would leave equal keys in their original order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<int> items{0, 1, 2, 3, 4, 5};
    Random random(4711);
    random.Shuffle(items);
    for (std::size_t index = 0; index < items.size(); ++index) EXPECT_EQ(items[index], expected[index].second);
    // Both generators have to stand at the same place afterwards: six draws for six elements and
    // no extra one.
    EXPECT_EQ(random.NextU32(), keys.NextU32());
}

}  // namespace
