#include "engine/strings/WhiteSpace.hpp"

#include "engine/strings/Utf8.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace engine::strings;

const std::set<char32_t> DotNetWhiteSpace{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,
                                          0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                          0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                                          0x3000};

TEST(WhiteSpace, MatchesTheDotNetSetExactly) {
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        if (IsWhiteSpace(codePoint) != DotNetWhiteSpace.contains(codePoint)) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(codePoint);
        }
    }
    // Zero-width space and the byte order mark look blank but are not white space.
    EXPECT_FALSE(IsWhiteSpace(0x200B));
    EXPECT_FALSE(IsWhiteSpace(0xFEFF));
    EXPECT_FALSE(IsWhiteSpace(0x180E));
}

TEST(WhiteSpace, TrimRemovesTheWholeSetFromBothEnds) {
    const std::string blanks = EncodeUtf8(U"\u3000\u00A0\t\u2028 \u0085");
    EXPECT_EQ(Trim(blanks + "a b" + blanks), "a b");
    EXPECT_EQ(Trim("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // U+200B stays
    EXPECT_EQ(Trim(blanks), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim(" \xFF "), "\xFF");  // malformed bytes are kept, not white space
    EXPECT_EQ(Trim("\xC2"), "\xC2");    // a cut-off sequence at the end is not white space
}

TEST(WhiteSpace, IsNullOrWhiteSpace) {
    EXPECT_TRUE(IsNullOrWhiteSpace(""));
    EXPECT_TRUE(IsNullOrWhiteSpace(EncodeUtf8(U" \u2003\r\n")));
    EXPECT_FALSE(IsNullOrWhiteSpace(EncodeUtf8(U" \u200B ")));
    EXPECT_FALSE(IsNullOrWhiteSpace(" . "));
}

}  // namespace
