/*
 * Turns a zone name into its enum value by scanning a small fixed table. The match is exact and
 * case-sensitive; anything else, including an empty name, gives no value.
 */
#include "game/match/Zone.hpp"

#include <array>
#include <utility>

namespace game {

std::optional<Zone> ZoneFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Zone>, 6> Names{{
        {"Grass", Zone::Grass},
        {"Path", Zone::Path},
        {"Plaza", Zone::Plaza},
        {"Water", Zone::Water},
        {"Forest", Zone::Forest},
        {"Decor", Zone::Decor},
    }};
    for (const auto& [zoneName, zone] : Names) {
        if (zoneName == name) return zone;
    }
    return std::nullopt;
}

}  // namespace game
