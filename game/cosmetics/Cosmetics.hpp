#pragma once

#include "game/model/CosmeticItemSO.hpp"

#include <array>
#include <memory>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class LobbyPlayer;

/// The cosmetic tables, the ownership rule and the device's saved choices. Ownership is the lobby
/// record's list of unlocked item ids; the free defaults need no item.
class Cosmetics {
public:
    using Kind = CosmeticItemSO::Kind;

    static constexpr std::array<std::string_view, 6> Looks{"original", "brown_hair", "blond_fringe",
                                                           "bandana",  "bearded",    "redhead"};
    static constexpr std::array<std::string_view, 5> Trails{"None", "Golden Sparks", "Ember Trail", "Frost Trail",
                                                            "Shadow Aura"};
    static constexpr std::array<std::string_view, 7> Faces{"DEFAULT", "HAPPY", "ANGRY", "SHADES",
                                                           "WINK",    "SHOCKED", "SCAR"};
    static constexpr const char* LookPrefKey = "quorvane_appearance";
    static constexpr const char* TrailPrefKey = "quorvane_trail";
    static constexpr const char* FacePrefKey = "quorvane_face";

    /// Entries in the table of the kind.
    [[nodiscard]] static int CountOf(Kind kind);
    [[nodiscard]] static bool IsFreeLook(int index) { return index < 2; }
    [[nodiscard]] static bool IsFree(Kind kind, int index);

    /// The first cosmetic of that kind and index in the World's item database; none without one.
    [[nodiscard]] static std::shared_ptr<const CosmeticItemSO> Find(const engine::World& world, Kind kind, int index);
    /// Free defaults always; otherwise the record's unlocked list holds the matching item's id.
    [[nodiscard]] static bool Owns(const LobbyPlayer* player, Kind kind, int index);
    [[nodiscard]] static bool OwnsItem(const LobbyPlayer* player, int itemId);

    /// The device's choice of the kind, clamped to its table.
    [[nodiscard]] static int SavedChoice(engine::World& world, Kind kind);
    /// Writes and saves the choice at once; a failed save is ignored.
    static void SetSavedChoice(engine::World& world, Kind kind, int index);

    /// The local player's lobby record; none before the connection and after a logout.
    [[nodiscard]] static LobbyPlayer* LocalLobbyPlayer(const engine::World& world);
    /// Stores the choice and sends it to the server; nothing without a local lobby record.
    static void Wear(engine::World& world, Kind kind, int index);
    /// Wears the cosmetic, or takes it off when it is the one worn: says which on the toast and
    /// plays the equip sound. Nothing without an item.
    static void ToggleWear(engine::World& world, const CosmeticItemSO* item);
};

}  // namespace game
