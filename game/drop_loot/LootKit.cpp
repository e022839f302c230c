/*
 * Finds loot sprites by name through a loader set from outside, keeps them in a cache per World,
 * and rounds positions to a grid of 1/32 unit.
 */
#include "game/drop_loot/LootKit.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"

namespace game {

namespace {

constexpr float PixelsPerUnit = 32.0f;

}  // namespace

bool LootKit::Headless(const engine::World& world) { return world.app.IsHeadless(); }

LootKit::SpritePtr LootKit::Get(engine::World& world, std::string_view name) {
    return world.Service<LootKit>().Find(name);
}

engine::Vec3 LootKit::Snap(engine::Vec3 position) { return {Snap(position.x), Snap(position.y), position.z}; }

// For example 0.05 becomes 1.6 pixels, rounds to 2 and returns 0.0625.
float LootKit::Snap(float value) { return engine::math::Round(value * PixelsPerUnit) / PixelsPerUnit; }

LootKit::SpritePtr LootKit::Find(std::string_view name) {
    // A cached null does not count as found, so a loader set after an early miss still takes
    // effect.
    if (const auto found = cache.find(name); found != cache.end() && found->second) return found->second;
    SpritePtr sprite = loader ? loader("LootKit/" + std::string(name)) : nullptr;
    // Overwrites the null entry an earlier miss may have left, which a plain insert would keep.
    cache.insert_or_assign(std::string(name), sprite);
    if (!sprite) {
        engine::log::Warn("LootKit", "[LootKit] Sprite '{}' fehlt (Resources/LootKit). Generator ausführen: {}", name,
                          GeneratorCommand);
    }
    return sprite;
}

}  // namespace game
