#include "game/player/AgentVisualEquipment.hpp"

#include "engine/core/Object.hpp"

#include "game/layer_sorting/EquipmentLayering.hpp"

namespace game {

void AgentVisualEquipment::Awake() { sorting = GetObject().Get<EquipmentLayering>(); }

void AgentVisualEquipment::SetFacingDirection(bool right) {
    const FacingDirection target = right ? FacingDirection::Right : FacingDirection::Left;
    if (currentDirection == target) return;
    currentDirection = target;
    facingRight = right;
    if (EquipmentLayering* layering = sorting.Get()) layering->SetFacing(right);
}

}  // namespace game
