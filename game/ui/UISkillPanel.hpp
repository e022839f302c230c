#pragma once

#include <cstdint>

namespace game {

/// The skill panel of the match HUD.
class UISkillPanel {
public:
    /// Travels as a variable-length integer of its number; unknown numbers pass through.
    enum class SkillType : std::int32_t { Attack = 0, Defense = 1, Speed = 2, Crit = 3, Tech = 4 };
};

}  // namespace game
