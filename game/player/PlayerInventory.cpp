/*
 * Runs a player's bag on both ends of the network. The owner's client asks for its bag once the
 * account is ready; the server loads it from the backend, fills the slots and sends the whole bag
 * back. Later commands are passed on to the server, checked against the server's own bag, applied
 * there and usually answered with a sync. Saving walks the slots, but only after a load has
 * succeeded. The coroutines keep a handle to the component and resolve it again after waiting,
 * because the player can leave in between.
 */
#include "game/player/PlayerInventory.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/BombFx.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/dto/InventoryResponse.hpp"
#include "game/dto/SaveInventoryRequest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/BombItemSO.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/IItemAction.hpp"
#include "game/model/IItemDropper.hpp"
#include "game/model/IPlaceable.hpp"
#include "game/model/PlaceableItemSO.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventoryBackend.hpp"
#include "game/player/PlayerInventoryLinks.hpp"
#include "game/ui/UIMessage.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr const char* Tag = "inventory";

}  // namespace

PlayerInventory::PlayerInventory() {
    // The member pointer given here is the same one the method's Forward line uses, so a new
    // remote method needs both: an entry in this list and the Forward line at the top of its body.
    RegisterCommand<&PlayerInventory::CmdRequestInventory>("CmdRequestInventory");
    RegisterCommand<&PlayerInventory::CmdUseItem>("CmdUseItem");
    RegisterCommand<&PlayerInventory::CmdDropInventoryItem>("CmdDropInventoryItem");
    RegisterCommand<&PlayerInventory::CmdSwapItems>("CmdSwapItems");
    RegisterCommand<&PlayerInventory::CmdUnequipItem>("CmdUnequipItem");
    RegisterTarget<&PlayerInventory::TargetSyncInventory>("TargetSyncInventory");
    RegisterTarget<&PlayerInventory::TargetLoadFailed>("TargetLoadFailed");
    RegisterRpc<&PlayerInventory::RpcBombPlaced>("RpcBombPlaced");
    RegisterRpc<&PlayerInventory::RpcBombExploded>("RpcBombExploded");
}

// Creates the bag on client and server alike, so the first sync that reaches a client already has
// an object to fill.
void PlayerInventory::Awake() { inventoryData = std::make_unique<InventorySO>(GetWorld(), bagSize); }

// Each player gets a bag of its own; the client's copy is filled by the first whole bag.
void PlayerInventory::OnStartServer() {
    // Replaces the bag made in Awake, so a reference taken from InventoryData() before this point
    // dangles.
    inventoryData = std::make_unique<InventorySO>(GetWorld(), bagSize);
    inventoryData->Initialize();
}

// ---- Owner's client ----

void PlayerInventory::OnStartLocalPlayer() {
    // Stays false until TargetSyncInventory has delivered a whole bag.
    isInventoryReady = false;
    PlayerAccount* account = Account();
    if (!account) {
        engine::log::Error(Tag, "[Inventory] PlayerAccount nicht gefunden.");
        return;
    }
    // The account is remembered so that OnStopClient can detach from it later. Unsubscribing
    // before subscribing keeps a repeated start from leaving two handlers, which would request the
    // bag twice.
    subscribedAccount = account;
    account->onAccountInitialized.Unsubscribe(this);
    account->onAccountInitialized.Subscribe(this, [this] { OnAccountInitialized(); });
}

// Works once: the subscription is dropped before the requests go out, so a second account event
// does not ask again. The equipment is requested on the same signal because it needs the account
// just as the bag does.
void PlayerInventory::OnAccountInitialized() {
    if (PlayerAccount* account = subscribedAccount.Get()) account->onAccountInitialized.Unsubscribe(this);
    subscribedAccount.Reset();
    CmdRequestInventory();
    if (auto* equipment = GetObject().Get<NetworkEquipment>()) equipment->CmdRequestEquipment();
}

// The handler captures this, so it must not stay subscribed after the client side stops. An
// account that is already gone resolves to null and needs no unsubscribing.
void PlayerInventory::OnStopClient() {
    if (PlayerAccount* account = subscribedAccount.Get()) account->onAccountInitialized.Unsubscribe(this);
    subscribedAccount.Reset();
}

void PlayerInventory::TargetSyncInventory(net::NetworkConnection* target, std::vector<InventoryItem> items) {
    // When the call is forwarded it has gone out to the client and ends here; the lines below run
    // on the receiving side.
    if (ForwardTarget<&PlayerInventory::TargetSyncInventory>(target, items)) return;
    inventoryData->SetInventory(items);
    isInventoryReady = true;
}

// Leaves isInventoryReady as it is: a failed load does not count as a received bag.
void PlayerInventory::TargetLoadFailed(net::NetworkConnection* target) {
    if (ForwardTarget<&PlayerInventory::TargetLoadFailed>(target)) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld()))
        toast->ShowMessage(LoadFailedText, UIMessage::MessageType::Error);
}

// Presentation only. The countdown that leads to damage runs on the server in BombRoutine, and the
// fuse is passed along just for the display.
void PlayerInventory::RpcBombPlaced(engine::Vec2 position, float fuse) {
    if (ForwardRpc<&PlayerInventory::RpcBombPlaced>(position, fuse)) return;
    BombFx::Placed(GetWorld(), position, fuse);
    onBombPlaced.Invoke(position, fuse);
}

void PlayerInventory::RpcBombExploded(engine::Vec2 position, float radius) {
    if (ForwardRpc<&PlayerInventory::RpcBombExploded>(position, radius)) return;
    BombFx::Explode(GetWorld(), position, radius);
    onBombExploded.Invoke(position, radius);
}

// ---- Commands ----

void PlayerInventory::CmdRequestInventory() {
    if (ForwardCommand<&PlayerInventory::CmdRequestInventory>()) return;
    // One load per component. A second one would run ApplyLoadedBag again, which resets the bag
    // and would discard whatever changed since the first load. The flag is set before the checks
    // below, so a request that ends early counts too.
    if (inventoryLoadRequested) {
        engine::log::Warn(Tag, "[Inventory] Erneutes Laden abgelehnt (Verbindung {0}).", OwnerConnectionText());
        return;
    }
    inventoryLoadRequested = true;
    PlayerAccount* account = Account();
    if (!account) {
        engine::log::Error(Tag, "[Inventory] PlayerAccount nicht gefunden.");
        return;
    }
    const std::string token = account->GetBackendJwtToken().value_or(std::string());
    const std::string sessionId = account->GetBackendSessionId().value_or(std::string());
    if (token.empty() || sessionId.empty()) {
        engine::log::Error(Tag, "[Inventory] Backend JWT oder SessionId fehlt.");
        return;
    }
    // The connection travels as an id, not as a pointer, because it can close while the backend is
    // still answering; the routine looks it up again afterwards.
    net::NetworkConnection* owner = ConnectionToClient();
    StartCoroutine(GetInventoryRoutine(owner ? owner->ConnectionId() : 0, token, sessionId));
}

void PlayerInventory::CmdUseItem(int itemID, int itemIndex) {
    if (ForwardCommand<&PlayerInventory::CmdUseItem>(itemID, itemIndex)) return;
    // The client names both item and slot, since its copy may be behind. If it asks for item 5 in
    // slot 2 while the server now has item 7 there, the use is refused instead of consuming the
    // wrong item, and the sync corrects the client's picture.
    const InventoryItem slot = inventoryData->GetItemAt(itemIndex);
    if (slot.IsEmpty() || slot.itemID != itemID || slot.quantity <= 0) {
        engine::log::Warn(Tag, "[Inventory] CmdUseItem abgelehnt: Item {0} liegt nicht in Slot {1}.", itemID,
                          itemIndex);
        SyncToOwner();
        return;
    }
    ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    const ItemPtr item = database ? database->GetItem(itemID) : nullptr;
    if (!item) return;
    // A dead character neither uses nor places anything; the bag stays as it is.
    if (!PlayerInventoryLinks::Of(GetWorld()).IsAlive(GetObject())) {
        engine::log::Warn(Tag, "[Inventory] CmdUseItem abgelehnt: Spieler ist tot (Item {0}).", itemID);
        SyncToOwner();
        return;
    }
    bool wasPlaced = false;
    // Placing is tested first, so an item that is both placeable and an action is only placed. An
    // item that is neither falls through and is used up only if it is marked consumable.
    if (const auto* placeable = dynamic_cast<const PlaceableItemSO*>(item.get())) {
        wasPlaced = SpawnPlaceable(*placeable);
        if (!wasPlaced) {
            SyncToOwner();
            return;
        }
    } else if (const auto* action = dynamic_cast<const IItemAction*>(item.get())) {
        // A failed action ends before the removal, so the player keeps the item.
        if (!action->PerformAction(GetObject())) {
            SyncToOwner();
            return;
        }
    }
    // Placing costs one unit even if the item is not marked consumable: a stack of 3 becomes 2. A
    // successful action with a non-consumable item leaves the stack unchanged.
    if (item->IsConsumable || wasPlaced) inventoryData->RemoveItem(itemIndex, 1);
    SyncToOwner();
}

void PlayerInventory::CmdDropInventoryItem(int itemIndex, int quantity) {
    if (ForwardCommand<&PlayerInventory::CmdDropInventoryItem>(itemIndex, quantity)) return;
    const InventoryItem slot = inventoryData->GetItemAt(itemIndex);
    if (slot.IsEmpty()) return;
    auto* dropper = GetObject().Get<IItemDropper>();
    // Without a dropper the units would vanish: they stay in the bag.
    if (IsCosmetic(slot.itemID) || !dropper) {
        SyncToOwner();
        return;
    }
    // Clamps the request to what the slot holds. With a stack of 5, a quantity of 0 or -2 drops 1,
    // 3 drops 3 and 9 drops 5, so no units are created from nothing.
    const int count = quantity < 1 ? 1 : std::min(quantity, slot.quantity);
    // The slot was read by value, so its item id is still usable for the drop after the removal.
    // Both calls must use the same count, or units would be lost or doubled.
    inventoryData->RemoveItem(itemIndex, count);
    dropper->SpawnDroppedItem(slot.itemID, count);
    SyncToOwner();
}

void PlayerInventory::CmdSwapItems(int itemIndex1, int itemIndex2) {
    if (ForwardCommand<&PlayerInventory::CmdSwapItems>(itemIndex1, itemIndex2)) return;
    const int size = inventoryData->Size();
    // Both indices come from the client and are checked before the swap. In a bag of 10 slots, 0
    // and 9 pass, while -1 and 10 are refused.
    const bool areInBag = itemIndex1 >= 0 && itemIndex1 < size && itemIndex2 >= 0 && itemIndex2 < size;
    if (!areInBag) {
        engine::log::Warn(Tag, "[Inventory] Ungültiger Swap: {0} <-> {1}", itemIndex1, itemIndex2);
        return;
    }
    inventoryData->SwapItems(itemIndex1, itemIndex2);
    SyncToOwner();
}

void PlayerInventory::CmdUnequipItem(EquipmentType type) {
    if (ForwardCommand<&PlayerInventory::CmdUnequipItem>(type)) return;
    // Hands the whole move to NetworkEquipment; this method neither touches the bag nor sends a
    // sync itself.
    if (auto* equipment = GetObject().Get<NetworkEquipment>()) equipment->UnequipIntoBag(type);
}

// ---- Server ----

void PlayerInventory::SyncToOwner() {
    // On a client this does nothing, so the server's bag is the only source of a sync.
    if (!IsServerActive()) return;
    if (net::NetworkConnection* owner = ConnectionToClient()) TargetSyncInventory(owner, inventoryData->GetList());
}

// Returns true only when the bomb is really laid, which takes a running match and a living player.
// The fuse effect goes out at once, and the blast follows from the coroutine.
bool PlayerInventory::DropBomb(const BombItemSO& bomb) {
    if (!ServerGuard("PlayerInventory.DropBomb")) return false;
    const LobbyState lobby = LobbyStateOf(GetObject());
    if (!lobby.isInMatch || !PlayerInventoryLinks::Of(GetWorld()).IsAlive(GetObject())) return false;
    const engine::Vec3 at = GetObject().Position();
    // The spot is fixed now: the blast happens where the bomb was laid, not where the bomber
    // stands when the fuse ends.
    const engine::Vec2 position{at.x, at.y};
    RpcBombPlaced(position, bomb.fuse);
    // The bomb's values are copied into the coroutine, which therefore needs no reference to the
    // item during the fuse. The match id is also taken now, so the blast stays tied to the match
    // in which the bomb was laid.
    StartCoroutine(BombRoutine(position, bomb.damage, bomb.radius, bomb.fuse, lobby.currentMatchId));
    return true;
}

// Runs on this component, so a bomb whose bomber has left never goes off.
engine::Task PlayerInventory::BombRoutine(engine::Vec2 position, int damage, float radius, float fuse, int matchId) {
    const engine::Handle<PlayerInventory> self(this);
    co_await engine::Seconds(fuse);
    PlayerInventory* inventory = self.Get();
    if (!inventory) co_return;
    // The explosion is shown before the damage link is called, and also when no link is set.
    inventory->RpcBombExploded(position, radius);
    const PlayerInventoryLinks& links = PlayerInventoryLinks::Of(inventory->GetWorld());
    if (links.explodeBomb) {
        links.explodeBomb(BombBlast{.bomber = engine::Handle<engine::Object>(&inventory->GetObject()),
                                    .position = position,
                                    .radius = radius,
                                    .damage = damage,
                                    .matchId = matchId});
    }
}

bool PlayerInventory::SpawnPlaceable(const PlaceableItemSO& placeable) {
    if (!ServerGuard("PlayerInventory.SpawnPlaceable")) return false;
    engine::World& world = GetWorld();
    // The match's list is looked up before anything is instantiated, so a refusal leaves no stray
    // object in the world. CmdUseItem then keeps the item in the bag.
    auto* placed = PlayerInventoryLinks::Of(world).PlaceablesOf(LobbyStateOf(GetObject()).currentMatchId);
    if (!placed) return false;
    // Puts the object slightly below the player's position: a player at y 2.0 places it at y
    // 1.84375.
    const engine::Vec3 at = GetObject().Position() + engine::Vec3{0.0f, PlaceOffsetY, 0.0f};
    engine::Object* instance = world.Instantiate(placeable.Prefab(), at);
    if (!instance) {
        engine::log::Error(Tag, "[Inventory] Placeable-Vorlage fehlt: {0}", placeable.Prefab());
        return false;
    }
    if (auto* component = instance->Get<IPlaceable>()) {
        // The owner is set before Spawn, so the object already has it when it enters the network.
        if (net::NetworkIdentity* identity = GetObject().Get<net::NetworkIdentity>()) component->SetOwner(*identity);
    }
    Network().Server().Spawn(*instance);
    // Recorded as a handle in the match's own list, which gives the match code access to the
    // objects placed during it.
    placed->push_back(engine::Handle<engine::Object>(instance));
    return true;
}

// Removes whole stacks and sends no sync; a caller that wants the owner to see the result calls
// SyncToOwner afterwards.
void PlayerInventory::ClearExceptCosmetics() {
    if (!ServerGuard("PlayerInventory.ClearExceptCosmetics")) return;
    for (int index = 0; index < inventoryData->Size(); ++index) {
        const InventoryItem slot = inventoryData->GetItemAt(index);
        if (!slot.IsEmpty() && !IsCosmetic(slot.itemID)) inventoryData->RemoveItem(index, slot.quantity);
    }
}

void PlayerInventory::RemoveCosmeticItemsServer() {
    if (!ServerGuard("PlayerInventory.RemoveCosmeticItemsServer")) return;
    if (!inventoryData) return;
    // Collects the result so that the loop causes at most one sync, and none when the bag held no
    // cosmetics.
    bool wasRemoved = false;
    for (int index = 0; index < inventoryData->Size(); ++index) {
        const InventoryItem slot = inventoryData->GetItemAt(index);
        if (slot.IsEmpty() || !IsCosmetic(slot.itemID)) continue;
        inventoryData->RemoveItem(index, slot.quantity);
        wasRemoved = true;
    }
    if (wasRemoved) SyncToOwner();
}

// Sends no sync and leaves isLoadedFromBackend as it is, so a later save stores whatever the bag
// holds by then.
void PlayerInventory::ResetInventory() {
    if (!ServerGuard("PlayerInventory.ResetInventory")) return;
    inventoryData->Reset();
}

// isLoadedFromBackend stays false on this path, and that is what makes SaveInventoryRoutine skip
// the save. A null connection means there is nobody left to tell, so only the log line remains.
void PlayerInventory::LoadFailed(net::NetworkConnection* connection) {
    engine::log::Error(Tag,
                       "[Inventory] Laden endgültig fehlgeschlagen – Inventar wird in dieser Sitzung NICHT "
                       "gespeichert (Backend-Stand bleibt erhalten).");
    if (connection) TargetLoadFailed(connection);
}

// ---- Backend load and save ----

engine::Task PlayerInventory::GetInventoryRoutine(int connectionId, std::string token, std::string sessionId) {
    const engine::Handle<PlayerInventory> self(this);
    engine::World* world = &GetWorld();
    // The awaited task returns no value, so the result comes back through this shared object,
    // which stays alive as long as either coroutine holds it.
    auto outcome = std::make_shared<LoadOutcome>();
    // Built before the co_await: GCC 12 destroys temporaries of an awaited call twice.
    ItemBackendCall call{.prefix = "[Inventory]",
                         .noun = "Inventory",
                         .url = BackendConfig::Of(*world).Inventory(),
                         .token = std::move(token),
                         .sessionId = std::move(sessionId)};
    co_await LoadWithRetries(world, std::move(call), LoadAttempts, engine::Handle<engine::Component>(self),
                             connectionId, outcome);
    PlayerInventory* inventory = self.Get();
    // An abandoned load ends without a message, because the component or the player is no longer
    // there.
    if (!inventory || outcome->isAbandoned) co_return;
    net::NetworkConnection* connection = net::NetworkContext::Of(*world).Server().FindConnection(connectionId);
    if (!outcome->answer) {
        inventory->LoadFailed(connection);
        co_return;
    }
    engine::log::Info(Tag, "[Inventory] Backend Antwort: {}", *outcome->answer);
    const auto reply = engine::json::FromJson<dto::InventoryResponse>(*outcome->answer);
    // An answer without an item list counts as a failed load, not as an empty bag. Applying it as
    // empty would set isLoadedFromBackend and let the next save overwrite the stored items.
    if (!reply.HasRecord() || !reply.record.items) {
        engine::log::Error(Tag, "[Inventory] Ungültige Backend-Antwort.");
        inventory->LoadFailed(connection);
        co_return;
    }
    inventory->ApplyLoadedBag(*reply.record.items);
}

void PlayerInventory::ApplyLoadedBag(const std::vector<dto::InventorySlotDto>& slots) {
    inventoryData->Reset();
    for (const dto::InventorySlotDto& slot : slots) {
        // A bad entry is skipped and the rest of the bag still loads. The index must be below the
        // size, so in a bag of 10 slots index 10 is already out.
        if (slot.slotIndex < 0 || slot.slotIndex >= inventoryData->Size()) {
            engine::log::Warn(Tag, "[Inventory] Ungültiger SlotIndex: {}", slot.slotIndex);
            continue;
        }
        if (slot.itemId <= 0 || slot.amount <= 0) continue;
        inventoryData->SetItemAt(slot.slotIndex, slot.itemId, slot.amount);
    }
    // From here on saves are allowed. The flag is set only after the slots are filled, and the
    // cosmetics load starts once the bag is complete.
    isLoadedFromBackend = true;
    SyncToOwner();
    if (auto* lobby = GetObject().Get<LobbyPlayer>()) lobby->LoadCosmeticsServer();
}

engine::Task PlayerInventory::SaveInventoryRoutine() {
    // Starts as failed, so the early exits below report a failure unless they say otherwise.
    lastSaveSuccessful = false;
    const auto* equipment = GetObject().Get<NetworkEquipment>();
    // The equipment must be loaded too, because items can move from it into the bag; saving one
    // half without the other could store a state that does not add up.
    if (!isLoadedFromBackend || (equipment && !equipment->IsLoadedFromBackend())) {
        engine::log::Warn(Tag,
                          "[Inventory] Inventar wurde nicht geladen – Speichern übersprungen, Backend-Stand bleibt.");
        // A deliberate skip counts as success, so a reader of LastSaveSuccessful does not take it
        // for a failed save.
        lastSaveSuccessful = true;
        co_return;
    }
    PlayerAccount* account = Account();
    if (!account) {
        engine::log::Error(Tag, "[Inventory] PlayerAccount nicht gefunden.");
        co_return;
    }
    std::string token = account->GetBackendJwtToken().value_or(std::string());
    std::string sessionId = account->GetBackendSessionId().value_or(std::string());
    if (token.empty() || sessionId.empty()) {
        engine::log::Error(Tag, "[Inventory] JWT oder SessionId fehlt. Inventory wird nicht gespeichert.");
        co_return;
    }
    dto::SaveInventoryRequest body;
    // Takes a snapshot before the first wait, so changes made during the retries are not part of
    // this save. Empty slots are left out and the index is stored with each entry: items in slots
    // 0 and 4 give two entries, with slotIndex 0 and 4.
    for (int index = 0; index < inventoryData->Size(); ++index) {
        const InventoryItem slot = inventoryData->GetItemAt(index);
        if (slot.IsEmpty() || slot.quantity <= 0) continue;
        body.items.push_back({.slotIndex = index, .itemId = slot.itemID, .amount = slot.quantity});
    }
    const std::string json = engine::json::ToJson(body);
    const int userId = account->userId.Get();
    engine::log::Info(Tag, "[Inventory] Speichere Inventory für User {0}: {1}", userId, json);
    const engine::Handle<PlayerInventory> self(this);
    engine::World* world = &GetWorld();
    auto isSaved = std::make_shared<bool>(false);
    ItemBackendCall call{.prefix = "[Inventory]",
                         .noun = "Inventory",
                         .url = BackendConfig::Of(*world).SaveInventory(),
                         .token = std::move(token),
                         .sessionId = std::move(sessionId)};
    co_await SaveWithRetries(world, std::move(call), json, userId, isSaved);
    // The component can be gone by now, and then there is no flag left to write.
    if (PlayerInventory* inventory = self.Get()) inventory->lastSaveSuccessful = *isSaved;
}

// ---- Helpers ----

PlayerAccount* PlayerInventory::Account() const { return GetObject().Get<PlayerAccount>(); }

// An unknown id or an absent database gives false, so such an item is treated as ordinary: it can
// be dropped, and ClearExceptCosmetics removes it.
bool PlayerInventory::IsCosmetic(int itemID) const {
    ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    const ItemPtr item = database ? database->GetItemSilent(itemID) : nullptr;
    return dynamic_cast<const CosmeticItemSO*>(item.get()) != nullptr;
}

std::string PlayerInventory::OwnerConnectionText() const {
    const net::NetworkConnection* owner = ConnectionToClient();
    return owner ? std::to_string(owner->ConnectionId()) : std::string();
}

}  // namespace game
