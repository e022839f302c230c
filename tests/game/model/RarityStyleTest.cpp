/*
 * Pins how an item rarity is presented: its colour, hex code, label and beam flag, and the colour
 * tag wrapped around a text. A table walks the values 0 to 4, and further cases cover numbers
 * outside the enumeration and an empty text.
 */
#include "game/model/RarityStyle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::ItemRarity;
using game::RarityStyle;

TEST(RarityStyle, EachRarityHasItsColourHexAndLabel) {
    struct Case {
        int rarity;
        engine::Color32 color;
        std::string hex;
        std::string label;
        bool hasBeam;
    };
    const std::vector<Case> cases = {
        {0, {180, 186, 196, 255}, "B4BAC4", "Common", false},  {1, {95, 216, 106, 255}, "5FD86A", "Uncommon", false},
        {2, {74, 163, 255, 255}, "4AA3FF", "Rare", false},     {3, {192, 107, 255, 255}, "C06BFF", "Epic", true},
        {4, {242, 196, 90, 255}, "F2C45A", "Legendary", true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const auto rarity = static_cast<ItemRarity>(testCase.rarity);
        EXPECT_EQ(engine::Color32::FromColor(RarityStyle::ColorOf(rarity)), testCase.color);
        // Color32 holds whole bytes, so the comparison above could hide a small deviation. One
        // channel is therefore also compared as a float, such as 216 / 255 for Uncommon.
        EXPECT_FLOAT_EQ(RarityStyle::ColorOf(rarity).g, static_cast<float>(testCase.color.g) / 255.0f);
        EXPECT_EQ(RarityStyle::Hex(rarity), testCase.hex);
        EXPECT_EQ(RarityStyle::Label(rarity), testCase.label);
        EXPECT_EQ(RarityStyle::HasBeam(rarity), testCase.hasBeam);
    }
}

TEST(RarityStyle, ValuesOutsideTheEnumerationClampOrPrintTheirNumber) {
    const auto below = static_cast<ItemRarity>(-1);
    const auto above = static_cast<ItemRarity>(9);
    // Colours clamp to the nearest end, -1 to Common and 9 to Legendary, and the hex and beam
    // checks below follow suit. Only the label keeps the raw number.
    EXPECT_EQ(RarityStyle::ColorOf(below), RarityStyle::ColorOf(ItemRarity::Common));
    EXPECT_EQ(RarityStyle::ColorOf(above), RarityStyle::ColorOf(ItemRarity::Legendary));
    EXPECT_EQ(RarityStyle::Hex(above), "F2C45A");
    EXPECT_EQ(RarityStyle::Label(below), "-1");
    EXPECT_EQ(RarityStyle::Label(above), "9");
    EXPECT_FALSE(RarityStyle::HasBeam(below));
    EXPECT_TRUE(RarityStyle::HasBeam(above));
}

TEST(RarityStyle, ColoredWrapsTheTextInTheRarityTag) {
    EXPECT_EQ(RarityStyle::Colored("Rare", ItemRarity::Rare), "<color=#4AA3FF>Rare</color>");
    EXPECT_EQ(RarityStyle::Colored("", ItemRarity::Common), "<color=#B4BAC4></color>");
}

}  // namespace
