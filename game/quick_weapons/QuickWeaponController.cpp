/*
 * Ties the local player's quick slots to the on-screen bar and to the equipment. Once the bar
 * exists, Bind subscribes to its drops and clicks, to slot changes and to equipped weapons. A
 * choice by wheel or click runs through ApplyChoice, which sends a request; a weapon equipped
 * elsewhere only moves the selection.
 */
#include "game/quick_weapons/QuickWeaponController.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/model/EquippableItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"

namespace game {

void QuickWeaponController::OnStartLocalPlayer() { StartCoroutine(BindWhenTheBarExists()); }

// The player may start before the HUD is built, so binding waits until an instance is found.
engine::Task QuickWeaponController::BindWhenTheBarExists() {
    engine::World& world = GetWorld();
    co_await engine::WaitUntil([&world] { return UIQuickWeaponBar::Instance(world) != nullptr; });
    Bind(*UIQuickWeaponBar::Instance(world));
}

void QuickWeaponController::Bind(UIQuickWeaponBar& bar) {
    ui = bar;
    bar.Initialize(Size);
    bar.OnItemDropped.Subscribe(this, [this](int index, const std::shared_ptr<const EquippableItemSO>& weapon) {
        SetWeapon(index, weapon);
    });
    bar.OnSlotClicked.Subscribe(this, [this](int index) { OnSlotClicked(index); });
    // Subscribed before slot 0 is filled below, so that change can be shown too. The data is a
    // member, so OnDestroy needs no matching unsubscribe.
    data.OnQuickSlotsChanged.Subscribe(this, [this] { ShowSlots(); });
    if (NetworkEquipment* worn = equipment.Get()) {
        worn->OnWeaponEquipped.Subscribe(this, [this](const std::shared_ptr<const WeaponItemSO>& weapon) {
            OnWeaponEquipped(weapon);
        });
        if (auto weapon = worn->CurrentWeapon()) SetWeapon(0, std::move(weapon));
    }
    SelectOnBar();
}

void QuickWeaponController::OnDestroy() {
    if (UIQuickWeaponBar* bar = ui.Get()) {
        bar->OnItemDropped.Unsubscribe(this);
        bar->OnSlotClicked.Unsubscribe(this);
    }
    if (NetworkEquipment* worn = equipment.Get()) worn->OnWeaponEquipped.Unsubscribe(this);
}

void QuickWeaponController::ChangeWeapon(float scroll) {
    // Adding Size before the remainder keeps the index from going negative: with three slots, up
    // from 0 gives 2, and down from 2 gives 0. A scroll of exactly 0 counts as down.
    currentIndex = scroll > 0.0f ? (currentIndex + Size - 1) % Size : (currentIndex + 1) % Size;
    ApplyChoice();
}

void QuickWeaponController::ClearSlots() {
    data.Clear();
    currentIndex = 0;
    SelectOnBar();
}

void QuickWeaponController::OnSlotClicked(int index) {
    // Clicking the selected slot sends no second request.
    if (index < 0 || index >= Size || index == currentIndex) return;
    currentIndex = index;
    ApplyChoice();
}

// A weapon equipped elsewhere (bag, equipment screen, taken off) moves the selection to the first
// slot that holds it, or for none to the first empty slot, without a request of its own.
void QuickWeaponController::OnWeaponEquipped(const std::shared_ptr<const WeaponItemSO>& weapon) {
    for (int index = 0; index < Size; ++index) {
        const auto held = GetWeapon(index);
        // Definitions are compared by ItemID. The lowest matching index wins when two slots hold
        // the same weapon; with no match the selection stays put.
        const bool isMatch = weapon ? held && held->ItemID == weapon->ItemID : !held;
        if (!isMatch) continue;
        currentIndex = index;
        SelectOnBar();
        return;
    }
}

void QuickWeaponController::ShowSlots() {
    UIQuickWeaponBar* bar = ui.Get();
    if (!bar) return;
    for (int index = 0; index < Size; ++index) bar->UpdateSlot(index, GetWeapon(index).get());
}

void QuickWeaponController::SelectOnBar() {
    if (UIQuickWeaponBar* bar = ui.Get()) bar->SelectSlot(currentIndex);
}

void QuickWeaponController::ApplyChoice() {
    const std::shared_ptr<const EquippableItemSO> weapon = GetWeapon(currentIndex);
    SelectOnBar();
    if (NetworkEquipment* worn = equipment.Get()) {
        if (weapon) {
            worn->CmdEquip(weapon->ItemID);
        } else {
            worn->CmdUnequip(EquipmentType::Weapon);
        }
    }
    // Raised even when no equipment is set; an empty slot passes null.
    OnWeaponChanged.Invoke(weapon);
}

}  // namespace game
