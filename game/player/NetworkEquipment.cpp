/*
 * Keeps one item id per equipment slot and moves items between those slots, the bag, the ground
 * and the backend. Owner requests arrive as commands, are checked on the server against the bag
 * and the catalogue, and end in SetSlot; the change hooks turn the new ids into item definitions
 * for listeners. A backend load replaces all the slots and sets the flag without which
 * SaveEquipmentRoutine sends nothing, so a failed load leaves the stored record untouched. Slots
 * hold raw ids, and an id of 0 or less, or one the catalogue lacks, reads as no item.
 */
#include "game/player/NetworkEquipment.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/dto/EquipmentResponse.hpp"
#include "game/dto/SaveEquipmentRequest.hpp"
#include "game/model/IItemDropper.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerInventoryBackend.hpp"
#include "game/ui/UIMessage.hpp"

#include <array>

namespace game {
namespace {

constexpr const char* Tag = "equipment";

// The type may be a bare number cast from a command or a backend reply, so values outside the enum
// do occur; TypeName needs this check before it indexes its five names.
bool IsSlotType(EquipmentType type) {
    const auto number = static_cast<std::int32_t>(type);
    return number >= 0 && number <= 4;
}

const char* TypeName(EquipmentType type) {
    // Indexed by the enum's number, so the order here must follow the enum's values.
    constexpr std::array<const char*, 5> Names{"Weapon", "Shield", "Armor", "Boots", "Helmet"};
    return IsSlotType(type) ? Names[static_cast<std::size_t>(type)] : "Unknown";
}

bool IsTwoHanded(const ItemSO* item) {
    // The cast yields null both for a null item and for an item of another kind, so callers may
    // pass the result of a failed lookup.
    const auto* weapon = dynamic_cast<const WeaponItemSO*>(item);
    return weapon && weapon->twoHanded;
}

}  // namespace

NetworkEquipment::NetworkEquipment() {
    RegisterCommand<&NetworkEquipment::CmdEquip>("CmdEquip");
    RegisterCommand<&NetworkEquipment::CmdUnequip>("CmdUnequip");
    RegisterCommand<&NetworkEquipment::CmdDropEquipment>("CmdDropEquipment");
    RegisterCommand<&NetworkEquipment::CmdRequestEquipment>("CmdRequestEquipment");
    RegisterTarget<&NetworkEquipment::TargetTellPlayer>("TargetTellPlayer");
}

// Equip skips a default that is null. A later backend load clears these items again before it
// fills in the saved ones.
void NetworkEquipment::OnStartServer() {
    Equip(defaultArmor.get());
    Equip(defaultBoots.get());
    Equip(defaultShield.get());
    Equip(defaultWeapon.get());
    Equip(defaultHelmet.get());
}

// Fires the general event alone; the typed events per slot come from the hooks and from
// ForceRefresh.
void NetworkEquipment::OnStartClient() { OnEquipmentChanged.Invoke(); }

// ---- Hooks (clients, and a host's server) ----

void NetworkEquipment::OnArmorChanged(std::int32_t, std::int32_t newId) {
    // Listeners receive null when the new id is 0, unknown or not an armor, and must take that as
    // a bare slot. The other four hooks work alike.
    OnArmorEquipped.Invoke(GetItemSafe<ArmorItemSO>(newId));
}

void NetworkEquipment::OnBootsChanged(std::int32_t, std::int32_t newId) {
    OnBootsEquipped.Invoke(GetItemSafe<BootsItemSO>(newId));
}

void NetworkEquipment::OnShieldChanged(std::int32_t, std::int32_t newId) {
    OnShieldEquipped.Invoke(GetItemSafe<ShieldItemSO>(newId));
}

void NetworkEquipment::OnWeaponChanged(std::int32_t, std::int32_t newId) {
    OnWeaponEquipped.Invoke(GetItemSafe<WeaponItemSO>(newId));
}

void NetworkEquipment::OnHelmetChanged(std::int32_t, std::int32_t newId) {
    OnHelmetEquipped.Invoke(GetItemSafe<HelmetItemSO>(newId));
}

// ---- Reading ----

ItemPtr NetworkEquipment::Lookup(int id) const {
    if (id <= 0) return nullptr;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    // A world without a database gives the same null as an unknown id, so callers can't tell the
    // two apart.
    return database ? database->GetItemSilent(id) : nullptr;
}

std::shared_ptr<const EquippableItemSO> NetworkEquipment::GetEquippable(int id) const {
    return GetItemSafe<EquippableItemSO>(id);
}

std::shared_ptr<const EquippableItemSO> NetworkEquipment::CurrentArmor() const { return GetEquippable(armorID); }
std::shared_ptr<const EquippableItemSO> NetworkEquipment::CurrentBoots() const { return GetEquippable(bootsID); }
std::shared_ptr<const EquippableItemSO> NetworkEquipment::CurrentShield() const { return GetEquippable(shieldID); }
std::shared_ptr<const EquippableItemSO> NetworkEquipment::CurrentWeapon() const { return GetEquippable(weaponID); }
std::shared_ptr<const EquippableItemSO> NetworkEquipment::CurrentHelmet() const { return GetEquippable(helmetID); }

std::shared_ptr<const WeaponItemSO> NetworkEquipment::CurrentWeaponItem() const {
    return GetItemSafe<WeaponItemSO>(weaponID);
}

// A slot whose id is unknown or of the wrong kind adds nothing. The weapon slot is not counted.
int NetworkEquipment::GetTotalDefense() const {
    int total = 0;
    if (auto armor = GetItemSafe<ArmorItemSO>(armorID)) total += armor->defense;
    if (auto boots = GetItemSafe<BootsItemSO>(bootsID)) total += boots->defense;
    if (auto shield = GetItemSafe<ShieldItemSO>(shieldID)) total += shield->defense;
    if (auto helmet = GetItemSafe<HelmetItemSO>(helmetID)) total += helmet->defense;
    return total;
}

// Boots and armor are the two slots that count; the sum is kept in whole numbers and converted
// once at the end.
float NetworkEquipment::GetTotalSpeed() const {
    int total = 0;
    if (auto boots = GetItemSafe<BootsItemSO>(bootsID)) total += boots->speed;
    if (auto armor = GetItemSafe<ArmorItemSO>(armorID)) total += armor->speed;
    return static_cast<float>(total);
}

// Sends the typed events for the ids as they stand, with null for bare slots, although no id has
// changed. OnEquipmentChanged is not part of it.
void NetworkEquipment::ForceRefresh() {
    OnArmorEquipped.Invoke(GetItemSafe<ArmorItemSO>(armorID));
    OnBootsEquipped.Invoke(GetItemSafe<BootsItemSO>(bootsID));
    OnShieldEquipped.Invoke(GetItemSafe<ShieldItemSO>(shieldID));
    OnWeaponEquipped.Invoke(GetItemSafe<WeaponItemSO>(weaponID));
    OnHelmetEquipped.Invoke(GetItemSafe<HelmetItemSO>(helmetID));
}

int NetworkEquipment::WornId(EquipmentType type) const {
    switch (type) {
        case EquipmentType::Weapon:
            return weaponID;
        case EquipmentType::Shield:
            return shieldID;
        case EquipmentType::Armor:
            return armorID;
        case EquipmentType::Boots:
            return bootsID;
        case EquipmentType::Helmet:
            return helmetID;
    }
    // Reached by a number outside the enum; 0 makes such a slot look empty to the callers.
    return 0;
}

// Writes the id and nothing more: no rule check, no bag change and no OnEquipmentChanged, which
// are left to the caller. A type outside the five is ignored.
void NetworkEquipment::SetSlot(EquipmentType type, int id) {
    switch (type) {
        case EquipmentType::Weapon:
            weaponID = id;
            break;
        case EquipmentType::Shield:
            shieldID = id;
            break;
        case EquipmentType::Armor:
            armorID = id;
            break;
        case EquipmentType::Boots:
            bootsID = id;
            break;
        case EquipmentType::Helmet:
            helmetID = id;
            break;
    }
}

// ---- Server operations ----

void NetworkEquipment::Equip(const EquippableItemSO* item) {
    // Neither asks CanEquip nor touches the bag, so the previous id is simply overwritten; a
    // caller that must keep the old item has to move it first.
    if (!item || !ServerGuard("NetworkEquipment.Equip")) return;
    SetSlot(item->equipmentType, item->ItemID);
    OnEquipmentChanged.Invoke();
}

std::shared_ptr<const EquippableItemSO> NetworkEquipment::Unequip(EquipmentType type) {
    if (!ServerGuard("NetworkEquipment.Unequip")) return nullptr;
    // Looked up before the slot is cleared. The result is null for an id the catalogue lacks, yet
    // the slot is emptied all the same, so a caller that must keep the item needs the id from
    // WornId.
    std::shared_ptr<const EquippableItemSO> item = GetEquippable(WornId(type));
    SetSlot(type, 0);
    OnEquipmentChanged.Invoke();
    return item;
}

void NetworkEquipment::ClearAll() {
    if (!ServerGuard("NetworkEquipment.ClearAll")) return;
    helmetID = 0;
    weaponID = 0;
    shieldID = 0;
    bootsID = 0;
    armorID = 0;
    // One event after the last slot is empty, so its listeners see the finished state.
    OnEquipmentChanged.Invoke();
}

void NetworkEquipment::ResetEquipment() {
    if (!ServerGuard("NetworkEquipment.ResetEquipment")) return;
    // A slot without a default keeps the id it holds.
    if (defaultArmor) armorID = defaultArmor->ItemID;
    if (defaultBoots) bootsID = defaultBoots->ItemID;
    if (defaultShield) shieldID = defaultShield->ItemID;
    if (defaultWeapon) weaponID = defaultWeapon->ItemID;
    if (defaultHelmet) helmetID = defaultHelmet->ItemID;
    OnEquipmentChanged.Invoke();
}

bool NetworkEquipment::CanEquip(const EquippableItemSO* item) const {
    if (!item) return false;
    switch (item->equipmentType) {
        case EquipmentType::Armor:
        case EquipmentType::Boots:
        case EquipmentType::Helmet:
            return true;
        case EquipmentType::Weapon:
            // Tests the raw shield id, so even a shield the catalogue lacks blocks a two-handed
            // weapon here; CmdEquip drops such an id instead of asking.
            return !(IsTwoHanded(item) && shieldID > 0);
        case EquipmentType::Shield:
            // An empty weapon slot or an unknown weapon id gives a null item, which counts as not
            // two-handed and lets the shield through.
            return !IsTwoHanded(CurrentWeaponItem().get());
    }
    return false;
}

void NetworkEquipment::TellPlayer(const std::string& text) {
    if (!ServerGuard("NetworkEquipment.TellPlayer")) return;
    // A character without an owning connection has nobody to tell, and the text is dropped.
    if (net::NetworkConnection* owner = ConnectionToClient()) TargetTellPlayer(owner, text);
}

void NetworkEquipment::TargetTellPlayer(net::NetworkConnection* target, std::string message) {
    // True means the call was sent on to the target, so the toast below is shown on the receiving
    // side.
    if (ForwardTarget<&NetworkEquipment::TargetTellPlayer>(target, message)) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) toast->ShowMessage(message, UIMessage::MessageType::Error);
}

// ---- Commands ----

void NetworkEquipment::CmdEquip(int itemID) {
    // True means the request went on to the server; the lines below run where the command is
    // carried out.
    if (ForwardCommand<&NetworkEquipment::CmdEquip>(itemID)) return;
    const std::shared_ptr<const EquippableItemSO> item = GetEquippable(itemID);
    auto* inventory = GetObject().Get<PlayerInventory>();
    if (!item) {
        engine::log::Warn(Tag, "CmdEquip: Ungültiges Item");
        return;
    }
    if (!inventory) return;
    InventorySO& bag = inventory->InventoryData();
    // The id comes from the client, so the item must be found in the owner's own bag before it can
    // be worn.
    const int bagIndex = bag.FindFirstIndexByID(itemID);
    if (bagIndex < 0) return;
    // A worn id the catalogue lacks needs no room in the bag: the equip drops it.
    const int shieldId = KnownWornId(EquipmentType::Shield);
    // With a two-handed weapon and shield id 77 worn: if the catalogue knows 77, shieldId is 77
    // and the shield goes to the bag; if not, shieldId is 0 and the id is dropped.
    const bool dropsUnknownShield = IsTwoHanded(item.get()) && shieldID > 0 && shieldId == 0;
    const bool putShieldAway = IsTwoHanded(item.get()) && shieldId > 0;
    const bool putWeaponAway = item->equipmentType == EquipmentType::Shield && IsTwoHanded(CurrentWeaponItem().get());
    // The item put away enters the bag while the new one still lies there, so a free slot is
    // needed up front.
    if ((putShieldAway || putWeaponAway) && !bag.HasFreeSlot()) {
        engine::log::Info(Tag, "Inventar voll");
        TellPlayer(putShieldAway ? ShieldAwayText : TwoHandedAwayText);
        return;
    }
    // CanEquip judges what is worn now and would refuse the very pairs that are about to be
    // parted, so it is asked only when nothing leaves the other hand.
    if (!putShieldAway && !putWeaponAway && !dropsUnknownShield && !CanEquip(item.get())) {
        engine::log::Warn(Tag, "CmdEquip: Equip nicht erlaubt für {}", item->assetName);
        TellPlayer(ShieldRuleText);
        return;
    }
    const int wornId = KnownWornId(item->equipmentType);
    // This is the item from the other hand, while wornId is the one in the slot being filled.
    // Changing from sword and shield to a two-handed weapon sends both back: the shield as
    // putAwayId, the sword as wornId.
    const int putAwayId = putShieldAway ? shieldId : (putWeaponAway ? weaponID.Get() : 0);
    // The worn item must find room in the bag before anything moves: a worn item is never lost.
    if (!CanWornItemGoBack(bagIndex, wornId, putAwayId)) {
        engine::log::Info(Tag, "Inventar voll");
        TellPlayer(WornItemAwayText);
        return;
    }
    if (dropsUnknownShield) DropUnknownWorn(EquipmentType::Shield);
    // A wornId of 0 means an empty slot or an unknown id; DropUnknownWorn returns at once for the
    // empty one.
    if (wornId == 0) DropUnknownWorn(item->equipmentType);
    // Keep this order in step with CanWornItemGoBack: put away, take the new item out, return the
    // worn one. In another order the dry run would no longer vouch for the result.
    if (putAwayId > 0) {
        Unequip(putShieldAway ? EquipmentType::Shield : EquipmentType::Weapon);
        bag.AddItem(putAwayId, 1);
    }
    // bagIndex was found before the AddItem above, so this relies on an add leaving the items
    // already in the bag where they are.
    bag.RemoveItem(bagIndex, 1);
    SetSlot(item->equipmentType, itemID);
    if (wornId > 0) bag.AddItem(wornId, 1);
    // Fired once the worn item is back in the bag, so listeners find slots and bag in agreement;
    // the owner's copy of the bag follows.
    OnEquipmentChanged.Invoke();
    inventory->SyncToOwner();
}

int NetworkEquipment::KnownWornId(EquipmentType type) const {
    const int id = WornId(type);
    return id > 0 && Lookup(id) ? id : 0;
}

void NetworkEquipment::DropUnknownWorn(EquipmentType type) {
    const int id = WornId(type);
    if (id <= 0 || Lookup(id)) return;
    engine::log::Warn(Tag, "CmdEquip: unknown worn item dropped slot={} itemId={} connection={}", TypeName(type), id,
                      OwnerConnectionText());
    SetSlot(type, 0);
}

// A dry run on a copy of the bag, in the order the equip moves items.
bool NetworkEquipment::CanWornItemGoBack(int bagIndex, int wornId, int putAwayId) const {
    // With nothing to return there is nothing to try: room for the item put away was already
    // checked by CmdEquip.
    if (wornId <= 0) return true;
    const InventorySO& bag = GetObject().Get<PlayerInventory>()->InventoryData();
    InventorySO trial(GetWorld(), bag.Size());
    trial.Initialize();
    trial.SetInventory(bag.GetList());
    // AddItem's result is read as the amount that found no room, so anything above 0 is a failure.
    if (putAwayId > 0 && trial.AddItem(putAwayId, 1) > 0) return false;
    trial.RemoveItem(bagIndex, 1);
    return trial.AddItem(wornId, 1) == 0;
}

void NetworkEquipment::CmdUnequip(EquipmentType type) {
    if (ForwardCommand<&NetworkEquipment::CmdUnequip>(type)) return;
    UnequipIntoBag(type);
}

void NetworkEquipment::UnequipIntoBag(EquipmentType type) {
    if (!ServerGuard("NetworkEquipment.UnequipIntoBag")) return;
    auto* inventory = GetObject().Get<PlayerInventory>();
    // A type outside the five stops here too, since WornId gives 0 for it.
    if (!inventory || WornId(type) <= 0 || !inventory->InventoryData().HasFreeSlot()) return;
    const int wornId = WornId(type);
    Unequip(type);
    // Adds by the id read before Unequip, because the item Unequip returns is null when the
    // catalogue lacks the id.
    inventory->InventoryData().AddItem(wornId, 1);
    inventory->SyncToOwner();
}

void NetworkEquipment::CmdDropEquipment(EquipmentType type) {
    if (ForwardCommand<&NetworkEquipment::CmdDropEquipment>(type)) return;
    if (!IsSlotType(type)) return;
    const int wornId = WornId(type);
    // An id without a definition can't be spawned on the ground, so the slot is just cleared.
    if (wornId <= 0 || !Lookup(wornId)) {
        SetSlot(type, 0);
        return;
    }
    // Without a dropper the item would vanish: it stays worn.
    auto* dropper = GetObject().Get<IItemDropper>();
    if (!dropper) return;
    // Cleared before the spawn, so the item is not worn and on the ground at once.
    SetSlot(type, 0);
    dropper->SpawnDroppedItem(wornId, 1);
    OnEquipmentChanged.Invoke();
}

void NetworkEquipment::CmdRequestEquipment() {
    if (ForwardCommand<&NetworkEquipment::CmdRequestEquipment>()) return;
    // One request per object: a load replaces all five slots, so a repeat could bring back an item
    // that has since moved to the bag and so double it.
    if (equipmentLoadRequested) {
        engine::log::Warn(Tag, "[Equipment] Erneutes Laden abgelehnt (Verbindung {0}).", OwnerConnectionText());
        return;
    }
    equipmentLoadRequested = true;
    auto* account = GetObject().Get<PlayerAccount>();
    if (!account) {
        engine::log::Error(Tag, "[Equipment] PlayerAccount nicht gefunden.");
        return;
    }
    // A missing value becomes an empty string, so one check below covers both absent and empty
    // credentials.
    const std::string token = account->GetBackendJwtToken().value_or(std::string());
    const std::string sessionId = account->GetBackendSessionId().value_or(std::string());
    if (token.empty() || sessionId.empty()) {
        engine::log::Error(Tag, "[Equipment] Backend JWT oder SessionId fehlt.");
        return;
    }
    net::NetworkConnection* owner = ConnectionToClient();
    // Passes the connection's id rather than its pointer, because the connection may be gone by
    // the time the backend answers.
    StartCoroutine(GetEquipmentRoutine(owner ? owner->ConnectionId() : 0, token, sessionId));
}

// ---- Auto-equip after a pickup ----

bool NetworkEquipment::TryAutoEquipPickedUp(int itemID) {
    int replacedID = 0;
    return TryAutoEquipPickedUp(itemID, replacedID);
}

// Wears an item that is already in the bag if its slot is empty or the item beats the worn one. On
// success replacedID names the item sent back to the bag, or 0 if the slot was empty; on failure
// it is 0. Unlike CmdEquip, it does not send the bag to the owner.
bool NetworkEquipment::TryAutoEquipPickedUp(int itemID, int& replacedID) {
    replacedID = 0;
    if (!ServerGuard("NetworkEquipment.TryAutoEquipPickedUp")) return false;
    const std::shared_ptr<const EquippableItemSO> item = GetEquippable(itemID);
    if (!item || !IsSlotType(item->equipmentType)) return false;
    const int currentId = WornId(item->equipmentType);
    bool isReplacing = false;
    if (currentId != 0) {
        if (currentId < 0 || currentId == itemID) return false;
        // The starter weapon, id 2001, gives way to any other weapon CanEquip allows. Other worn
        // weapons stay, as IsBetterDefense is false for weapons.
        const bool replacesStarter = item->equipmentType == EquipmentType::Weapon && currentId == StarterWeaponId;
        if (!replacesStarter && !IsBetterDefense(GetWorld(), *item, currentId)) return false;
        isReplacing = true;
    }
    if (!CanEquip(item.get())) return false;
    auto* inventory = GetObject().Get<PlayerInventory>();
    if (!inventory) return false;
    InventorySO& bag = inventory->InventoryData();
    const int bagIndex = bag.FindFirstIndexByID(itemID);
    if (bagIndex < 0) return false;
    // Taken out first so that its place can serve the worn item. If that still finds no room, the
    // picked-up item goes back and the slot is left as it was.
    bag.RemoveItem(bagIndex, 1);
    if (isReplacing && bag.AddItem(currentId, 1) > 0) {
        bag.AddItem(itemID, 1);
        return false;
    }
    SetSlot(item->equipmentType, itemID);
    replacedID = isReplacing ? currentId : 0;
    OnEquipmentChanged.Invoke();
    return true;
}

// Compares only items of the same kind, and strictly: defense 6 replaces 5, but 5 does not replace
// 5. A worn id the catalogue lacks is not replaced.
bool NetworkEquipment::IsBetterDefense(const engine::World& world, const EquippableItemSO& newItem, int currentId) {
    const ItemDatabase* database = ItemDatabase::Instance(world);
    const ItemPtr current = database ? database->GetItemSilent(currentId) : nullptr;
    if (!current) return false;
    if (const auto* armor = dynamic_cast<const ArmorItemSO*>(&newItem)) {
        const auto* worn = dynamic_cast<const ArmorItemSO*>(current.get());
        return worn && armor->defense > worn->defense;
    }
    if (const auto* helmet = dynamic_cast<const HelmetItemSO*>(&newItem)) {
        const auto* worn = dynamic_cast<const HelmetItemSO*>(current.get());
        // A worn helmet with a techBonus above 0 stays on, however high the new one's defense.
        return worn && worn->techBonus <= 0 && helmet->defense > worn->defense;
    }
    if (const auto* shield = dynamic_cast<const ShieldItemSO*>(&newItem)) {
        const auto* worn = dynamic_cast<const ShieldItemSO*>(current.get());
        return worn && shield->defense > worn->defense;
    }
    // Boots and weapons end here, so a worn one is not replaced on defense.
    return false;
}

// ---- Backend load and save ----

engine::Task NetworkEquipment::GetEquipmentRoutine(int connectionId, std::string token, std::string sessionId) {
    // The object may be destroyed while the load waits, so after the co_await it is reached only
    // through this handle; the outcome is shared for the same reason.
    const engine::Handle<NetworkEquipment> self(this);
    engine::World* world = &GetWorld();
    auto outcome = std::make_shared<LoadOutcome>();
    // Built before the co_await: GCC 12 destroys temporaries of an awaited call twice.
    ItemBackendCall call{.prefix = "[Equipment]",
                         .noun = "Equipment",
                         .url = BackendConfig::Of(*world).Equipment(),
                         .token = std::move(token),
                         .sessionId = std::move(sessionId)};
    co_await LoadWithRetries(world, std::move(call), LoadAttempts, engine::Handle<engine::Component>(self),
                             connectionId, outcome);
    NetworkEquipment* equipment = self.Get();
    if (!equipment || outcome->isAbandoned) co_return;
    net::NetworkConnection* connection = net::NetworkContext::Of(*world).Server().FindConnection(connectionId);
    auto* inventory = equipment->GetObject().Get<PlayerInventory>();
    // Without an answer isLoadedFromBackend stays false, so the default items can't be saved over
    // the stored record. The inventory is told as well.
    if (!outcome->answer) {
        engine::log::Error(Tag,
                           "[Equipment] Laden endgültig fehlgeschlagen – Ausrüstung wird in dieser Sitzung NICHT "
                           "gespeichert.");
        if (inventory) inventory->LoadFailed(connection);
        co_return;
    }
    engine::log::Info(Tag, "[Equipment] Backend Antwort: {}", *outcome->answer);
    const auto reply = engine::json::FromJson<dto::EquipmentResponse>(*outcome->answer);
    // An empty item list passes this check and means a character who wears nothing; only a missing
    // record or list counts as a failure.
    if (!reply.HasRecord() || !reply.record.items) {
        engine::log::Error(Tag,
                           "[Equipment] Ungültige Backend-Antwort – Ausrüstung wird in dieser Sitzung NICHT "
                           "gespeichert.");
        if (inventory) inventory->LoadFailed(connection);
        co_return;
    }
    equipment->ApplyLoadedEquipment(*reply.record.items);
}

void NetworkEquipment::ApplyLoadedEquipment(const std::vector<dto::EquipmentSlotDto>& slots) {
    // Clears the defaults from OnStartServer, so a slot the record leaves out ends up bare.
    armorID = 0;
    bootsID = 0;
    weaponID = 0;
    shieldID = 0;
    helmetID = 0;
    const bool hasDatabase = ItemDatabase::Instance(GetWorld()) != nullptr;
    for (const dto::EquipmentSlotDto& slot : slots) {
        if (slot.itemId <= 0) continue;
        auto type = static_cast<EquipmentType>(slot.equipmentType);
        // With no database or an unknown id the item is null; the stored type then stands and the
        // id is kept, so the next save writes it back instead of losing it.
        const std::shared_ptr<const EquippableItemSO> item = hasDatabase ? GetEquippable(slot.itemId) : nullptr;
        if (item && item->equipmentType != type) {
            engine::log::Warn(Tag, "[Equipment] Item {0} war als Typ {1} gespeichert, ist aber {2} – wird korrigiert.",
                              slot.itemId, slot.equipmentType, TypeName(item->equipmentType));
            // The catalogue wins: boots stored under the shield type go into the boots slot.
            type = item->equipmentType;
        }
        if (!IsSlotType(type)) {
            engine::log::Warn(Tag, "[Equipment] Unbekannter EquipmentType: {}", slot.equipmentType);
            continue;
        }
        // If two entries name the same slot, the later one stays.
        SetSlot(type, slot.itemId);
    }
    // From here on SaveEquipmentRoutine may write, provided the inventory, if there is one, was
    // loaded too.
    isLoadedFromBackend = true;
    OnEquipmentChanged.Invoke();
    // Sends the typed events for all five slots, including those whose id came out unchanged.
    ForceRefresh();
    engine::log::Info(Tag, "[Equipment] Equipment erfolgreich geladen.");
}

engine::Task NetworkEquipment::SaveEquipmentRoutine() {
    // Stays false until the outcome is known, so the early exits for a missing account or
    // credentials count as failed saves.
    lastSaveSuccessful = false;
    const auto* inventory = GetObject().Get<PlayerInventory>();
    if (!isLoadedFromBackend || (inventory && !inventory->IsLoadedFromBackend())) {
        engine::log::Warn(Tag,
                          "[Equipment] Ausrüstung wurde nicht geladen – Speichern übersprungen, Backend-Stand bleibt.");
        // Skipping on purpose counts as success: there is nothing to save, and a caller that reads
        // the flag should not take it for an error.
        lastSaveSuccessful = true;
        co_return;
    }
    auto* account = GetObject().Get<PlayerAccount>();
    if (!account) {
        engine::log::Error(Tag, "[Equipment] PlayerAccount nicht gefunden.");
        co_return;
    }
    std::string token = account->GetBackendJwtToken().value_or(std::string());
    std::string sessionId = account->GetBackendSessionId().value_or(std::string());
    if (token.empty() || sessionId.empty()) {
        engine::log::Error(Tag, "[Equipment] JWT oder SessionId fehlt.");
        co_return;
    }
    dto::SaveEquipmentRequest body;
    const auto addEquipmentSlot = [&body](EquipmentType type, int id) {
        // Empty slots are left out of the request; on loading, a slot that is not listed is bare,
        // so the two sides match.
        if (id > 0) body.items.push_back({.equipmentType = static_cast<std::int32_t>(type), .itemId = id});
    };
    addEquipmentSlot(EquipmentType::Armor, armorID);
    addEquipmentSlot(EquipmentType::Boots, bootsID);
    addEquipmentSlot(EquipmentType::Shield, shieldID);
    addEquipmentSlot(EquipmentType::Weapon, weaponID);
    addEquipmentSlot(EquipmentType::Helmet, helmetID);
    // The text is fixed before the wait, so equipment changed while the save runs is not part of
    // it.
    const std::string json = engine::json::ToJson(body);
    const int userId = account->userId.Get();
    engine::log::Info(Tag, "[Equipment] Speichere Equipment für User {0}: {1}", userId, json);
    const engine::Handle<NetworkEquipment> self(this);
    engine::World* world = &GetWorld();
    // Shared, so the result has a place to go even if this object is destroyed during the retries;
    // the flag is then copied only if the handle still finds the object.
    auto isSaved = std::make_shared<bool>(false);
    ItemBackendCall call{.prefix = "[Equipment]",
                         .noun = "Equipment",
                         .url = BackendConfig::Of(*world).SaveEquipment(),
                         .token = std::move(token),
                         .sessionId = std::move(sessionId)};
    co_await SaveWithRetries(world, std::move(call), json, userId, isSaved);
    if (NetworkEquipment* equipment = self.Get()) equipment->lastSaveSuccessful = *isSaved;
}

// Used for log lines only; a character without an owner gives an empty text.
std::string NetworkEquipment::OwnerConnectionText() const {
    const net::NetworkConnection* owner = ConnectionToClient();
    return owner ? std::to_string(owner->ConnectionId()) : std::string();
}

}  // namespace game
