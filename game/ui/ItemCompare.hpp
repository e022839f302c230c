#pragma once

#include "game/model/EquippableItemSO.hpp"
#include "game/model/ItemSO.hpp"
#include "game/model/ItemTypes.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

class NetworkEquipment;

/// One short rich-text line comparing an item with what is worn in its slot: green for better,
/// red for worse, muted for neutral remarks. Reads definitions and worn slots only.
class ItemCompare {
public:
    static constexpr std::string_view Better = "#7bd85a";
    static constexpr std::string_view Worse = "#e0604c";
    static constexpr std::string_view Muted = "#a89f91";

    /// The comparable numbers of one item.
    struct Stats {
        int damage = 0;
        int defense = 0;
        int move = 0;
        int tech = 0;
        float crit = 0.0f;
        float thorns = 0.0f;
        float attacksPerSecond = 0.0f;
        bool hasSpeed = false;

        [[nodiscard]] static Stats Of(const ItemSO* item);
    };

    /// Build against the local player's equipment (none without a local player).
    [[nodiscard]] static std::string ForLocalPlayer(engine::World& world, const ItemSO* candidate);
    [[nodiscard]] static std::string Build(const ItemSO* candidate, const NetworkEquipment* equipment);
    [[nodiscard]] static std::string EquippedMessage(const EquippableItemSO& item, const EquippableItemSO* old);
    [[nodiscard]] static std::shared_ptr<const EquippableItemSO> Worn(const NetworkEquipment& equipment,
                                                                      EquipmentType type);
    [[nodiscard]] static std::vector<std::string> Diff(const EquippableItemSO& item, const EquippableItemSO& worn);

    static void AddInt(std::vector<std::string>& parts, std::string_view label, int difference);
    static void AddFloat(std::vector<std::string>& parts, std::string_view label, float difference,
                         std::string_view unit);
    static void AddPercent(std::vector<std::string>& parts, std::string_view label, float difference);
};

}  // namespace game
