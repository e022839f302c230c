/*
 * Declares a slot that keeps its item and quantity and can be dragged onto another slot. It does
 * not know its index: events carry the slot itself, and the page looks up the position. The
 * selection has no flag of its own but lives in the border image.
 */
#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/core/Event.hpp"

#include "game/model/ItemSO.hpp"
#include "game/ui/IDraggableUIItem.hpp"

namespace game {

class UIEquipmentSlot;

/// One slot widget of the bag window: icon, quantity with its backdrop and a selection border. It
/// is a drag source and a drop target; every gesture is passed up as an event.
class UIInventorySlot final : public engine::Component,
                              public IDraggableUIItem,
                              public engine::ui::IPointerClickHandler,
                              public engine::ui::IBeginDragHandler,
                              public engine::ui::IDragHandler,
                              public engine::ui::IEndDragHandler,
                              public engine::ui::IDropHandler {
public:
    engine::Handle<engine::ui::Image> itemImage;
    engine::Handle<engine::ui::Text> quantityTxt;
    engine::Handle<engine::ui::Image> borderImage;
    // Shown and hidden together with quantityTxt.
    engine::Handle<engine::ui::Image> textBackground;

    engine::Event<UIInventorySlot&> OnItemClicked;
    // Raised by the slot that receives the drop, not by the one that was dragged.
    engine::Event<UIInventorySlot&> OnItemDroppedOn;
    engine::Event<UIInventorySlot&> OnItemBeginDrag;
    // Also raised by a double tap in touch mode and by a click while the glow is active.
    engine::Event<UIInventorySlot&> OnRightMouseBtnClick;
    // Raised by the dragged slot at the end of a drag that no target accepted.
    engine::Event<UIInventorySlot&> OnItemDroppedOutside;
    engine::Event<UIInventorySlot&, UIEquipmentSlot&> OnEquipmentDroppedOnInventory;

    void SetData(ItemPtr newItem, int newQuantity, bool showQuantity);
    void ResetData();
    void Select();
    void Deselect();
    // Depends on the item alone; the quantity plays no part.
    [[nodiscard]] bool IsEmpty() const { return !item; }
    [[nodiscard]] bool IsSelected() const;

    [[nodiscard]] const ItemSO* GetItem() const override { return item.get(); }
    [[nodiscard]] int GetQuantity() const override { return quantity; }
    // Called on the source by the target's OnDrop, so that OnEndDrag does not report a drop
    // outside.
    void NotifyDroppedOnValidTarget() override { droppedOnSlot = true; }

    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& /*eventData*/) override {}
    void OnEndDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrop(engine::ui::PointerEventData& eventData) override;

    void Awake() override;

private:
    [[nodiscard]] bool IsInsideMouseFollower() const;

    ItemPtr item;
    int quantity = 0;
    bool droppedOnSlot = false;
};

}  // namespace game
