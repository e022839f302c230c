#include "game/quick_weapons/QuickWeaponController.hpp"

#include "engine/core/Object.hpp"

#include "game/model/EquippableItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"

namespace game {

void QuickWeaponController::ChangeWeapon(float scroll) {
    currentIndex = scroll > 0.0f ? (currentIndex + Size - 1) % Size : (currentIndex + 1) % Size;
    ApplyChoice();
}

void QuickWeaponController::SetWeapon(int index, std::shared_ptr<const EquippableItemSO> item) {
    if (index < 0 || index >= Size) return;
    slots[static_cast<std::size_t>(index)] = std::move(item);
}

std::shared_ptr<const EquippableItemSO> QuickWeaponController::GetWeapon(int index) const {
    return index < 0 || index >= Size ? nullptr : slots[static_cast<std::size_t>(index)];
}

void QuickWeaponController::ApplyChoice() {
    const std::shared_ptr<const EquippableItemSO> weapon = GetWeapon(currentIndex);
    if (auto* equipment = GetObject().Get<NetworkEquipment>()) {
        if (weapon) {
            equipment->CmdEquip(weapon->ItemID);
        } else {
            equipment->CmdUnequip(EquipmentType::Weapon);
        }
    }
    OnWeaponChanged.Invoke(weapon);
}

}  // namespace game
