/*
 * Turns a slot's id into its shared item definition, reading itemID and ignoring quantity, so a
 * bare id can be wrapped for lookup.
 */
#include "game/model/InventoryExtensions.hpp"

#include "engine/log/Log.hpp"

#include "game/data/ItemDatabase.hpp"

namespace game {

ItemPtr GetItemSO(const engine::World& world, const InventoryItem& item) {
    if (const ItemDatabase* database = ItemDatabase::Instance(world)) return database->GetItem(item.itemID);
    engine::log::Warn("Items", "Item with ID {} not found!", item.itemID);
    return nullptr;
}

}  // namespace game
