/*
 * Stores the number before raising the event, so listeners calling Value() see the new one.
 */
#include "game/model/FloatValueSO.hpp"

namespace game {

void FloatValueSO::SetValue(float newValue) {
    value = newValue;
    OnValueChange.Invoke(value);
}

}  // namespace game
