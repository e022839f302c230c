#pragma once

#include "engine/core/Event.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <array>
#include <memory>

namespace game {

class EquippableItemSO;
class ItemSO;

/// The owning client's three quick weapon slots: each remembers a weapon definition; choosing
/// a slot asks the server to equip that weapon from the bag (or to take the weapon off for an
/// empty slot) and tells the owner's movement at once which weapon it now holds.
class QuickWeaponController final : public net::NetworkBehaviour {
public:
    static constexpr int Size = 3;

    /// Raised on the owning client when the player picks a slot, before the server answers.
    engine::Event<std::shared_ptr<const ItemSO>> OnWeaponChanged;

    /// Wheel up (positive) selects the slot before, otherwise the slot after, wrapping around.
    void ChangeWeapon(float scroll);
    void SetWeapon(int index, std::shared_ptr<const EquippableItemSO> item);
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> GetWeapon(int index) const;
    [[nodiscard]] int CurrentIndex() const { return currentIndex; }

private:
    void ApplyChoice();

    std::array<std::shared_ptr<const EquippableItemSO>, Size> slots;
    int currentIndex = 0;
};

}  // namespace game
