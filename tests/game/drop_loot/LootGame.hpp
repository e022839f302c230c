#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"

#include <vector>

namespace loottest {

/// A chest built from the game's template and spawned by the server (bonus flags travel with the
/// spawn).
inline game::NetworkChest& SpawnChest(engine::World& server, engine::Vec2 at, float scale = 1.0f,
                                      std::vector<game::LootItem> table = {}, bool isBonus = false,
                                      bool hasBeacon = false) {
    engine::Object* chest = server.Instantiate(game::LootTemplates::ChestName, {at.x, at.y, 0.0f});
    chest->SetLocalScale({scale, scale, 1.0f});
    auto& networkChest = *chest->Get<game::NetworkChest>();
    networkChest.lootTable = std::move(table);
    if (isBonus) networkChest.MakeBonus(hasBeacon);
    net::NetworkContext::Of(server).Server().Spawn(*chest);
    return networkChest;
}

/// The world items alive in a World, in creation order.
inline std::vector<game::Item*> ItemsIn(engine::World& world) {
    std::vector<game::Item*> items = world.FindAll<game::Item>();
    std::erase_if(items, [](const game::Item* item) { return item->GetObject().IsDestroyed(); });
    return items;
}

}  // namespace loottest
