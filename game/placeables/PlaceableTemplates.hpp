#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The networked templates of the objects placed from the bag: "Healer", a potion, and "Turret",
/// a ballista that shoots "TurretBolt"s. Both stand on a y-sorted "YSortRoot/BodySprite" with a
/// team flag and a pickup circle; nothing of the bolt hits its own turret, which has no collider on
/// the bolt's layers.
class PlaceableTemplates {
public:
    static constexpr const char* HealerName = "Healer";
    static constexpr const char* TurretName = "Turret";
    static constexpr const char* BoltName = "TurretBolt";

    static void Register(engine::World& world);
    static void BuildHealer(engine::Object& object);
    static void BuildTurret(engine::Object& object);
    static void BuildBolt(engine::Object& object);
};

}  // namespace game
