#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace game {

class EquipmentLayering;

/// Draws what a character wears. This form keeps the side the gear is drawn for and re-sorts the
/// weapon and shield when the character turns; drawing the worn items comes with their art.
class AgentVisualEquipment final : public engine::Component {
public:
    enum class FacingDirection { Up = 0, Down = 1, Left = 2, Right = 3 };

    void Awake() override;

    /// Called by movement whenever it applies a facing; the same side again changes nothing.
    void SetFacingDirection(bool right);

    [[nodiscard]] FacingDirection CurrentDirection() const { return currentDirection; }
    [[nodiscard]] bool FacingRight() const { return facingRight; }

private:
    engine::Handle<EquipmentLayering> sorting;
    bool facingRight = true;
    FacingDirection currentDirection = FacingDirection::Left;
};

}  // namespace game
