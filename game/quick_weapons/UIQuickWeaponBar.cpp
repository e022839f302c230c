/*
 * Builds a row of slot widgets and relays their clicks and drops as its own events, so listeners
 * subscribe once to the bar and not to each widget. Initialize has to run before SelectSlot,
 * UpdateSlot or SlotAt have anything to act on. The widgets are kept as handles, which are checked
 * for null at each use.
 */
#include "game/quick_weapons/UIQuickWeaponBar.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"
#include "game/ui/UIEffectBar.hpp"

namespace game {

UIQuickWeaponBar* UIQuickWeaponBar::Instance(const engine::World& world) {
    const auto* instance = world.FindService<QuickWeaponBarInstance>();
    UIQuickWeaponBar* bar = instance ? instance->bar.Get() : nullptr;
    return bar && !bar->IsDestroyed() ? bar : nullptr;
}

void UIQuickWeaponBar::Awake() {
    GetWorld().Service<QuickWeaponBarInstance>().bar = *this;
    if (!LootKit::Headless(GetWorld()) && !GetObject().Get<UIEffectBar>()) GetObject().Add<UIEffectBar>();
}

void UIQuickWeaponBar::OnDestroy() {
    auto* instance = GetWorld().FindService<QuickWeaponBarInstance>();
    // A later bar may have taken over the service entry, so only the bar still registered there
    // clears it.
    if (instance && instance->bar.Get() == this) instance->bar = {};
}

void UIQuickWeaponBar::Initialize(int size) {
    // Old widgets go before the checks below, so a missing parent or prefab leaves an empty bar.
    ClearSlots();
    engine::Object* holder = parent.Get();
    if (!holder || !slotPrefab) return;
    for (int index = 0; index < size; ++index) {
        UIQuickWeaponSlot& slot = slotPrefab(*holder);
        slot.SlotIndex = index;
        slot.OnItemDroppedOnQuickSlot.Subscribe(this, [this](int at, const std::shared_ptr<const EquippableItemSO>& item) {
            OnItemDropped.Invoke(at, item);
        });
        slot.OnSlotClicked.Subscribe(this, [this](int at) { OnSlotClicked.Invoke(at); });
        slots.emplace_back(slot);
    }
}

void UIQuickWeaponBar::ClearSlots() {
    for (const auto& handle : slots) {
        if (UIQuickWeaponSlot* slot = handle.Get()) GetWorld().Destroy(slot->GetObject());
    }
    slots.clear();
}

void UIQuickWeaponBar::SelectSlot(int index) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        UIQuickWeaponSlot* slot = slots[i].Get();
        if (!slot) continue;
        // An index that matches no slot, such as -1, deselects all of them.
        if (static_cast<int>(i) == index) {
            slot->Select();
        } else {
            slot->Deselect();
        }
    }
}

void UIQuickWeaponBar::UpdateSlot(int index, const EquippableItemSO* item) {
    if (UIQuickWeaponSlot* slot = SlotAt(index)) slot->SetItem(item);
}

UIQuickWeaponSlot* UIQuickWeaponBar::SlotAt(int index) const {
    if (index < 0 || index >= static_cast<int>(slots.size())) return nullptr;
    return slots[static_cast<std::size_t>(index)].Get();
}

}  // namespace game
