#pragma once

#include "engine/math/Color.hpp"

#include "game/model/ItemTypes.hpp"

#include <array>
#include <string>
#include <string_view>

namespace game {

/// One look per rarity, shared by the bag, shop, pickup feed, frames and loot glow.
class RarityStyle {
public:
    static constexpr std::array<engine::Color32, 5> Colors{{
        {180, 186, 196, 255},
        {95, 216, 106, 255},
        {74, 163, 255, 255},
        {192, 107, 255, 255},
        {242, 196, 90, 255},
    }};

    /// The colour of the rarity clamped to Common..Legendary.
    [[nodiscard]] static engine::Color ColorOf(ItemRarity rarity);
    /// Upper-case RRGGBB of ColorOf.
    [[nodiscard]] static std::string Hex(ItemRarity rarity);
    /// The rarity's name, or its number for a value outside the enumeration.
    [[nodiscard]] static std::string Label(ItemRarity rarity);
    [[nodiscard]] static std::string Colored(std::string_view text, ItemRarity rarity);
    /// Epic and legendary loot shows a light beam.
    [[nodiscard]] static bool HasBeam(ItemRarity rarity);
};

}  // namespace game
