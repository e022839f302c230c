#pragma once

#include "game/model/InventoryItem.hpp"
#include "game/model/ItemSO.hpp"

namespace engine {
class World;
}

namespace game {

/// The slot's definition from the World's item database; null (after the database's warning)
/// when the id is unknown or there is no database.
[[nodiscard]] ItemPtr GetItemSO(const engine::World& world, const InventoryItem& item);

}  // namespace game
