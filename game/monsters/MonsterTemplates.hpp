#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The networked monster templates: "Skeleton" walks up and swings, "Ninja" keeps its distance
/// and throws a "Shuriken", "Bat" flies and bites, "Cyclops" stomps, "Slime" hops. Every monster is a kinematic body
/// with one solid box on "Hittable", hit points, team -1 and its core; the sprites come only where something is drawn.
class MonsterTemplates {
public:
    static constexpr const char* Skeleton = "Skeleton";
    static constexpr const char* Ninja = "Ninja";
    static constexpr const char* Shuriken = "Shuriken";
    static constexpr const char* Bat = "Bat";
    static constexpr const char* Cyclops = "Cyclops";
    static constexpr const char* Slime = "Slime";

    static constexpr float SkeletonHealth = 40.0f;
    static constexpr float NinjaHealth = 30.0f;
    static constexpr float SkeletonSwingSeconds = 0.9f;

    static void Register(engine::World& world);
    static void BuildSkeleton(engine::Object& object);
    static void BuildNinja(engine::Object& object);
    static void BuildShuriken(engine::Object& object);
    static void BuildBat(engine::Object& object);
    static void BuildCyclops(engine::Object& object);
    static void BuildSlime(engine::Object& object);
};

}  // namespace game
