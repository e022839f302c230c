#pragma once

#include "game/model/CharacterStatModifierSO.hpp"
#include "game/model/IItemAction.hpp"
#include "game/model/ItemSO.hpp"

#include <vector>

namespace game {

/// A consumable: applies its modifier records in order when used.
class EdibleItemSO : public ItemSO, public IItemAction {
public:
    [[nodiscard]] std::string GetDescription() const override;

    [[nodiscard]] std::string_view ActionName() const override { return "Consume"; }
    [[nodiscard]] std::string actionSFX() const override { return actionSFXClip; }
    bool PerformAction(engine::Object& character) const override;

    /// Sum of the non-negative values of the healing records; finds healing items.
    [[nodiscard]] int HealAmount() const;

    std::vector<ModifierData> modifiersData;
    std::string actionSFXClip;
};

}  // namespace game
