#pragma once

namespace game {

/// What a consumable's modifiers change on a character. The character's hit-point component
/// implements it; a character without one is left alone.
class IModifierTarget {
public:
    virtual ~IModifierTarget() = default;

    virtual void Heal(int amount) = 0;
    /// Speed bonus as a fraction (0.25 = +25 %).
    virtual void AddHaste(float fraction, float durationSeconds) = 0;
    virtual void AddGuard(int defense, float durationSeconds) = 0;
};

}  // namespace game
