

/*
 * Connects the player's bag, the inventory page and the equipment panel. Initialize only stores
 * the parts; Update then checks each frame until the local player's inventory is ready and
 * PrepareUI subscribes the handlers. Page events arrive mostly as slot indexes, are checked
 * against the bag and leave as Cmd calls on the player's components. The handlers do not change
 * the bag data themselves: its updates come back through its own event, which is passed on as
 * OnInventoryChanged.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/IItemAction.hpp"
#include "game/model/InventorySO.hpp"
#include "game/model/ItemPanelText.hpp"
#include "game/model/MaterialItemSO.hpp"
#include "game/model/RarityStyle.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/ItemCompare.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/RangeRing.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

#include "net/core/NetworkIdentity.hpp"

namespace game {

namespace {

constexpr std::string_view Tag = "UIInventoryController";

// Strips spaces and the control characters from tab to carriage return, line breaks included, so
// the caller can add exactly one line break of its own.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.pop_back();
    return text;
}

std::string PanelBody(const ItemSO& item, const std::string& composed) {
    return RarityStyle::Colored(RarityStyle::Label(item.Rarity), item.Rarity) + "\n" + composed;
}

}  // namespace

// The game:: prefix picks the free function; without it this method would call itself without end.
std::string UIInventoryController::BuildDescription(const ItemSO& item) { return game::BuildDescription(item); }

// Unsubscribe has to come first, while the handles still point to the previous player, bag and
// page. Setting waiting hands the rest of the work to Update.
void UIInventoryController::Initialize(Player& target, InventorySO* inventory, UIInventoryPage& ui) {
    Unsubscribe();
    player = target;
    inventoryData = inventory;
    inventoryUI = ui;
    isInitialized = false;
    waiting = true;
}

PlayerInventory* UIInventoryController::Inventory() const {
    Player* bound = player.Get();
    return bound ? bound->GetObject().Get<PlayerInventory>() : nullptr;
}

// Holds setup back until the player is the locally controlled one, the page exists and the
// inventory reports itself ready, so another player's inventory is not bound to this page.
bool UIInventoryController::ReadyToPrepare() const {
    Player* bound = player.Get();
    if (!bound) return false;
    const auto* identity = bound->GetObject().Get<net::NetworkIdentity>();
    if (!identity || !identity->IsLocalPlayer() || !inventoryUI) return false;
    const PlayerInventory* inventory = Inventory();
    return inventory && inventory->IsInventoryReady();
}

void UIInventoryController::Update() {
    if (!waiting || !ReadyToPrepare()) return;
    // Cleared before PrepareUI, so setup is tried once per Initialize and the handlers are not
    // subscribed again on the next frame.
    waiting = false;
    if (auto* hub = UIManager::Instance(GetWorld())) {
        engine::Object* window = hub->BackpackPanel.Get();
        // The search includes inactive children, since the backpack may be closed at this moment.
        // The equipment panel is optional: its later uses check the handle.
        if (auto* equipment = window ? window->GetInChildren<UIEquipmentController>(true) : nullptr) equipmentUI = *equipment;
    }
    equipmentNetwork = player->GetObject().Get<NetworkEquipment>();
    PrepareUI();
}

void UIInventoryController::PrepareUI() {
    // Without a bag nothing is subscribed and isInitialized stays false; as waiting is already
    // cleared, only another Initialize starts a new attempt.
    if (!inventoryData) {
        engine::log::Error(Tag, "{}", MissingBagError);
        return;
    }
    UIInventoryPage& page = *inventoryUI.Get();
    page.InitializeInventoryUI(inventoryData->Size());
    inventoryData->OnInventoryUpdated.Subscribe(this, [this](const InventoryState& state) { OnInventoryChanged.Invoke(state); });
    page.OnDescriptionRequested.Subscribe(this, [this](int index) { HandleDescriptionRequest(index); });
    page.OnItemActionRequested.Subscribe(this, [this](int index) { HandleItemActionRequest(index); });
    page.OnStartDragging.Subscribe(this, [this](int index) { HandleDragging(index); });
    page.OnSwapItems.Subscribe(this, [this](int from, int to) { HandleSwapItems(from, to); });
    page.OnItemDroppedOutside.Subscribe(this, [this](int index) { HandleDroppedOutside(index); });
    page.OnEquipmentDroppedOnInventory.Subscribe(
        this, [this](UIInventorySlot& slot, UIEquipmentSlot& equipment) { HandleEquipmentDroppedOnInventory(slot, equipment); });
    if (auto* equipment = equipmentUI.Get()) {
        equipment->OnEquipmentSlotSelected.Subscribe(this, [this](const auto& item) { HandleEquipmentSelected(item); });
        equipment->OnEquipmentSlotRightClicked.Subscribe(this, [this](const auto& item) { HandleUnequipRequest(item); });
        equipment->OnItemDroppedOnEquipment.Subscribe(
            this, [this](UIEquipmentSlot& slot, UIInventorySlot& bagSlot) { HandleItemDroppedOnEquipment(slot, bagSlot); });
    }
    // The page is initialized and shown after the handlers are in place, so requests it raises
    // from here on are heard.
    page.Initialize(*this);
    page.Show();
    isInitialized = true;
}

// Mirrors the subscriptions in PrepareUI. An event added there needs its line here too, or a page
// replaced by Initialize would go on calling this controller.
void UIInventoryController::Unsubscribe() {
    // The bag belongs to the player's inventory: gone with the player, it has nothing to unsubscribe.
    if (inventoryData && player) inventoryData->OnInventoryUpdated.Unsubscribe(this);
    if (auto* page = inventoryUI.Get()) {
        page->OnDescriptionRequested.Unsubscribe(this);
        page->OnItemActionRequested.Unsubscribe(this);
        page->OnStartDragging.Unsubscribe(this);
        page->OnSwapItems.Unsubscribe(this);
        page->OnItemDroppedOutside.Unsubscribe(this);
        page->OnEquipmentDroppedOnInventory.Unsubscribe(this);
    }
    if (auto* equipment = equipmentUI.Get()) {
        equipment->OnEquipmentSlotSelected.Unsubscribe(this);
        equipment->OnEquipmentSlotRightClicked.Unsubscribe(this);
        equipment->OnItemDroppedOnEquipment.Unsubscribe(this);
    }
}

InventoryState UIInventoryController::FullState() const {
    return inventoryData ? inventoryData->GetInventoryState() : InventoryState{};
}

// The bag stores ids and quantities, so the item itself comes from the database. Null stands for
// no bag, an empty slot or a failed lookup, and only the last is logged.
ItemPtr UIInventoryController::DefinitionAt(int index) const {
    if (!inventoryData) return nullptr;
    const InventoryItem entry = inventoryData->GetItemAt(index);
    if (entry.IsEmpty()) return nullptr;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    ItemPtr definition = database ? database->GetItemSilent(entry.itemID) : nullptr;
    if (!definition) engine::log::Error(Tag, "Item not found: {}", entry.itemID);
    return definition;
}

bool UIInventoryController::BagHasFreeSlot() const { return inventoryData && inventoryData->HasFreeSlot(); }

void UIInventoryController::ResetSelections() {
    if (auto* equipment = equipmentUI.Get()) equipment->DeselectAllEQSlots();
    if (auto* page = inventoryUI.Get()) page->ResetSelection();
}

void UIInventoryController::HandleDescriptionRequest(int index) {
    // Bag and equipment items share the page's description area, so a selection left in the
    // equipment panel would no longer match the text.
    if (auto* equipment = equipmentUI.Get()) equipment->DeselectAllEQSlots();
    UIInventoryPage* page = inventoryUI.Get();
    if (!page) return;
    // Choosing an empty slot also takes away the range preview of the item chosen before.
    if (!inventoryData || inventoryData->GetItemAt(index).IsEmpty()) {
        RangeRing::SetPreview(GetWorld(), nullptr);
        page->ResetSelection();
        return;
    }
    const ItemPtr definition = DefinitionAt(index);
    if (!definition) return;
    RangeRing::SetPreview(GetWorld(), definition.get());
    std::string composed = BuildDescription(*definition);
    const std::string comparison = ItemCompare::Build(definition.get(), equipmentNetwork.Get());
    // The description may end in blank lines; trimming them puts the comparison on the very next
    // line.
    if (!comparison.empty()) composed = TrimEnd(std::move(composed)) + "\n" + comparison;
    page->UpdateDescription(index, KitAssets::Sprite(GetWorld(), definition->SlotSprite),
                            RarityStyle::Colored(definition->DisplayName(), definition->Rarity),
                            PanelBody(*definition, composed));
    std::string label;
    // Equippable is tested first, so an item that also has an action still offers "EQUIP". Items
    // that are neither keep an empty label and get no action here.
    if (dynamic_cast<const EquippableItemSO*>(definition.get())) {
        label = "EQUIP";
    } else if (dynamic_cast<const IItemAction*>(definition.get())) {
        label = "USE";
    }
    if (label.empty()) return;
    // Captures the slot index and not the item, so a press acts on whatever lies in the slot at
    // that time.
    page->SetDescriptionAction(label, [this, index] { HandleItemActionRequest(index); }, nullptr);
}

// Reached from the page's event and from the description button, so the slot is checked again: it
// may have been emptied since it was selected. The casts below run in order and the first match
// wins, so the general IItemAction case has to stay last.
void UIInventoryController::HandleItemActionRequest(int index) {
    if (!inventoryData || inventoryData->GetItemAt(index).IsEmpty()) return;
    const ItemPtr definition = DefinitionAt(index);
    if (!definition) return;
    if (const auto* cosmetic = dynamic_cast<const CosmeticItemSO*>(definition.get())) {
        Cosmetics::ToggleWear(GetWorld(), cosmetic);
    } else if (dynamic_cast<const MaterialItemSO*>(definition.get())) {
        if (auto* stats = player ? player->GetObject().Get<PlayerStats>() : nullptr) stats->CmdCraftMaterial(definition->ItemID);
    } else if (const auto* equippable = dynamic_cast<const EquippableItemSO*>(definition.get())) {
        TryEquipItem(*equippable);
    } else if (dynamic_cast<const IItemAction*>(definition.get())) {
        // Sends the slot along with the id, unlike crafting and equipping, which send the id
        // alone.
        if (auto* inventory = Inventory()) inventory->CmdUseItem(definition->ItemID, index);
    }
}

// The sound answers the player's input at once and does not wait for the outcome of the command.
void UIInventoryController::TryEquipItem(const EquippableItemSO& item) {
    engine::log::Info(Tag, "UIInventoryController: Start TryEquipItem mit item = {} und itemID = {}", item.DisplayName(),
                      item.ItemID);
    if (auto* equipment = equipmentNetwork.Get()) equipment->CmdEquip(item.ItemID);
    GameAudio::Play(GetWorld(), "equip", EquipVolume, EquipPitchVariance);
}

void UIInventoryController::HandleDragging(int index) {
    if (!inventoryData) return;
    const InventoryItem entry = inventoryData->GetItemAt(index);
    if (entry.IsEmpty()) return;
    ItemPtr definition = DefinitionAt(index);
    // A slot whose item cannot be looked up starts no drag. The whole stack's quantity goes with
    // the dragged item.
    if (definition && inventoryUI) inventoryUI->CreateDraggedItem(std::move(definition), entry.quantity);
}

// Selections are dropped because the selected index may soon hold another item than the one
// described.
void UIInventoryController::HandleSwapItems(int from, int to) {
    if (auto* inventory = Inventory()) inventory->CmdSwapItems(from, to);
    ResetSelections();
}

void UIInventoryController::HandleDroppedOutside(int index) {
    if (!inventoryData) return;
    const InventoryItem entry = inventoryData->GetItemAt(index);
    if (entry.IsEmpty()) return;
    // Drops the whole stack: a slot holding 5 sends 5.
    if (auto* inventory = Inventory()) inventory->CmdDropInventoryItem(index, entry.quantity);
}

void UIInventoryController::HandleItemDroppedOnEquipment(UIEquipmentSlot& equipment, UIInventorySlot& bagSlot) {
    UIInventoryPage* page = inventoryUI.Get();
    // -1 stands for a missing page here, and a negative index ends the drop before the bag is
    // read.
    const int index = page ? page->GetIndexOf(bagSlot) : -1;
    if (index < 0) return;
    const ItemPtr definition = DefinitionAt(index);
    // A dynamic_cast of null gives null, so this one check covers both a failed lookup and an item
    // that cannot be equipped.
    const auto* equippable = dynamic_cast<const EquippableItemSO*>(definition.get());
    if (!equippable) return;
    // An item of another type is refused here, before any command is sent or sound played.
    if (equippable->equipmentType != equipment.slotType) {
        engine::log::Info(Tag, "{}", WrongTypeLog);
        return;
    }
    TryEquipItem(*equippable);
    ResetSelections();
}

// The bag slot under the pointer plays no part: the command names only the equipment type, not a
// target slot.
void UIInventoryController::HandleEquipmentDroppedOnInventory(UIInventorySlot& /*bagSlot*/, UIEquipmentSlot& equipment) {
    if (!equipment.Item) return;
    if (!BagHasFreeSlot()) {
        engine::log::Info(Tag, "{}", BagFullLog);
        return;
    }
    if (auto* inventory = Inventory()) inventory->CmdUnequipItem(equipment.Item->equipmentType);
    // Cleared last, because the command above still reads the type from Item. The slot looks empty
    // at once, without waiting for an update.
    equipment.Clear();
}

void UIInventoryController::HandleEquipmentSelected(const std::shared_ptr<const EquippableItemSO>& item) {
    UIInventoryPage* page = inventoryUI.Get();
    if (!page || !item) return;
    page->ResetSelection();
    // The index -1 marks a description that belongs to no bag slot.
    page->UpdateDescription(-1, KitAssets::Sprite(GetWorld(), item->SlotSprite),
                            RarityStyle::Colored(item->DisplayName(), item->Rarity),
                            PanelBody(*item, BuildDescription(*item)));
    // The captured shared pointer keeps the item alive for the button, even if its equipment slot
    // is cleared before the press.
    page->SetDescriptionAction("UNEQUIP", [this, item] { HandleUnequipRequest(item); }, nullptr);
}

void UIInventoryController::HandleUnequipRequest(const std::shared_ptr<const EquippableItemSO>& item) {
    if (!item) return;
    // The unequipped item needs a place in the bag, so a full bag stops the request here. Right
    // clicks and the "UNEQUIP" button both come through this check.
    if (!BagHasFreeSlot()) {
        engine::log::Info(Tag, "{}", BagFullLog);
        return;
    }
    if (!equipmentNetwork) return;
    if (auto* inventory = Inventory()) inventory->CmdUnequipItem(item->equipmentType);
}

}  // namespace game
