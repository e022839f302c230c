/*
 * Checks the free math helpers against values worked out by hand: rounding, clamped interpolation,
 * movement towards a target, wrapping, angles and noise. The tests share no state, and each call
 * stands alone except in the SmoothDamp test, which feeds position and velocity from one frame
 * into the next. Much of the weight lies on edge input such as NaN, zero-length ranges, negative
 * time and values too large for an int.
 */
#include "engine/math/MathUtil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

namespace math = engine::math;

TEST(MathUtil, RoundToIntTakesHalvesToEven) {
    struct Case {
        double value;
        int expected;
    };
    // Halves go to the even neighbour, so 0.5 gives 0 but 1.5 gives 2. The two 1e12 cases must
    // saturate, because converting an out-of-range floating value to int is undefined in C++.
    const Case cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {3.5, 4},   {-0.5, 0},  {-1.5, -2},
                          {-2.5, -2}, {0.49, 0},  {0.51, 1}, {-0.51, -1}, {7.0, 7},  {1e12, std::numeric_limits<int>::max()},
                          {-1e12, std::numeric_limits<int>::min()}};
    for (const Case& example : cases) {
        SCOPED_TRACE(std::to_string(example.value));
        EXPECT_EQ(math::RoundToInt(example.value), example.expected);
        EXPECT_EQ(math::RoundToInt(static_cast<float>(example.value)), example.expected);
    }
    // NaN has no nearest integer, so it has a fixed result instead of an undefined conversion.
    EXPECT_EQ(math::RoundToInt(std::nanf("")), 0);
    EXPECT_EQ(math::Round(2.5f), 2.0f);
}

TEST(MathUtil, ClampLerpAndInverseLerpClampTheirParameter) {
    EXPECT_EQ(math::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(math::Clamp(-1, 0, 3), 0);
    EXPECT_EQ(math::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(math::Lerp(2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_EQ(math::Lerp(2.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_EQ(math::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ(math::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_EQ(math::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // Equal ends would make this 0 / 0, which is NaN; the result is 0 instead.
    EXPECT_EQ(math::InverseLerp(4.0f, 4.0f, 4.0f), 0.0f);
}

TEST(MathUtil, MoveTowardsNeverOvershoots) {
    EXPECT_EQ(math::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(math::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_EQ(math::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    // The target is 5 away (3-4-5 triangle), so a step of 2.5 covers half of each axis.
    const engine::Vec2 step = math::MoveTowards({0.0f, 0.0f}, {3.0f, 4.0f}, 2.5f);
    EXPECT_FLOAT_EQ(step.x, 1.5f);
    EXPECT_FLOAT_EQ(step.y, 2.0f);
    EXPECT_EQ(math::MoveTowards(engine::Vec2{1.0f, 1.0f}, engine::Vec2{1.0f, 2.0f}, 5.0f), (engine::Vec2{1.0f, 2.0f}));
    // Distance and step are both zero here, so scaling by step / distance would give NaN.
    EXPECT_EQ(math::MoveTowards(engine::Vec2{1.0f, 1.0f}, engine::Vec2{1.0f, 1.0f}, 0.0f), (engine::Vec2{1.0f, 1.0f}));
}

TEST(MathUtil, SmoothDampSettlesWithoutOvershootAndKeepsItsTopSpeed) {
    const engine::Vec2 target{10.0f, 0.0f};
    engine::Vec2 at{};
    // Declared outside the loop so that the speed can carry over from frame to frame.
    engine::Vec2 velocity{};
    float farthest = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        const engine::Vec2 before = at;
        at = engine::math::SmoothDamp(at, target, velocity, 0.3f, 14.0f, 1.0f / 60.0f);
        // A top speed of 14 allows 14 / 60, about 0.233 units, per frame; the small extra absorbs
        // float rounding.
        EXPECT_LE((at - before).Length(), 14.0f / 60.0f + 1e-4f) << "frame " << frame;
        farthest = std::max(farthest, at.x);
    }
    EXPECT_LE(farthest, target.x) << "never past the target";
    EXPECT_NEAR(at.x, target.x, 0.01f) << "settled after 2 s";
    EXPECT_EQ(engine::math::SmoothDamp(at, target, velocity, 0.3f, 14.0f, 0.0f), at) << "no time, no move";
}

TEST(MathUtil, SmoothStepIsTheHermiteOnClampedT) {
    EXPECT_EQ(math::SmoothStep(0.0f, 10.0f, 0.0f), 0.0f);
    EXPECT_EQ(math::SmoothStep(0.0f, 10.0f, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(math::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    // 3t² - 2t³ at 0.25 is 0.1875 - 0.03125 = 0.15625, times the range of 10.
    EXPECT_FLOAT_EQ(math::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);
    EXPECT_EQ(math::SmoothStep(2.0f, 4.0f, 7.0f), 4.0f);
    EXPECT_EQ(math::SmoothStep(2.0f, 4.0f, -7.0f), 2.0f);
}

TEST(MathUtil, RepeatAndPingPongWrapNegativeTimeToo) {
    EXPECT_FLOAT_EQ(math::Repeat(7.5f, 3.0f), 1.5f);
    // std::fmod would keep the sign and give -1; wrapping has to land in 0 to 3.
    EXPECT_FLOAT_EQ(math::Repeat(-1.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(math::PingPong(1.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(math::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(math::PingPong(4.0f, 2.0f), 0.0f);
    // The full cycle is 4 long, so -1 sits where 3 does, on the way back down, and gives 1.
    EXPECT_FLOAT_EQ(math::PingPong(-1.0f, 2.0f), 1.0f);
}

TEST(MathUtil, AnglesInDegrees) {
    EXPECT_FLOAT_EQ(math::Atan2Degrees(1.0f, 0.0f), 90.0f);
    EXPECT_FLOAT_EQ(math::Atan2Degrees(0.0f, -1.0f), 180.0f);
    EXPECT_FLOAT_EQ(math::Atan2Degrees(-1.0f, 0.0f), -90.0f);
    // 350 - 10 = 340 is the long way round; one turn less gives -20.
    EXPECT_FLOAT_EQ(math::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(math::DeltaAngle(350.0f, 10.0f), 20.0f);
    // An exact half turn comes out positive, not as -180.
    EXPECT_FLOAT_EQ(math::DeltaAngle(0.0f, 180.0f), 180.0f);
    EXPECT_FLOAT_EQ(math::DeltaAngle(0.0f, 720.0f + 90.0f), 90.0f);
}

TEST(MathUtil, ApproximatelyIsRelative) {
    EXPECT_TRUE(math::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(math::Approximately(1.0f, 1.001f));
    // Neighbouring floats near 100000 are about 0.008 apart, so these two differ, yet 0.05 is
    // within a tolerance that grows with the values.
    EXPECT_TRUE(math::Approximately(100000.0f, 100000.05f));
    EXPECT_TRUE(math::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(math::Approximately(0.0f, 1e-30f));
}

TEST(MathUtil, PerlinNoiseStaysInUnitRangeAndIsSmooth) {
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int row = -200; row < 200; ++row) {
        for (int column = -200; column < 200; ++column) {
            const float x = column * 0.137f;
            const float y = row * 0.219f;
            const float value = math::PerlinNoise(x, y);
            ASSERT_GE(value, 0.0f);
            ASSERT_LE(value, 1.0f);
            // Less than 0.01 change over a 0.001 step rules out jumps, for instance where one
            // noise cell meets the next.
            ASSERT_LT(std::fabs(value - math::PerlinNoise(x + 0.001f, y)), 0.01f);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    // Without these two checks a function that returned a constant 0.5 would pass the loop.
    EXPECT_LT(lowest, 0.2f);
    EXPECT_GT(highest, 0.8f);
    // At whole coordinates gradient noise has zero offset to its lattice point, so it sits at the
    // middle of the range.
    EXPECT_EQ(math::PerlinNoise(3.0f, -7.0f), 0.5f);
    EXPECT_NE(math::PerlinNoise(0.3f, 0.6f), math::PerlinNoise(0.6f, 0.3f));
    EXPECT_EQ(math::PerlinNoise(1e30f, std::nanf("")), 0.5f);
}

}  // namespace
