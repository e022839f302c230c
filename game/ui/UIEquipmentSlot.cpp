/*
 * Shows one worn item and takes part in drag and drop from both ends. As a source, OnBeginDrag
 * registers the slot as the hub's CurrentDraggedItem, and OnEndDrag reports a drop outside unless
 * a target has called NotifyDroppedOnValidTarget. As a target, OnDrop finds the source through
 * that same hub entry. What a click or drop means is left to the subscribers of the slot's events.
 */
#include "game/ui/UIEquipmentSlot.hpp"

#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Image.hpp"

#include "game/input/GameInput.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/MouseFollower.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIRarityFrame.hpp"

namespace game {

void UIEquipmentSlot::Awake() { Deselect(); }

void UIEquipmentSlot::SetItem(std::shared_ptr<const EquippableItemSO> item) {
    if (!item) {
        Clear();
        return;
    }
    Item = std::move(item);
    if (auto* image = icon.Get()) {
        image->sprite = KitAssets::Sprite(GetWorld(), Item->SlotSprite);
        // An item whose sprite is not found hides the icon rather than leaving an image without a
        // picture.
        image->SetEnabled(image->sprite != nullptr);
        UIRarityFrame::Apply(image, Item.get());
    }
}

void UIEquipmentSlot::Clear() {
    Item.reset();
    if (auto* image = icon.Get()) {
        image->sprite = defaultSprite;
        image->SetEnabled(defaultSprite != nullptr);
        UIRarityFrame::Apply(image, nullptr);
    }
    Deselect();
}

void UIEquipmentSlot::Select() {
    if (auto* image = border.Get()) image->SetEnabled(true);
}

void UIEquipmentSlot::Deselect() {
    if (auto* image = border.Get()) image->SetEnabled(false);
}

bool UIEquipmentSlot::IsSelected() const { return border && border->IsEnabled(); }

// The right button, or a double tap on the same widget on a touch screen, takes the item off.
void UIEquipmentSlot::OnPointerClick(engine::ui::PointerEventData& eventData) {
    engine::World& world = GetWorld();
    const bool isDoubleTap = GameInput::TouchMode(world) && GameInput::IsDoubleTap(world, &GetObject(), &eventData);
    if (eventData.button == engine::ui::PointerButton::Right || isDoubleTap) {
        OnRightClick.Invoke(*this);
        return;
    }
    OnClicked.Invoke(*this);
}

void UIEquipmentSlot::OnBeginDrag(engine::ui::PointerEventData& /*eventData*/) {
    if (!Item) return;
    // Clears the result of the previous drag; otherwise one accepted drop would keep later drops
    // outside from being reported.
    droppedOnSlot = false;
    if (auto* hub = UIManager::Instance(GetWorld())) {
        hub->CurrentDraggedItem = *this;
        if (auto* follower = MouseFollower::OfHub(*hub)) {
            follower->SetData(Item, 1);
            follower->Toggle(true);
        }
    }
    OnSlotBeginDrag.Invoke(*this);
}

void UIEquipmentSlot::OnEndDrag(engine::ui::PointerEventData& /*eventData*/) {
    if (auto* hub = UIManager::Instance(GetWorld())) hub->EndDrag();
    // Relies on the target's OnDrop having run by now. A drag over an empty slot can also get
    // here, so listeners check Item.
    if (!droppedOnSlot) OnSlotDroppedOutside.Invoke(*this);
}

void UIEquipmentSlot::OnDrop(engine::ui::PointerEventData& /*eventData*/) {
    auto* hub = UIManager::Instance(GetWorld());
    engine::Component* dragged = hub ? hub->CurrentDraggedItem.Get() : nullptr;
    auto* source = dynamic_cast<IDraggableUIItem*>(dragged);
    if (!source) return;
    const auto* wearable = dynamic_cast<const EquippableItemSO*>(source->GetItem());
    if (wearable && wearable->equipmentType != slotType) {
        engine::log::Info("UIEquipmentSlot", "{}", WrongSlotLog);
        // A wrong type still counts as a valid target, so the source does not take it for a drop
        // outside: boots dragged onto the helmet slot stay worn.
        source->NotifyDroppedOnValidTarget();
        return;
    }
    source->NotifyDroppedOnValidTarget();
    if (auto* bagSlot = dynamic_cast<UIInventorySlot*>(dragged)) OnItemDroppedOnEquipment.Invoke(*this, *bagSlot);
}

}  // namespace game
