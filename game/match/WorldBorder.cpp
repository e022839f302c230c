#include "game/match/WorldBorder.hpp"

#include "engine/core/Object.hpp"
#include "engine/physics/CircleCollider.hpp"

namespace game {

void WorldBorder::OnStartServer() {
    currentRadius = startRadius;
    ApplyRadius(startRadius);
}

bool WorldBorder::IsOutside(engine::Vec2 worldPos) const {
    const engine::Vec3 centre = GetObject().Position();
    const float dx = worldPos.x - centre.x;
    const float dy = worldPos.y - centre.y;
    const float radius = currentRadius.Get();
    return dx * dx + dy * dy > radius * radius;
}

void WorldBorder::ApplyRadius(float radius) {
    const float diameter = 2.0f * radius;
    GetObject().SetLocalScale({diameter, diameter, diameter});
    if (auto* collider = GetObject().Get<engine::CircleCollider>()) collider->SetRadius(ColliderRadius);
}

void WorldBorder::OnRadiusChanged(float, float newRadius) { ApplyRadius(newRadius); }

}  // namespace game
