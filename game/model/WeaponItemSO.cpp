/*
 * Builds a weapon's descriptive text and derives its projectile lifetime from distance and speed.
 */
#include "game/model/WeaponItemSO.hpp"

#include "engine/math/Format.hpp"

#include <fmt/format.h>

namespace game {

using engine::Format;

std::string WeaponItemSO::GetDescription() const {
    std::string text = fmt::format("{}\nDamage: {}\n", Description, damage);
    const std::string effectLine = EffectText(effect, effectPower);
    // Weapons without an effect get no blank line at the end.
    if (!effectLine.empty()) text += effectLine + "\n";
    return text;
}

float WeaponItemSO::GetLifetime() const {
    if (projectileSpeed <= 0.0f) return 0.0f;
    return selfDestructionDistance / projectileSpeed;
}

std::string WeaponItemSO::EffectText(WeaponEffect effect, float power) {
    switch (effect) {
        case WeaponEffect::Poison:
            return "<color=#7bd85a>Poison: " + Format::Whole(power) + " dmg x4</color>";
        case WeaponEffect::Frost:
            return "<color=#8fd4ff>Frost: slows " + Format::UpToOneDecimal(power) + "s</color>";
        case WeaponEffect::Burn:
            return "<color=#ff9a3c>Burn: " + Format::Whole(power) + " dmg x3</color>";
        case WeaponEffect::Lifesteal:
            // Lifesteal power is a fraction, so 0.15 is scaled to 15 before formatting.
            return "<color=#ff6a7a>Lifesteal: " + Format::Whole(power * 100.0f) + "%</color>";
        case WeaponEffect::Heavy:
            return "<color=#e8dcc0>Heavy: strong knockback</color>";
        // Listed without text so that it shares the empty result with numbers outside the
        // enumeration.
        case WeaponEffect::None:
            break;
    }
    return {};
}

}  // namespace game
