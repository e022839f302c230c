/*
 * Checks the conversion between records and JSON text in both directions. A record lists its keys
 * and members once, in a Fields template, and ToJson and FromJson both work from that list.
 * Reading yields an outcome, a record and an error text, and the outcome separates absent data
 * from data that cannot be read.
 */
#include "engine/json/Json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Slot {
    std::int32_t slotIndex = 0;
    std::int32_t itemId = 0;

    // The visitor type is a template parameter, so this one list serves writing and reading. The
    // string is the key in the JSON, so changing it breaks text already written.
    template <class V>
    void Fields(V& v) {
        v("slotIndex", slotIndex);
        v("itemId", itemId);
    }
};

// Has one member for each kind of value under test. The non-zero defaults show whether a key was
// really read, and zeta stands before alpha so that sorted keys would be noticed.
struct Sample {
    std::int32_t zeta = 7;
    std::string alpha = "default";
    bool isReady = false;
    std::vector<std::int32_t> numbers;
    // Optional, so that an absent list and an empty one stay different.
    std::optional<std::vector<Slot>> slots;
    std::optional<Slot> best;

    template <class V>
    void Fields(V& v) {
        v("zeta", zeta);
        v("alpha", alpha);
        v("isReady", isReady);
        v("numbers", numbers);
        v("slots", slots);
        v("best", best);
    }
};

using engine::json::FromJson;
using engine::json::ReadOutcome;
using engine::json::ToJson;

TEST(Json, WritesOneKeyPerFieldInDeclarationOrder) {
    Sample sample;
    sample.slots = std::vector<Slot>{{3, 42}};
    EXPECT_EQ(ToJson(sample), R"({"zeta":7,"alpha":"default","isReady":false,"numbers":[],)"
                              R"("slots":[{"slotIndex":3,"itemId":42}],"best":null})");
}

TEST(Json, RoundTripKeepsEveryField) {
    Sample sample;
    sample.zeta = -5;
    // Mixes a non-ASCII letter with a double quote, which has to be escaped or it would end the
    // JSON string early.
    sample.alpha = "Ä\"<b>';--";
    sample.isReady = true;
    sample.numbers = {1, 2, 3};
    sample.slots = std::vector<Slot>{};
    sample.best = Slot{1, 2};
    auto read = FromJson<Sample>(ToJson(sample));
    ASSERT_TRUE(read.HasRecord()) << read.error;
    EXPECT_EQ(read.record.zeta, -5);
    EXPECT_EQ(read.record.alpha, sample.alpha);
    EXPECT_TRUE(read.record.isReady);
    EXPECT_EQ(read.record.numbers, (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_TRUE(read.record.slots.has_value());
    EXPECT_TRUE(read.record.slots->empty());
    ASSERT_TRUE(read.record.best.has_value());
    EXPECT_EQ(read.record.best->itemId, 2);
}

TEST(Json, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    // A null counts like a missing key, so zeta keeps its default 7.
    auto read = FromJson<Sample>(R"({"alpha":"set","extra":{"deep":[1,2]},"zeta":null})");
    ASSERT_TRUE(read.HasRecord()) << read.error;
    EXPECT_EQ(read.record.alpha, "set");
    EXPECT_EQ(read.record.zeta, 7);
    EXPECT_TRUE(read.record.numbers.empty());
    EXPECT_FALSE(read.record.slots.has_value());
    EXPECT_FALSE(read.record.best.has_value());
}

TEST(Json, MissingListStaysDistinctFromEmptyList) {
    auto missing = FromJson<Sample>(R"({})");
    auto empty = FromJson<Sample>(R"({"slots":[]})");
    auto null = FromJson<Sample>(R"({"slots":null})");
    ASSERT_TRUE(missing.HasRecord() && empty.HasRecord() && null.HasRecord());
    EXPECT_FALSE(missing.record.slots.has_value());
    EXPECT_FALSE(null.record.slots.has_value());
    ASSERT_TRUE(empty.record.slots.has_value());
    EXPECT_TRUE(empty.record.slots->empty());
}

TEST(Json, TellsNoRecordUnreadableAndRecordApart) {
    struct Case {
        const char* text;
        ReadOutcome outcome;
    };
    // Numbers must fit their field exactly: 1.5 is not rounded, and 4294967296, which is 2^32, is
    // not cut down to 0. The lowest 32-bit value, -2147483648, still fits. One wrong type deep
    // inside a list makes the whole text unreadable.
    const Case cases[] = {
        {"", ReadOutcome::NoRecord},
        {"  \n", ReadOutcome::NoRecord},
        {"null", ReadOutcome::NoRecord},
        {"{}", ReadOutcome::Record},
        {"{", ReadOutcome::Unreadable},
        {"not json", ReadOutcome::Unreadable},
        {"[1,2]", ReadOutcome::Unreadable},
        {"42", ReadOutcome::Unreadable},
        {R"({"zeta":"seven"})", ReadOutcome::Unreadable},
        {R"({"zeta":1.5})", ReadOutcome::Unreadable},
        {R"({"zeta":4294967296})", ReadOutcome::Unreadable},
        {R"({"isReady":1})", ReadOutcome::Unreadable},
        {R"({"numbers":{"a":1}})", ReadOutcome::Unreadable},
        {R"({"slots":[{"itemId":"x"}]})", ReadOutcome::Unreadable},
        {R"({"zeta":-2147483648})", ReadOutcome::Record},
        {R"({} trailing)", ReadOutcome::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = FromJson<Sample>(c.text);
        EXPECT_EQ(read.outcome, c.outcome);
        if (c.outcome == ReadOutcome::Unreadable) {
            EXPECT_FALSE(read.error.empty());
        }
    }
}

TEST(Json, UnreadableCarriesTheParserMessageAndDefaults) {
    auto read = FromJson<Sample>(R"({"alpha":"x", "zeta": })");
    ASSERT_TRUE(read.IsUnreadable());
    EXPECT_NE(read.error.find("parse error"), std::string::npos) << read.error;
    // alpha stood before the error, yet its value "x" is not kept: a failed read hands back
    // defaults, not a half-filled record.
    EXPECT_EQ(read.record.alpha, "default");
}

TEST(Json, InvalidUtf8IsWrittenWithoutThrowing) {
    Sample sample;
    // The bytes ff and fe never occur in valid UTF-8. What replaces them is left open; the result
    // only has to be readable again.
    sample.alpha = std::string("bad \xff\xfe bytes");
    std::string text = ToJson(sample);
    EXPECT_TRUE(FromJson<Sample>(text).HasRecord());
}

TEST(Json, DeepNestingIsUnreadableOrReadWithoutCrashing) {
    // A parser that calls itself for each bracket could run out of stack here. The brackets are
    // never closed, so unreadable is the only right outcome.
    std::string deep(100000, '[');
    auto read = FromJson<Sample>(deep);
    EXPECT_TRUE(read.IsUnreadable());
}

}  // namespace
