#pragma once

#include "engine/core/Event.hpp"

namespace game {

/// A shared number with a change event.
class FloatValueSO {
public:
    [[nodiscard]] float Value() const { return value; }
    /// Stores the number and raises OnValueChange with it on every write, also an unchanged one.
    void SetValue(float newValue);

    engine::Event<float> OnValueChange;

private:
    float value = 0.0f;
};

}  // namespace game
