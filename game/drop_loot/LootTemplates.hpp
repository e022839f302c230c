#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The chest and the world item, as networked templates that arenas and droppers instantiate.
class LootTemplates {
public:
    static constexpr const char* ChestName = "Chest";
    static constexpr const char* WorldItemName = "WorldItem";
    static constexpr const char* ChestLayer = "Chests";

    static void Register(engine::World& world);
    static void BuildChest(engine::Object& chest);
    static void BuildWorldItem(engine::Object& item);
};

}  // namespace game
