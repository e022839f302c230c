#pragma once

#include "game/model/ItemTypes.hpp"

#include <memory>
#include <string>
#include <vector>

namespace game {

/// A named number that an item shows as an extra line of its panel text.
struct ItemParameterSO {
    std::string parameterName;

    [[nodiscard]] const std::string& ParameterName() const { return parameterName; }
    /// The number as plain text: the shortest decimal that reads back as the same float.
    [[nodiscard]] std::string FormatValue(float value) const;
};

/// One parameter line of an item; records are equal when they name the same parameter asset.
struct ItemParameter {
    std::shared_ptr<const ItemParameterSO> itemParameter;
    float value = 0.0f;

    bool operator==(const ItemParameter& other) const { return itemParameter == other.itemParameter; }
};

/// The base item definition: shared, read-only data keyed by ItemID. Sprites are asset names,
/// empty for none.
class ItemSO {
public:
    virtual ~ItemSO() = default;

    [[nodiscard]] virtual std::string GetDescription() const;
    /// Name without surrounding white space, or the asset's own name when Name is blank.
    [[nodiscard]] std::string DisplayName() const;

    std::string assetName;
    bool IsConsumable = false;
    bool IsStackable = false;
    int MaxStackSize = 1;
    std::string Name;
    ItemRarity Rarity = ItemRarity::Common;
    std::string Description;
    float magnetRange = 1.5f;
    float magnetSpeed = 3.0f;
    int ItemID = 0;
    int Price = 0;
    std::string SlotSprite;
    std::string DropSprite;
    std::vector<ItemParameter> DefaultParametersList;
};

using ItemPtr = std::shared_ptr<const ItemSO>;

}  // namespace game
