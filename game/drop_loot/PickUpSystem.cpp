/*
 * Runs one pickup attempt for each trigger contact on the server, moving as much of the touched
 * stack as fits into the bag of the object that carries this component. The result then goes to
 * the owning client through the target methods. Each of those ends early when ForwardTarget
 * returns true, and otherwise its body shows the message. The time of the last bag-full message is
 * kept in Shared, one per World.
 */
#include "game/drop_loot/PickUpSystem.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"

#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/ItemCompare.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIPickupFeed.hpp"

#include <string>

namespace game {

PickUpSystem::PickUpSystem() {
    RegisterTarget<&PickUpSystem::TargetPickedUp>("TargetPickedUp");
    RegisterTarget<&PickUpSystem::TargetAutoEquipped>("TargetAutoEquipped");
    RegisterTarget<&PickUpSystem::TargetBagFull>("TargetBagFull");
}

void PickUpSystem::OnTriggerEnter(engine::Collider& other) {
    if (IsServer()) TryPickUp(other, true);
}

// Lasting contact keeps retrying, so an item that did not fit is taken once the bag has room,
// without stepping off it. Passing false keeps these repeats from sending a bag-full message each
// time.
void PickUpSystem::OnTriggerStay(engine::Collider& other) {
    if (IsServer()) TryPickUp(other, false);
}

void PickUpSystem::TryPickUp(engine::Collider& collision, bool entered) {
    Item* item = collision.GetObject().Get<Item>();
    if (!item || item->isPickedUp.Get() || !item->CanBePickedUp() || item->processingPickup.Get()) return;
    // The dead pick nothing up.
    if (const auto* health = GetObject().Get<Health>(); health && !health->IsAlive()) return;
    auto* bag = GetObject().Get<PlayerInventory>();
    if (!bag) return;
    InventorySO& inventory = bag->InventoryData();
    const ItemPtr definition = item->InventoryItem;
    net::NetworkConnection* owner = ConnectionToClient();
    // Room for a single unit is enough to go on, because AddItem reports what did not fit.
    if (!definition || !inventory.CanAddItem(definition->ItemID, 1)) {
        if (entered && definition && owner) TargetBagFull(owner, definition->ItemID);
        return;
    }
    const int itemId = definition->ItemID;
    // The item is marked and its collider switched off before the bag changes, so another attempt
    // on it stops at the checks above.
    item->processingPickup.Set(true);
    item->isPickedUp.Set(true);
    item->SetColliderActive(false);
    const int offered = item->Quantity();
    const int leftover = inventory.AddItem(itemId, offered);
    // With 10 offered and room for 7, leftover is 3 and added is 7; the item then stays in the
    // world with 3.
    const int added = offered - leftover;
    if (added > 0 && owner) {
        TargetPickedUp(owner, itemId, added);
        int replacedId = 0;
        auto* equipment = GetObject().Get<NetworkEquipment>();
        if (equipment && equipment->TryAutoEquipPickedUp(itemId, replacedId))
            TargetAutoEquipped(owner, itemId, replacedId);
    }
    // The reduced quantity is set before the flags clear, so the next attempt sees only the rest.
    if (leftover > 0) {
        item->SetQuantity(leftover);
        item->isPickedUp.Set(false);
        item->processingPickup.Set(false);
        item->SetColliderActive(true);
    } else {
        item->processingPickup.Set(false);
        Network().Server().Destroy(item->GetObject());
    }
    // Comes after the add and any auto-equip attempt, so the bag is sent once per successful
    // attempt.
    if (owner && !owner->IsBot()) bag->SyncToOwner();
}

// ---- Owner's client ----

void PickUpSystem::TargetPickedUp(net::NetworkConnection* target, int itemId, int quantity) {
    if (ForwardTarget<&PickUpSystem::TargetPickedUp>(target, itemId, quantity)) return;
    LocalPickedUp(GetWorld()).Invoke(itemId);
    UIPickupFeed::Show(GetWorld(), itemId, quantity);
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    const ItemPtr item = database ? database->GetItemSilent(itemId) : nullptr;
    // An id the database does not know still plays a sound, the Common one.
    GameAudio::PlayPickup(GetWorld(), item ? item->Rarity : ItemRarity::Common);
}

void PickUpSystem::TargetAutoEquipped(net::NetworkConnection* target, int itemId, int replacedId) {
    if (ForwardTarget<&PickUpSystem::TargetAutoEquipped>(target, itemId, replacedId)) return;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    if (!database) return;
    const auto item = std::dynamic_pointer_cast<const EquippableItemSO>(database->GetItemSilent(itemId));
    if (!item) return;
    // A replacedId of 0 means nothing was replaced, so the message is built from the new item
    // alone.
    const auto replaced = replacedId > 0
                              ? std::dynamic_pointer_cast<const EquippableItemSO>(database->GetItemSilent(replacedId))
                              : nullptr;
    if (UIMessage* toast = UIMessage::Instance(GetWorld()))
        toast->ShowMessage(ItemCompare::EquippedMessage(*item, replaced.get()), UIMessage::MessageType::Success);
}

void PickUpSystem::TargetBagFull(net::NetworkConnection* target, int itemId) {
    if (ForwardTarget<&PickUpSystem::TargetBagFull>(target, itemId)) return;
    Shared& shared = Of(GetWorld());
    const double now = GetWorld().GetTime().unscaledTime;
    // Shown at 10.0 s, a call at 13.9 s is dropped and one at 14.0 s shows again, whichever item
    // it names. Dropped calls leave the stored time alone, so they do not prolong the silence.
    if (now - shared.lastBagFullTime < BagFullRepeatSeconds) return;
    shared.lastBagFullTime = now;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    const ItemPtr item = database ? database->GetItemSilent(itemId) : nullptr;
    const std::string name = item ? item->DisplayName() : std::string("this item");
    if (UIMessage* toast = UIMessage::Instance(GetWorld()))
        toast->ShowMessage("Bag full! Use or drop something to pick up " + name + ".", UIMessage::MessageType::Error);
}

PickUpSystem::Shared& PickUpSystem::Of(engine::World& world) { return world.Service<Shared>(); }

}  // namespace game
