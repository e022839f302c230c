#pragma once

#include "engine/math/Vector.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
struct Sprite;
class World;
}  // namespace engine

namespace game {

/// What every presentation part asks first (is this process headless?), the loot sprites by
/// name, and snapping to the 32-pixels-per-unit grid. One per World (a service); found sprites
/// are cached for its life.
class LootKit {
public:
    using SpritePtr = std::shared_ptr<const engine::Sprite>;
    /// Loads a sprite by resource path ("LootKit/loot_glow"); null when missing. The client's
    /// rendering sets it; without one every lookup misses.
    using SpriteLoader = std::function<SpritePtr(std::string_view resourcePath)>;

    /// Command line quoted by the missing-sprite warning.
    static constexpr std::string_view GeneratorCommand = "scripts/lootkit-sprites.sh";

    /// True in batch mode or without a graphics device.
    [[nodiscard]] static bool Headless(const engine::World& world);
    /// The World's loot sprite of that name (see Find).
    [[nodiscard]] static SpritePtr Get(engine::World& world, std::string_view name);
    /// (round(32 x) / 32, round(32 y) / 32, z), halves to even.
    [[nodiscard]] static engine::Vec3 Snap(engine::Vec3 position);
    [[nodiscard]] static float Snap(float value);

    void SetSpriteLoader(SpriteLoader spriteLoader) { loader = std::move(spriteLoader); }
    /// The cached sprite, else "LootKit/" + name from the loader. A miss warns and is looked up
    /// again next time.
    [[nodiscard]] SpritePtr Find(std::string_view name);

private:
    std::map<std::string, SpritePtr, std::less<>> cache;
    SpriteLoader loader;
};

}  // namespace game
