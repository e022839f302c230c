/*
 * Shows one weapon and a selection border, and turns pointer input into events that carry
 * SlotIndex. A drop does not change the icon here: the weapon goes out through
 * OnItemDroppedOnQuickSlot, and the icon changes when SetItem is called. The dragged item is found
 * through the UIManager, not through the pointer event.
 */
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"

#include "engine/core/Object.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/ui/IDraggableUIItem.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIRarityFrame.hpp"

namespace game {

void UIQuickWeaponSlot::Awake() {
    SetItem(nullptr);
    Deselect();
}

void UIQuickWeaponSlot::SetItem(const EquippableItemSO* item) {
    engine::ui::Image* image = icon.Get();
    if (!image) return;
    image->sprite = item ? KitAssets::Sprite(GetWorld(), item->SlotSprite) : nullptr;
    // A weapon whose sprite is null is hidden just like an empty slot.
    image->SetEnabled(image->sprite != nullptr);
    UIRarityFrame::Apply(image, item);
}

void UIQuickWeaponSlot::Select() {
    if (auto* border = borderImage.Get()) border->SetEnabled(true);
}

void UIQuickWeaponSlot::Deselect() {
    if (auto* border = borderImage.Get()) border->SetEnabled(false);
}

bool UIQuickWeaponSlot::IsSelected() const { return borderImage && borderImage->IsEnabled(); }

void UIQuickWeaponSlot::OnPointerClick(engine::ui::PointerEventData& eventData) {
    if (eventData.button != engine::ui::PointerButton::Left) return;
    OnSlotClicked.Invoke(SlotIndex);
}

// A drop changes neither bag nor equipment: the slot only remembers which weapon to ask for.
void UIQuickWeaponSlot::OnDrop(engine::ui::PointerEventData& /*eventData*/) {
    std::shared_ptr<const EquippableItemSO> weapon = DraggedWeapon();
    if (!weapon) return;
    // DraggedWeapon returns a weapon only when this hub exists, so it needs no second null check.
    auto* hub = UIManager::Instance(GetWorld());
    // The drag source hears of the accepted drop before listeners react to the weapon.
    if (auto* source = dynamic_cast<IDraggableUIItem*>(hub->CurrentDraggedItem.Get())) source->NotifyDroppedOnValidTarget();
    OnItemDroppedOnQuickSlot.Invoke(SlotIndex, std::move(weapon));
}

std::shared_ptr<const EquippableItemSO> UIQuickWeaponSlot::DraggedWeapon() const {
    const auto* hub = UIManager::Instance(GetWorld());
    const auto* source = hub ? dynamic_cast<const IDraggableUIItem*>(hub->CurrentDraggedItem.Get()) : nullptr;
    const ItemSO* dragged = source ? source->GetItem() : nullptr;
    const auto* equippable = dynamic_cast<const EquippableItemSO*>(dragged);
    if (!equippable || equippable->equipmentType != EquipmentType::Weapon) return nullptr;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    // The drag source gives a raw pointer, so the shared definition that listeners may keep is
    // looked up by ItemID; an id the database lacks counts as no weapon.
    return database ? std::dynamic_pointer_cast<const EquippableItemSO>(database->GetItemSilent(equippable->ItemID)) : nullptr;
}

}  // namespace game
