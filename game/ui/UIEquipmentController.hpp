#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"

#include "game/model/EquippableItemSO.hpp"
#include "game/ui/UIEquipmentSlot.hpp"

#include <memory>
#include <vector>

namespace game {

class MouseFollower;
class NetworkEquipment;
class UIInventorySlot;

/// The equipment window beside the bag: the five worn items of the local player. It sends only
/// the drop of a worn item dragged out; selecting, taking off and putting on go to the bag screen.
class UIEquipmentController final : public engine::Component {
public:
    engine::Handle<UIEquipmentSlot> armorSlot;
    engine::Handle<UIEquipmentSlot> bootsSlot;
    engine::Handle<UIEquipmentSlot> shieldSlot;
    engine::Handle<UIEquipmentSlot> weaponSlot;
    engine::Handle<UIEquipmentSlot> helmetSlot;
    std::vector<engine::Handle<UIEquipmentSlot>> equipmentSlots;

    engine::Event<std::shared_ptr<const EquippableItemSO>> OnEquipmentSlotSelected;
    engine::Event<std::shared_ptr<const EquippableItemSO>> OnEquipmentSlotRightClicked;
    engine::Event<UIEquipmentSlot&, UIInventorySlot&> OnItemDroppedOnEquipment;

    void Initialize(NetworkEquipment& equipment);
    void DeselectAllEQSlots();
    [[nodiscard]] UIEquipmentSlot* SelectedSlot() const { return selectedSlot.Get(); }

    void OnDestroy() override { Unsubscribe(); }

private:
    void Unsubscribe();
    void Refresh();
    void HandleSlotClicked(UIEquipmentSlot& slot);
    void HandleSlotRightClick(UIEquipmentSlot& slot);
    void HandleSlotDroppedOutside(UIEquipmentSlot& slot);

    engine::Handle<NetworkEquipment> netEquipment;
    engine::Handle<UIEquipmentSlot> selectedSlot;
    engine::Handle<MouseFollower> mouseFollower;
};

}  // namespace game
