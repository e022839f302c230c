/*
 * Declares the state and events of a worn-item widget. The item, its picture and the rarity frame
 * change together in SetItem and Clear, while Select and Deselect touch only the border. A drag
 * sets droppedOnSlot to false at its start, a drop target sets it to true, and the end of the drag
 * reads it.
 */
#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Image.hpp"

#include "game/model/EquippableItemSO.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/ui/IDraggableUIItem.hpp"

#include <memory>

namespace game {

class UIInventorySlot;

/// One worn-item widget of the equipment window: a drag source (quantity 1) and a drop target
/// for bag items of its slot type.
class UIEquipmentSlot final : public engine::Component,
                              public IDraggableUIItem,
                              public engine::ui::IPointerClickHandler,
                              public engine::ui::IBeginDragHandler,
                              public engine::ui::IEndDragHandler,
                              public engine::ui::IDropHandler,
                              public engine::ui::IDragHandler {
public:
    static constexpr std::string_view WrongSlotLog = "Falscher Slot";

    // OnDrop compares this with the item's equipmentType; a widget left at the default takes
    // weapons.
    EquipmentType slotType = EquipmentType::Weapon;
    engine::Handle<engine::ui::Image> icon;
    engine::Handle<engine::ui::Image> border;
    /// The empty-slot picture.
    engine::SpritePtr defaultSprite;
    // Null means an empty slot. Writing it directly leaves the icon and frame as they were, so
    // changes go through SetItem or Clear.
    std::shared_ptr<const EquippableItemSO> Item;

    engine::Event<UIEquipmentSlot&> OnClicked;
    engine::Event<UIEquipmentSlot&> OnRightClick;
    engine::Event<UIEquipmentSlot&> OnSlotBeginDrag;
    // Raised when a drag ends without a target having claimed it; Item may be null at that point.
    engine::Event<UIEquipmentSlot&> OnSlotDroppedOutside;
    engine::Event<UIEquipmentSlot&, UIInventorySlot&> OnItemDroppedOnEquipment;

    [[nodiscard]] engine::ui::Image* IconImage() const { return icon.Get(); }
    [[nodiscard]] engine::ui::Image* BorderImage() const { return border.Get(); }

    void SetItem(std::shared_ptr<const EquippableItemSO> item);
    void Clear();
    void Select();
    void Deselect();
    // The border's enabled state is the only record of the selection, so a slot without a border
    // image is never selected.
    [[nodiscard]] bool IsSelected() const;
    [[nodiscard]] bool WasDroppedOnValidTarget() const { return droppedOnSlot; }

    [[nodiscard]] const ItemSO* GetItem() const override { return Item.get(); }
    [[nodiscard]] int GetQuantity() const override { return 1; }
    // Called on the drag source by the target, also when the target refuses the item's type.
    void NotifyDroppedOnValidTarget() override { droppedOnSlot = true; }

    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnEndDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrop(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& /*eventData*/) override {}

    void Awake() override;

private:
    bool droppedOnSlot = false;
};

}  // namespace game
