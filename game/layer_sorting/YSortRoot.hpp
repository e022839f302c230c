#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class SortingGroup;
}

namespace game {

/// Sorts a whole object by its height on the screen after every frame: lower objects draw in
/// front. Needs a sorting group on its own object.
class YSortRoot final : public engine::Component {
public:
    static constexpr float Multiplier = 100.0f;

    /// Moves the sorting line, typically down to the feet.
    float sortOffsetY = 0.0f;

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] engine::SortingGroup* GetSortingGroup() const { return sg; }
    /// −(y + offset) × 100 in single precision, halves to even.
    [[nodiscard]] static int OrderFor(float y, float offset);

private:
    engine::SortingGroup* sg = nullptr;
};

}  // namespace game
