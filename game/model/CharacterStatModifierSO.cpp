/*
 * Applies consumable effects through the character's IModifierTarget and writes their coloured
 * panel lines. The amount comes from the caller, while a buff's kind and duration belong to the
 * modifier.
 */
#include "game/model/CharacterStatModifierSO.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/Format.hpp"

#include "game/model/IModifierTarget.hpp"

#include <fmt/format.h>

namespace game {

// Empty means no panel line; EdibleItemSO leaves such lines out.
std::string CharacterStatModifierSO::Describe(int) const { return {}; }

void CharacterStatHealthModifierSO::AffectCharacter(engine::Object& character, int value) const {
    if (auto* target = character.Get<IModifierTarget>()) target->Heal(value);
}

std::string CharacterStatHealthModifierSO::Describe(int value) const {
    return fmt::format("<color=#5fd86a>Heals {} HP</color>", value);
}

void CharacterStatBuffModifierSO::AffectCharacter(engine::Object& character, int value) const {
    auto* target = character.Get<IModifierTarget>();
    if (!target) return;
    if (kind == BuffKind::Haste) {
        // Haste values are whole percents: 25 becomes the fraction 0.25. Guard below passes its
        // points unchanged.
        target->AddHaste(static_cast<float>(value) / 100.0f, duration);
    } else if (kind == BuffKind::Guard) {
        target->AddGuard(value, duration);
    }
}

std::string CharacterStatBuffModifierSO::Describe(int value) const {
    const std::string seconds = engine::Format::Whole(duration);
    if (kind == BuffKind::Haste) return fmt::format("<color=#fff09a>+{}% speed for {}s</color>", value, seconds);
    if (kind == BuffKind::Guard) return fmt::format("<color=#c8d0e8>+{} defense for {}s</color>", value, seconds);
    // An unknown kind shows nothing, matching AffectCharacter, which then does nothing.
    return {};
}

}  // namespace game
