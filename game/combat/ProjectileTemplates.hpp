#pragma once

namespace engine {
class World;
class Object;
}  // namespace engine

namespace game {

/// The networked templates of the players' shots: "Arrow" for bows (physical damage, may be
/// critical) and "MagicBolt" for staffs (tech damage). Each is a kinematic trigger that reacts to
/// bodies, walls and chests, with a sprite drawn from rows that points up and a trail behind it.
class ProjectileTemplates {
public:
    static constexpr const char* Arrow = "Arrow";
    static constexpr const char* MagicBolt = "MagicBolt";
    static constexpr float ColliderRadius = 0.12f;

    static void Register(engine::World& world);
    static void BuildArrow(engine::Object& object);
    static void BuildMagicBolt(engine::Object& object);
};

}  // namespace game
