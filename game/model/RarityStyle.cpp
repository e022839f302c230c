/*
 * Maps a rarity to its colour, label and markup. Colored wraps text in the tag built from Hex,
 * which takes its colour from ColorOf.
 */
#include "game/model/RarityStyle.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace game {

namespace {

// Clamping keeps the table index valid for numbers outside the enumeration: 7 takes the Legendary
// entry and -1 the Common one.
engine::Color32 Color32Of(ItemRarity rarity) {
    const int index = std::clamp(static_cast<int>(rarity), 0, static_cast<int>(RarityStyle::Colors.size()) - 1);
    return RarityStyle::Colors[static_cast<std::size_t>(index)];
}

}  // namespace

engine::Color RarityStyle::ColorOf(ItemRarity rarity) { return Color32Of(rarity).ToColor(); }

std::string RarityStyle::Hex(ItemRarity rarity) {
    const engine::Color32 color = engine::Color32::FromColor(ColorOf(rarity));
    // Two padded digits per channel always give six characters, so 95 becomes 5F; alpha is
    // dropped.
    return fmt::format("{:02X}{:02X}{:02X}", color.r, color.g, color.b);
}

std::string RarityStyle::Label(ItemRarity rarity) {
    switch (rarity) {
        case ItemRarity::Common:
            return "Common";
        case ItemRarity::Uncommon:
            return "Uncommon";
        case ItemRarity::Rare:
            return "Rare";
        case ItemRarity::Epic:
            return "Epic";
        case ItemRarity::Legendary:
            return "Legendary";
    }
    return std::to_string(static_cast<int>(rarity));
}

std::string RarityStyle::Colored(std::string_view text, ItemRarity rarity) {
    return fmt::format("<color=#{}>{}</color>", Hex(rarity), text);
}

// Compares the raw number, so values beyond Legendary also get the beam.
bool RarityStyle::HasBeam(ItemRarity rarity) { return static_cast<int>(rarity) > 2; }

}  // namespace game
