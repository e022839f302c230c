#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class EquippableItemSO;
class UIQuickWeaponSlot;

/// The match HUD's quick weapon bar: makes its slot widgets and passes their clicks and drops on.
/// The last bar that woke is the World's instance.
class UIQuickWeaponBar final : public engine::Component {
public:
    /// Makes one slot widget under the given parent.
    std::function<UIQuickWeaponSlot&(engine::Object& parent)> slotPrefab;
    /// Holds the slot widgets.
    engine::Handle<engine::Object> parent;
    std::vector<engine::Handle<UIQuickWeaponSlot>> slots;

    engine::Event<int, std::shared_ptr<const EquippableItemSO>> OnItemDropped;
    engine::Event<int> OnSlotClicked;

    [[nodiscard]] static UIQuickWeaponBar* Instance(const engine::World& world);

    void Awake() override;
    void OnDestroy() override;
    /// Makes `size` slot widgets with indices 0 and up, replacing any made before.
    void Initialize(int size);
    /// Shows the border of that slot only.
    void SelectSlot(int index);
    void UpdateSlot(int index, const EquippableItemSO* item);
    [[nodiscard]] UIQuickWeaponSlot* SlotAt(int index) const;

private:
    void ClearSlots();
};

/// The World's slot for UIQuickWeaponBar::Instance.
struct QuickWeaponBarInstance {
    engine::Handle<UIQuickWeaponBar> bar;
};

}  // namespace game
