#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "game/quick_weapons/QuickWeaponData.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <memory>

namespace game {

class EquippableItemSO;
class ItemSO;
class NetworkEquipment;
class WeaponItemSO;

/// The owning client's three quick weapon slots: each remembers a weapon definition; choosing
/// a slot asks the server to equip that weapon from the bag (or to take the weapon off for an
/// empty slot) and tells the owner's movement at once which weapon it now holds. Nothing of it
/// is stored or sent to anyone else.
class QuickWeaponController final : public net::NetworkBehaviour {
public:
    static constexpr int Size = QuickWeaponData::Size;

    QuickWeaponData data;
    engine::Handle<UIQuickWeaponBar> ui;
    /// Where equip requests go; the player template sets it.
    engine::Handle<NetworkEquipment> equipment;

    /// Raised on the owning client when the player picks a slot, before the server answers.
    engine::Event<std::shared_ptr<const ItemSO>> OnWeaponChanged;

    void OnStartLocalPlayer() override;
    void OnDestroy() override;

    /// Wheel up (positive) selects the slot before, otherwise the slot after, wrapping around.
    void ChangeWeapon(float scroll);
    /// Empties every slot and selects the first; the server empties the equipment itself.
    void ClearSlots();
    void SetWeapon(int index, std::shared_ptr<const EquippableItemSO> item) { data.SetWeapon(index, std::move(item)); }
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> GetWeapon(int index) const { return data.GetWeapon(index); }
    [[nodiscard]] int CurrentIndex() const { return currentIndex; }

private:
    engine::Task BindWhenTheBarExists();
    void Bind(UIQuickWeaponBar& bar);
    void OnSlotClicked(int index);
    void OnWeaponEquipped(const std::shared_ptr<const WeaponItemSO>& weapon);
    void ShowSlots();
    void SelectOnBar();
    void ApplyChoice();

    int currentIndex = 0;
};

}  // namespace game
