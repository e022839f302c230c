#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include "game/model/ArmorItemSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/ItemSO.hpp"
#include "game/model/MaterialItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// Turns item ids into their definitions. One live database per World; it registers its lists
/// when it wakes, then the item catalogue of the assets folder, first registration of an id
/// winning. The map never changes afterwards.
class ItemDatabase : public engine::Component {
public:
    void Awake() override;

    /// The World's registered database, or null before one woke (or once it was destroyed).
    [[nodiscard]] static ItemDatabase* Instance(const engine::World& world);

    /// The definition, or null after the warning "Item with ID {0} not found!".
    [[nodiscard]] ItemPtr GetItem(int id) const;
    /// The definition or null, without a log line (also before the map is built).
    [[nodiscard]] ItemPtr GetItemSilent(int id) const;
    /// Every registered definition in registration order; empty before the map is built.
    [[nodiscard]] const std::vector<ItemPtr>& AllItems() const { return registered; }

    std::vector<std::shared_ptr<const ArmorItemSO>> armors;
    std::vector<std::shared_ptr<const WeaponItemSO>> weapons;
    std::vector<std::shared_ptr<const EquippableItemSO>> shields;
    std::vector<std::shared_ptr<const EquippableItemSO>> boots;
    std::vector<ItemPtr> consumables;
    std::vector<ItemPtr> throwables;
    std::vector<ItemPtr> weaponsRange;
    std::vector<ItemPtr> twoHanders;
    std::vector<ItemPtr> placeables;
    std::vector<std::shared_ptr<const WeaponItemSO>> staffs;
    std::vector<std::shared_ptr<const HelmetItemSO>> helmets;

    /// Asset path of the ordered item catalogue, registered after the lists.
    std::string catalogue = "Items/items";
    /// Crafting's recipe table, handed to the catalogue's materials for their texts.
    MaterialRecipeLookup recipeFor;

private:
    template <class List>
    void Register(const List& list);
    void RegisterOne(ItemPtr item);
    [[nodiscard]] std::vector<ItemPtr> LoadCatalogue() const;

    std::optional<std::map<int, ItemPtr>> itemDict;
    std::vector<ItemPtr> registered;
};

/// The World's slot for ItemDatabase::Instance.
struct ItemDatabaseInstance {
    engine::Handle<ItemDatabase> database;
};

}  // namespace game
