#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Image.hpp"

#include <memory>

namespace game {

class EquippableItemSO;

/// One slot widget of the quick weapon bar: the weapon's icon and a border shown while selected.
/// A left click and a weapon dropped from the bag screens are passed up as events.
class UIQuickWeaponSlot final : public engine::Component,
                                public engine::ui::IPointerClickHandler,
                                public engine::ui::IDropHandler {
public:
    engine::Handle<engine::ui::Image> icon;
    engine::Handle<engine::ui::Image> borderImage;
    int SlotIndex = 0;

    engine::Event<int> OnSlotClicked;
    engine::Event<int, std::shared_ptr<const EquippableItemSO>> OnItemDroppedOnQuickSlot;

    void Awake() override;
    /// Shows the weapon's icon, or hides and clears it for none; the rarity frame follows.
    void SetItem(const EquippableItemSO* item);
    void Select();
    void Deselect();
    [[nodiscard]] bool IsSelected() const;

    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    void OnDrop(engine::ui::PointerEventData& eventData) override;

private:
    /// The weapon being dragged from the bag or equipment screens, or none.
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> DraggedWeapon() const;
};

}  // namespace game
