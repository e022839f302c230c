/*
 * Works through the modifier records in list order, either to describe, apply or total them.
 */
#include "game/model/EdibleItemSO.hpp"

namespace game {

std::string EdibleItemSO::GetDescription() const {
    std::string text;
    if (!Description.empty()) text += Description + "\n";
    for (const ModifierData& record : modifiersData) {
        if (!record.statModifier) continue;
        const std::string line = record.statModifier->Describe(record.value);
        if (!line.empty()) text += line + "\n";
    }
    return text;
}

// Returns true even with no records or no target to affect, so using a consumable is never
// refused.
bool EdibleItemSO::PerformAction(engine::Object& character) const {
    for (const ModifierData& record : modifiersData) {
        if (record.statModifier) record.statModifier->AffectCharacter(character, record.value);
    }
    return true;
}

int EdibleItemSO::HealAmount() const {
    int total = 0;
    for (const ModifierData& record : modifiersData) {
        const bool isHealing = dynamic_cast<const CharacterStatHealthModifierSO*>(record.statModifier.get()) != nullptr;
        // Negative values are left out: records of 20 and -5 total 20, not 15.
        if (isHealing && record.value >= 0) total += record.value;
    }
    return total;
}

}  // namespace game
