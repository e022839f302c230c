#pragma once

#include <cstdint>

namespace game {

/// The floating number over a hit body.
class DamagePopup {
public:
    /// Travels as a variable-length integer of its number.
    enum class PopupType : std::int32_t { Damage = 0, Crit = 1, Heal = 2, Miss = 3 };
};

}  // namespace game
