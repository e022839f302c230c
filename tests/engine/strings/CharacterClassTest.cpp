/*
 * Runs a table of code points through three independent checks: control, invisible and combining
 * mark. The classes may overlap, so every row states all three answers and a code point can belong
 * to two classes or to none.
 */
#include "engine/strings/CharacterClass.hpp"

#include <gtest/gtest.h>

namespace {

using namespace engine::strings;

TEST(CharacterClass, ClassifiesTheCodePointsThatNamesAreCheckedFor) {
    struct Case {
        char32_t codePoint;
        bool isControl;
        bool isInvisible;
        bool isCombiningMark;
    };
    // Several rows sit on either side of a boundary: 0x9F is a control but 0xA0 is not, and 0x036F
    // is a combining mark but 0x0370 is not. The variation selectors 0xFE0F and 0xE01EF are both
    // invisible and combining, while the spacing mark 0x0903 does not count as combining.
    const Case cases[] = {
        {U'a', false, false, false},    {U' ', false, false, false},     {0xEB, false, false, false},  // ë
        {0x00, true, false, false},     {0x1F, true, false, false},      {0x7F, true, false, false},
        {0x80, true, false, false},     {0x85, true, false, false},      {0x9F, true, false, false},
        {0xA0, false, false, false},    {0xAD, false, true, false},      {0x200B, false, true, false},
        {0x200D, false, true, false},   {0x2060, false, true, false},    {0xFEFF, false, true, false},
        {0x202E, false, true, false},   {0x2066, false, true, false},    {0x2069, false, true, false},
        {0x200F, false, true, false},   {0x061C, false, true, false},    {0x2028, false, true, false},
        {0x3164, false, true, false},   {0xFE0F, false, true, true},     {0xE0041, false, true, false},
        {0x0300, false, false, true},   {0x036F, false, false, true},    {0x0489, false, false, true},
        {0x0E49, false, false, true},   {0x20DD, false, false, true},    {0x1DFF, false, false, true},
        {0xE01EF, false, true, true},   {0x0370, false, false, false},   {0x0903, false, false, false},
        {0x1F600, false, false, false}, {0x10FFFF, false, false, false},
    };
    for (const Case& example : cases) {
        // The cast makes the code point print as a number, in hex like most of the table, so a
        // failure can be matched to its row.
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned>(example.codePoint));
        EXPECT_EQ(IsControl(example.codePoint), example.isControl);
        EXPECT_EQ(IsInvisible(example.codePoint), example.isInvisible);
        EXPECT_EQ(IsCombiningMark(example.codePoint), example.isCombiningMark);
    }
}

}  // namespace
