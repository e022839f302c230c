/*
 * Creates world items on the server from the template named in itemPrefab, fills them in, spawns
 * them on the network and starts their drop animation. The short overload serves droppers that
 * carry a LobbyPlayer and records the item with that player's match; callers of the long one get
 * the object back and must record it themselves, as NetworkChest does.
 */
#include "game/drop_loot/NetworkItemDropper.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkServer.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/MatchLoot.hpp"
#include "game/lobby/LobbyPlayer.hpp"

namespace game {

void NetworkItemDropper::SpawnDroppedItem(int itemID, int quantity) {
    engine::Object* item = SpawnDroppedItem(itemID, quantity, DefaultOffset, true);
    const auto* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    if (item && lobbyPlayer) MatchLoot::Track(GetWorld(), lobbyPlayer->currentMatchId.Get(), *item);
}

engine::Object* NetworkItemDropper::SpawnDroppedItem(int itemID, int quantity, engine::Vec2 offset, bool scatter) {
    if (!ServerGuard("NetworkItemDropper.SpawnDroppedItem")) return nullptr;
    engine::World& world = GetWorld();
    if (itemPrefab.empty() || !world.HasTemplate(itemPrefab)) {
        engine::log::Error("loot", "NetworkItemDropper on {} has no item template.", GetObject().Name());
        return nullptr;
    }
    int& counter = ServerDropCounter(world);
    // One counter serves all droppers of a World, so later drops get higher numbers; a failed
    // instantiation leaves a gap.
    const int order = counter++;
    const engine::Vec3 from = GetObject().Position();
    engine::Object* object = world.Instantiate(itemPrefab, {from.x + offset.x, from.y + offset.y, from.z});
    Item* item = object ? object->Get<Item>() : nullptr;
    if (!item) return nullptr;
    item->SetWasDropped(true);
    item->SetItemOnServer(itemID, quantity, order);
    const auto* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    if (lobbyPlayer && !lobbyPlayer->IsInMatch()) item->SetLifetime(LobbyDropLifetime);
    // Comes after the item's id, quantity, order and lifetime are set, and before the animation
    // calls, which need an object already spawned on the network.
    Network().Server().Spawn(*object);
    if (scatter) {
        // The direction is drawn once on the server and sent along, so clients do not each pick
        // their own.
        item->RpcPlayDropAnimation(world.random.InsideUnitCircle().Normalized());
    } else {
        item->RpcPlayDropFrom({from.x, from.y + 0.2f});
    }
    return object;
}

int& NetworkItemDropper::ServerDropCounter(engine::World& world) { return world.Service<Counter>().serverDropCounter; }

}  // namespace game
