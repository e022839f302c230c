/*
 * Links the worn-item widgets to the player's NetworkEquipment. Initialize subscribes to both
 * sides: equipment events flow into the slots through Show, while slot events leave as this
 * controller's own events or, for a drop outside, as CmdDropEquipment. The current selection lives
 * in selectedSlot and is drawn by the slots' borders, so both are changed together. Unsubscribe
 * ends the subscriptions, with the controller's address as their key.
 */
#include "game/ui/UIEquipmentController.hpp"

#include "game/player/NetworkEquipment.hpp"
#include "game/ui/MouseFollower.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

namespace game {

namespace {

// A handle that yields no widget is skipped. A null item is passed on, because SetItem treats it
// as a request to empty the slot.
void Show(const engine::Handle<UIEquipmentSlot>& slot, std::shared_ptr<const EquippableItemSO> item) {
    if (auto* widget = slot.Get()) widget->SetItem(std::move(item));
}

}  // namespace

void UIEquipmentController::Initialize(NetworkEquipment& equipment) {
    // Must run before netEquipment is replaced: Unsubscribe reaches the former equipment through
    // that handle. It also lets Initialize run again without doubling the slot subscriptions.
    Unsubscribe();
    netEquipment = equipment;
    if (auto* hub = UIManager::Instance(GetWorld())) mouseFollower = MouseFollower::OfHub(*hub);
    equipment.OnArmorEquipped.Subscribe(this, [this](auto item) { Show(armorSlot, std::move(item)); });
    equipment.OnBootsEquipped.Subscribe(this, [this](auto item) { Show(bootsSlot, std::move(item)); });
    equipment.OnShieldEquipped.Subscribe(this, [this](auto item) { Show(shieldSlot, std::move(item)); });
    equipment.OnWeaponEquipped.Subscribe(this, [this](auto item) { Show(weaponSlot, std::move(item)); });
    equipment.OnHelmetEquipped.Subscribe(this, [this](auto item) { Show(helmetSlot, std::move(item)); });
    equipment.OnEquipmentChanged.Subscribe(this, [this] { Refresh(); });
    for (const auto& handle : equipmentSlots) {
        UIEquipmentSlot* slot = handle.Get();
        if (!slot) continue;
        slot->OnSlotBeginDrag.Subscribe(this, [this](UIEquipmentSlot& dragged) {
            if (auto* follower = mouseFollower.Get(); follower && dragged.Item) {
                follower->SetData(dragged.Item, 1);
                follower->Toggle(true);
            }
        });
        slot->OnSlotDroppedOutside.Subscribe(this, [this](UIEquipmentSlot& dropped) { HandleSlotDroppedOutside(dropped); });
        slot->OnClicked.Subscribe(this, [this](UIEquipmentSlot& clicked) { HandleSlotClicked(clicked); });
        slot->OnRightClick.Subscribe(this, [this](UIEquipmentSlot& clicked) { HandleSlotRightClick(clicked); });
        slot->OnItemDroppedOnEquipment.Subscribe(this, [this](UIEquipmentSlot& target, UIInventorySlot& bagSlot) {
            OnItemDroppedOnEquipment.Invoke(target, bagSlot);
        });
    }
    // The events only tell of later changes, so what is already worn has to be drawn once here.
    Refresh();
}

void UIEquipmentController::Unsubscribe() {
    if (auto* equipment = netEquipment.Get()) {
        equipment->OnArmorEquipped.Unsubscribe(this);
        equipment->OnBootsEquipped.Unsubscribe(this);
        equipment->OnShieldEquipped.Unsubscribe(this);
        equipment->OnWeaponEquipped.Unsubscribe(this);
        equipment->OnHelmetEquipped.Unsubscribe(this);
        equipment->OnEquipmentChanged.Unsubscribe(this);
    }
    for (const auto& handle : equipmentSlots) {
        UIEquipmentSlot* slot = handle.Get();
        if (!slot) continue;
        slot->OnSlotBeginDrag.Unsubscribe(this);
        slot->OnSlotDroppedOutside.Unsubscribe(this);
        slot->OnClicked.Unsubscribe(this);
        slot->OnRightClick.Unsubscribe(this);
        slot->OnItemDroppedOnEquipment.Unsubscribe(this);
    }
}

void UIEquipmentController::Refresh() {
    const NetworkEquipment* equipment = netEquipment.Get();
    if (!equipment) return;
    Show(armorSlot, equipment->CurrentArmor());
    Show(bootsSlot, equipment->CurrentBoots());
    Show(shieldSlot, equipment->CurrentShield());
    Show(weaponSlot, equipment->CurrentWeapon());
    Show(helmetSlot, equipment->CurrentHelmet());
}

void UIEquipmentController::HandleSlotClicked(UIEquipmentSlot& slot) {
    // A second click on the selected slot takes the selection back if the slot holds an item, and
    // resets the bag page's selection too. An empty slot falls through instead and is selected
    // again, without raising OnEquipmentSlotSelected.
    if (selectedSlot.Get() == &slot) {
        const bool showedItem = static_cast<bool>(slot.Item);
        DeselectAllEQSlots();
        if (showedItem) {
            auto* hub = UIManager::Instance(GetWorld());
            engine::Object* window = hub ? hub->inventoryUI.Get() : nullptr;
            if (auto* page = window ? window->Get<UIInventoryPage>() : nullptr) page->ResetSelection();
            return;
        }
    } else {
        DeselectAllEQSlots();
    }
    slot.Select();
    selectedSlot = slot;
    if (slot.Item) OnEquipmentSlotSelected.Invoke(slot.Item);
}

void UIEquipmentController::HandleSlotRightClick(UIEquipmentSlot& slot) {
    if (slot.Item) OnEquipmentSlotRightClicked.Invoke(slot.Item);
}

void UIEquipmentController::HandleSlotDroppedOutside(UIEquipmentSlot& slot) {
    if (!slot.Item || slot.WasDroppedOnValidTarget()) return;
    // The command reads the type from slot.Item, so it has to go out before Clear resets the item.
    // The slot is emptied at once, without waiting for an equipment event.
    if (auto* equipment = netEquipment.Get()) equipment->CmdDropEquipment(slot.Item->equipmentType);
    slot.Clear();
}

void UIEquipmentController::DeselectAllEQSlots() {
    for (const auto& handle : equipmentSlots) {
        if (auto* slot = handle.Get()) slot->Deselect();
    }
    // Without this, the next click on the same slot would count as a second click and take the
    // deselect branch.
    selectedSlot.Reset();
}

}  // namespace game
