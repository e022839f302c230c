#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class Object;
class PhysicsWorld;
}  // namespace engine

namespace game {

/// A trigger area of the world that speeds up the players inside it. Zones sit on their own layer
/// that meets only the players' speed sensors, so that no weapon or shot ever touches a zone and
/// a zone never touches a player's body collider.
class SpeedModifier final : public engine::Component {
public:
    static constexpr const char* ZoneLayer = "SpeedZone";
    static constexpr const char* SensorLayer = "SpeedSensor";

    float speedMultiplier = 2.0f;

    /// Registers both layers (again harmlessly): each meets only the other.
    static void RegisterLayers(engine::PhysicsWorld& physics);
    /// Puts a zone's object on the zone layer.
    static void PlaceOnZoneLayer(engine::Object& zone);
};

}  // namespace game
