#pragma once

#include "engine/render/Sprite.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
namespace text {
class Font;
}
}  // namespace engine

namespace game {

/// Finds the loaded interface sprites and pixel fonts by asset name for the screens built in
/// code. A hit is one map lookup; a miss walks every loaded asset of its kind again, at most once a
/// frame and kind, so a second miss in the same frame answers none at once. One per World.
class KitAssets {
public:
    /// Lists every loaded sprite (or font); several sources are walked in the order added.
    using SpriteSource = std::function<std::vector<engine::SpritePtr>()>;
    using FontSource = std::function<std::vector<const engine::text::Font*>()>;

    explicit KitAssets(engine::World& world);

    /// The World's kit: on a client it walks the kit art and the World's font library.
    [[nodiscard]] static KitAssets& Of(engine::World& world);
    [[nodiscard]] static engine::SpritePtr Sprite(engine::World& world, std::string_view name);
    [[nodiscard]] static const engine::text::Font* Font(engine::World& world, std::string_view name);

    [[nodiscard]] engine::SpritePtr FindSprite(std::string_view name);
    [[nodiscard]] const engine::text::Font* FindFont(std::string_view name);

    void AddSpriteSource(SpriteSource source) { spriteSources.push_back(std::move(source)); }
    void AddFontSource(FontSource source) { fontSources.push_back(std::move(source)); }

    /// How many times each cache was rebuilt.
    [[nodiscard]] int SpriteScans() const { return spriteScans; }
    [[nodiscard]] int FontScans() const { return fontScans; }

private:
    [[nodiscard]] std::int64_t Frame() const;
    void ScanSprites();
    void ScanFonts();

    engine::World& world;
    std::vector<SpriteSource> spriteSources;
    std::vector<FontSource> fontSources;
    // Sprites are held weakly: an asset that was let go counts as a miss.
    std::map<std::string, std::weak_ptr<const engine::Sprite>, std::less<>> sprites;
    std::map<std::string, const engine::text::Font*, std::less<>> fonts;
    std::int64_t spriteScanFrame = -1;
    std::int64_t fontScanFrame = -1;
    int spriteScans = 0;
    int fontScans = 0;
};

}  // namespace game
