#include "engine/strings/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine::strings;

// U+1F600 (two UTF-16 units), "e" plus a combining acute (two code points, two units).
const std::string Grin = "\xF0\x9F\x98\x80";
const std::string CombinedE = "e\xCC\x81";
const std::string Replacement = "\xEF\xBF\xBD";

TEST(Utf8, Utf16LengthCountsCodeUnits) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},             // été
        {Grin, 2},
        {"a" + Grin + "b", 4},
        {CombinedE, 2},
        {"\xE2\x82\xAC", 1},                  // euro sign
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 4},  // thumbs up with a skin tone: two astral code points
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.text);
        EXPECT_EQ(Utf16Length(example.text), example.units);
    }
}

TEST(Utf8, MalformedBytesCountAsReplacementCharacters) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"\xFF", 1},
        {"a\x80" "b", 3},
        {"\xC0\x80", 2},          // overlong NUL: two ill-formed bytes
        {"\xED\xA0\x80", 3},      // an encoded surrogate is not UTF-8
        {"\xF0\x9F\x98", 1},      // a cut-off four-byte sequence is one maximal subpart
        {"\xF4\x90\x80\x80", 4},  // above U+10FFFF
        {"\xE2\x82" "a", 2},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(testing::PrintToString(example.text));
        EXPECT_EQ(Utf16Length(example.text), example.units);
        EXPECT_EQ(DecodeUtf8(example.text).size(), example.units);
        EXPECT_FALSE(IsValidUtf8(example.text));
    }
    EXPECT_EQ(DecodeUtf8("\xE2\x82" "a"), (std::u32string{ReplacementCharacter, U'a'}));
}

TEST(Utf8, ValidatorAcceptsWellFormedTextOnly) {
    struct Case {
        std::string text;
        bool isValid;
    };
    const Case cases[] = {
        {"", true},
        {"zo\xC3\xAB", true},
        {Replacement, true},  // an encoded U+FFFD is well formed
        {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", true},
        {std::string("a\0b", 3), true},   // NUL is a character; whether it is allowed is the caller's rule
        {"\xC1\xBF", false},              // overlong U+007F
        {"\xE0\x9F\xBF", false},          // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", false},      // overlong U+FFFF
        {"\xED\xBF\xBF", false},          // low surrogate
        {"\xF0\x9F\x98\x41", false},      // last byte not a continuation
        {"\xBF", false},                  // continuation without a lead
        {"\xF8\x88\x80\x80\x80", false},  // five-byte form
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(testing::PrintToString(example.text));
        EXPECT_EQ(IsValidUtf8(example.text), example.isValid);
    }
}

TEST(Utf8, DecodeAndEncodeRoundTrip) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC" + Grin;
    const std::u32string codePoints = DecodeUtf8(text);
    EXPECT_EQ(codePoints, (std::u32string{U'A', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(EncodeUtf8(codePoints), text);
    EXPECT_EQ(EncodeUtf8(std::u32string{0xD800, 0x110000}), Replacement + Replacement);
    EXPECT_EQ(EncodeUtf8(std::u32string{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}),
              "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}

TEST(Utf8, TruncateNeverSplitsASurrogatePair) {
    const std::string text = "ab" + Grin + "c";
    EXPECT_EQ(TruncateUtf16(text, 0), "");
    EXPECT_EQ(TruncateUtf16(text, 2), "ab");
    EXPECT_EQ(TruncateUtf16(text, 3), "ab");
    EXPECT_EQ(TruncateUtf16(text, 4), "ab" + Grin);
    EXPECT_EQ(TruncateUtf16(text, 5), text);
    EXPECT_EQ(TruncateUtf16(text, 100), text);
    // A combining mark is a code point of its own and may be cut from its letter.
    EXPECT_EQ(TruncateUtf16(CombinedE, 1), "e");
}

TEST(Utf8, SubstringKeepsOnlyWholeCodePoints) {
    const std::string text = "a" + Grin + "bc";  // units: a=0, pair=1..2, b=3, c=4
    EXPECT_EQ(Utf16Substring(text, 1, 2), Grin);
    EXPECT_EQ(Utf16Substring(text, 2, 2), "b");  // starts inside the pair
    EXPECT_EQ(Utf16Substring(text, 0, 2), "a");  // ends inside the pair
    EXPECT_EQ(Utf16Substring(text, 3, 100), "bc");
    EXPECT_EQ(Utf16Substring(text, 9, 1), "");
    EXPECT_EQ(Utf16Substring(text, 4, std::string::npos), "c");
}

TEST(Utf8, CuttingMalformedTextGivesValidText) {
    EXPECT_EQ(TruncateUtf16("a\xFF" "bc", 3), "a" + Replacement + "b");
    EXPECT_EQ(Utf16Substring("\xC0\x80xyz", 1, 2), Replacement + "x");
}

}  // namespace
