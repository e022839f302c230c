#include "engine/math/Format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using engine::Format;

struct Case {
    double value;
    const char* expected;
};

TEST(Format, WholeRoundsHalvesAwayFromZero) {
    // -0.4 prints "0": a value that rounds to zero shows no sign (newer .NET runtimes would print
    // "-0" here; we keep the plain zero a player expects).
    const Case cases[] = {{0.5, "1"},     {1.5, "2"},   {2.5, "3"},     {-0.5, "-1"}, {-2.5, "-3"},
                          {2.49, "2"},    {0.0, "0"},   {1234567.0, "1234567"}, {99.5, "100"},
                          {-0.4, "0"},    {-0.0, "0"}};
    for (const Case& example : cases) {
        SCOPED_TRACE(example.value);
        EXPECT_EQ(Format::Whole(example.value), example.expected);
        EXPECT_EQ(Format::Whole(static_cast<float>(example.value)), example.expected);
    }
    EXPECT_EQ(Format::Whole(-42), "-42");
}

TEST(Format, UpToOneDecimalDropsTheTrailingZero) {
    const Case cases[] = {{1.5, "1.5"},  {2.0, "2"},   {1.96, "2"},   {-0.3, "-0.3"}, {0.25, "0.3"},
                          {-0.25, "-0.3"}, {0.04, "0"}, {-0.04, "0"}, {12.34, "12.3"}, {9.95, "10"}};
    for (const Case& example : cases) {
        SCOPED_TRACE(example.value);
        EXPECT_EQ(Format::UpToOneDecimal(example.value), example.expected);
        EXPECT_EQ(Format::UpToOneDecimal(static_cast<float>(example.value)), example.expected);
    }
}

TEST(Format, OneDecimalAlwaysShowsOneDecimal) {
    const Case cases[] = {{2.0, "2.0"},   {1.25, "1.3"}, {-1.25, "-1.3"}, {0.05, "0.1"},
                          {-0.04, "0.0"}, {16.67, "16.7"}, {999.96, "1000.0"}};
    for (const Case& example : cases) {
        SCOPED_TRACE(example.value);
        EXPECT_EQ(Format::OneDecimal(example.value), example.expected);
        EXPECT_EQ(Format::OneDecimal(static_cast<float>(example.value)), example.expected);
    }
}

TEST(Format, TwoDigitsPadsAfterTheSign) {
    const Case cases[] = {{5.0, "05"}, {-5.0, "-05"}, {0.0, "00"}, {59.5, "60"}, {123.0, "123"}, {4.5, "05"}};
    for (const Case& example : cases) {
        SCOPED_TRACE(example.value);
        EXPECT_EQ(Format::TwoDigits(example.value), example.expected);
        EXPECT_EQ(Format::TwoDigits(static_cast<float>(example.value)), example.expected);
    }
    EXPECT_EQ(Format::TwoDigits(7), "07");
    EXPECT_EQ(Format::TwoDigits(-7), "-07");
}

TEST(Format, SignedShowsTheSignExceptForZero) {
    // A value that rounds to zero takes the zero section, in both directions: "0", never "-0".
    const Case cases[] = {{3.0, "+3"}, {-3.0, "-3"}, {0.0, "0"},   {-0.4, "0"},  {0.4, "0"},
                          {0.5, "+1"}, {-0.5, "-1"}, {2.5, "+3"}, {-2.5, "-3"}};
    for (const Case& example : cases) {
        SCOPED_TRACE(example.value);
        EXPECT_EQ(Format::Signed(example.value), example.expected);
        EXPECT_EQ(Format::Signed(static_cast<float>(example.value)), example.expected);
    }
    EXPECT_EQ(Format::Signed(12), "+12");
    EXPECT_EQ(Format::Signed(0), "0");
    EXPECT_EQ(Format::Signed(std::numeric_limits<int>::min()), "-2147483648");
}

TEST(Format, GroupedSeparatesThousands) {
    EXPECT_EQ(Format::Grouped(1234.5), "1,235");
    EXPECT_EQ(Format::Grouped(-1000000.0), "-1,000,000");
    EXPECT_EQ(Format::Grouped(999), "999");
    EXPECT_EQ(Format::Grouped(1000), "1,000");
}

TEST(Format, RoundsTheDecimalAsWrittenNotTheBinaryValue) {
    // 0.15, 1.15 and 0.35f lie just below their decimals in binary; the formats see 15 (double)
    // or 7 (float) significant digits first, so the written half rounds up.
    EXPECT_EQ(Format::OneDecimal(0.15), "0.2");
    EXPECT_EQ(Format::UpToOneDecimal(1.15), "1.2");
    EXPECT_EQ(Format::OneDecimal(0.35f), "0.4");
    EXPECT_EQ(Format::UpToOneDecimal(-0.35f), "-0.4");
    // A float widened to double keeps its binary value: formatted as a float it reads 0.35.
    EXPECT_EQ(Format::OneDecimal(static_cast<double>(0.35f)), "0.3");
}

TEST(Format, NonFiniteValuesHaveTheirSymbols) {
    EXPECT_EQ(Format::Whole(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(Format::OneDecimal(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(Format::Signed(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(Format, LargeValuesKeepEveryIntegerDigit) {
    EXPECT_EQ(Format::Whole(1e20), "100000000000000000000");
    EXPECT_EQ(Format::OneDecimal(123456789.0), "123456789.0");
    // A float only has 7 significant digits to show.
    EXPECT_EQ(Format::Whole(123456789.0f), "123456800");
}

}  // namespace
