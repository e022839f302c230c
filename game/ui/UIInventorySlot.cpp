/*
 * Shows one item stack and turns pointer gestures into events. A drag spans two slots: OnBeginDrag
 * on the source registers it with the UIManager hub, OnDrop on the target reads it from there and
 * marks the source as accepted, and OnEndDrag on the source reports a drop outside if no mark was
 * set. OnDrop must therefore run before OnEndDrag.
 */
#include "game/ui/UIInventorySlot.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/input/GameInput.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/MouseFollower.hpp"
#include "game/ui/UICraftGlow.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIRarityFrame.hpp"

#include <string>

namespace game {

namespace {

void Show(engine::ui::Graphic* graphic, bool shown) {
    if (graphic) graphic->SetEnabled(shown);
}

}  // namespace

void UIInventorySlot::Awake() {
    // The drag icon's copy never glows.
    if (!GetObject().Get<UICraftGlow>() && !IsInsideMouseFollower()) GetObject().Add<UICraftGlow>();
    ResetData();
    Deselect();
}

void UIInventorySlot::SetData(ItemPtr newItem, int newQuantity, bool showQuantity) {
    item = std::move(newItem);
    quantity = newQuantity;
    if (auto* icon = itemImage.Get()) {
        // An empty slot goes the same way as a missing picture: no sprite, so the icon is off.
        icon->sprite = item ? KitAssets::Sprite(GetWorld(), item->SlotSprite) : nullptr;
        // A missing picture would draw as a white square.
        icon->SetEnabled(icon->sprite != nullptr);
        UIRarityFrame::Apply(icon, item.get());
    }
    // A single item shows no number: 1 leaves the text and its backdrop hidden, 2 shows them.
    const bool showNumber = showQuantity && quantity >= 2;
    if (auto* text = quantityTxt.Get()) text->text = showNumber ? std::to_string(quantity) : std::string();
    Show(quantityTxt.Get(), showNumber);
    Show(textBackground.Get(), showNumber);
}

void UIInventorySlot::ResetData() {
    item.reset();
    quantity = 0;
    if (auto* icon = itemImage.Get()) {
        icon->SetEnabled(false);
        UIRarityFrame::Apply(icon, nullptr);
    }
    Show(quantityTxt.Get(), false);
    Show(textBackground.Get(), false);
}

void UIInventorySlot::Select() { Show(borderImage.Get(), true); }
void UIInventorySlot::Deselect() { Show(borderImage.Get(), false); }
bool UIInventorySlot::IsSelected() const { return borderImage && borderImage->IsEnabled(); }

bool UIInventorySlot::IsInsideMouseFollower() const {
    return GetObject().GetInParent<MouseFollower>(true) != nullptr;
}

// The right button, or a double tap on a touch screen, uses the item; so does a plain click while
// the stack glows (it crafts).
void UIInventorySlot::OnPointerClick(engine::ui::PointerEventData& eventData) {
    engine::World& world = GetWorld();
    const bool isDoubleTap = GameInput::TouchMode(world) && GameInput::IsDoubleTap(world, &GetObject(), &eventData);
    const UICraftGlow* glow = GetObject().Get<UICraftGlow>();
    if (eventData.button == engine::ui::PointerButton::Right || isDoubleTap || (glow && glow->Active())) {
        OnRightMouseBtnClick.Invoke(*this);
        // Stops here, so one click does not both use the item and select it.
        return;
    }
    OnItemClicked.Invoke(*this);
}

void UIInventorySlot::OnBeginDrag(engine::ui::PointerEventData& /*eventData*/) {
    if (IsEmpty()) return;
    // Clears the mark left by an earlier drag, which would otherwise hide a drop outside.
    droppedOnSlot = false;
    if (auto* hub = UIManager::Instance(GetWorld())) {
        hub->CurrentDraggedItem = *this;
        if (auto* follower = MouseFollower::OfHub(*hub)) {
            follower->SetData(item, quantity);
            follower->Toggle(true);
        }
    }
    OnItemBeginDrag.Invoke(*this);
}

void UIInventorySlot::OnEndDrag(engine::ui::PointerEventData& /*eventData*/) {
    if (auto* hub = UIManager::Instance(GetWorld())) hub->EndDrag();
    if (!droppedOnSlot) OnItemDroppedOutside.Invoke(*this);
}

void UIInventorySlot::OnDrop(engine::ui::PointerEventData& /*eventData*/) {
    auto* hub = UIManager::Instance(GetWorld());
    engine::Component* dragged = hub ? hub->CurrentDraggedItem.Get() : nullptr;
    // The drag icon holds a slot copy too, and it must not accept the stack it shows.
    if (!dragged || IsInsideMouseFollower()) return;
    if (auto* source = dynamic_cast<IDraggableUIItem*>(dragged)) source->NotifyDroppedOnValidTarget();
    // The type of the dragged object decides between a swap and an equipment drop. For a swap the
    // event names just the target; the page knows the source from its own drag index.
    if (dynamic_cast<UIInventorySlot*>(dragged)) {
        OnItemDroppedOn.Invoke(*this);
    } else if (auto* equipment = dynamic_cast<UIEquipmentSlot*>(dragged)) {
        OnEquipmentDroppedOnInventory.Invoke(*this, *equipment);
    }
}

}  // namespace game
