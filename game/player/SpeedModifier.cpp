/*
 * Keeps speed zones and player sensors on two layers that collide with each other and nothing
 * else.
 */
#include "game/player/SpeedModifier.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace game {

void SpeedModifier::RegisterLayers(engine::PhysicsWorld& physics) {
    const int zone = physics.RegisterLayer(ZoneLayer);
    const int sensor = physics.RegisterLayer(SensorLayer);
    // Runs after both registrations, so the count covers both layers. Each layer is also cut off
    // from itself: zones ignore zones, sensors ignore sensors.
    for (int other = 0; other < physics.Layers().Count(); ++other) {
        physics.SetLayersCollide(zone, other, other == sensor);
        physics.SetLayersCollide(sensor, other, other == zone);
    }
}

void SpeedModifier::PlaceOnZoneLayer(engine::Object& zone) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(zone.GetWorld());
    RegisterLayers(physics);
    zone.SetLayer(physics.LayerIndex(ZoneLayer));
}

}  // namespace game
