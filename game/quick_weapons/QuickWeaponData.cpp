/*
 * Keeps one shared weapon definition per quick slot and raises an event without arguments after
 * each accepted write, so listeners have to read the slots again; storing the same weapon twice
 * still raises it.
 */
#include "game/quick_weapons/QuickWeaponData.hpp"

#include "game/model/EquippableItemSO.hpp"

namespace game {

void QuickWeaponData::SetWeapon(int index, std::shared_ptr<const EquippableItemSO> item) {
    if (index < 0 || index >= Size) return;
    slots[static_cast<std::size_t>(index)] = std::move(item);
    OnQuickSlotsChanged.Invoke();
}

std::shared_ptr<const EquippableItemSO> QuickWeaponData::GetWeapon(int index) const {
    return index < 0 || index >= Size ? nullptr : slots[static_cast<std::size_t>(index)];
}

void QuickWeaponData::Clear() {
    slots.fill(nullptr);
    OnQuickSlotsChanged.Invoke();
}

}  // namespace game
