#include "game/ui/UICombatIndicators.hpp"

#include "engine/core/World.hpp"

namespace game {

void UICombatIndicators::ShowHit(engine::World& world, engine::Vec2 hitFrom) {
    if (auto* layer = world.FindFirst<UICombatIndicators>()) layer->Mark(hitFrom);
}

void UICombatIndicators::Mark(engine::Vec2 hitFrom) {
    if (markers.size() < MaxMarkers) {
        markers.push_back(hitFrom);
        return;
    }
    markers[oldest] = hitFrom;
    oldest = (oldest + 1) % MaxMarkers;
}

}  // namespace game
