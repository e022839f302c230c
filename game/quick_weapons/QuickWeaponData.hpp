#pragma once

#include "engine/core/Event.hpp"

#include <array>
#include <memory>

namespace game {

class EquippableItemSO;

/// The three quick slots' weapon definitions; a slot holds no item, only which weapon to ask for.
class QuickWeaponData {
public:
    static constexpr int Size = 3;

    /// Raised after every change.
    engine::Event<> OnQuickSlotsChanged;

    /// Out-of-range indices change nothing.
    void SetWeapon(int index, std::shared_ptr<const EquippableItemSO> item);
    /// None for an empty slot or an index out of range.
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> GetWeapon(int index) const;
    void Clear();

private:
    std::array<std::shared_ptr<const EquippableItemSO>, Size> slots;
};

}  // namespace game
