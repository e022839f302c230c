/*
 * Answers sprite and font lookups by name from two caches per World, which are filled from
 * registered source functions. Of creates the service and adds the sources, and the static Sprite
 * and Font forward to FindSprite and FindFont. Those try the cache, rescan on a miss if the frame
 * allows it, and try once more.
 */
#include "game/ui/KitAssets.hpp"

#include "engine/core/World.hpp"
#include "engine/text/FontLibrary.hpp"

#include "game/data/ItemArt.hpp"
#include "game/ui/KitArt.hpp"

namespace game {

namespace {

constexpr std::string_view KitFontNames[] = {
    engine::text::FontLibrary::Regular8,
    engine::text::FontLibrary::Bold8,
    engine::text::FontLibrary::Heading16,
    engine::text::FontLibrary::Bold16,
};

}  // namespace

KitAssets::KitAssets(engine::World& world) : world(world) {}

// The sources are only stored here and run at the first miss, so creating the kit draws nothing.
// They hold the World by reference and must not outlive it.
KitAssets& KitAssets::Of(engine::World& world) {
    if (KitAssets* existing = world.FindService<KitAssets>()) return *existing;
    KitAssets& kit = world.SetService(std::make_unique<KitAssets>(world));
    // A headless World gets a kit without these sources, so its lookups give null unless a source
    // is added by hand.
    if (world.app.IsHeadless()) return kit;
    kit.AddSpriteSource([&world] { return world.Service<KitArt>().Sprites(); });
    kit.AddSpriteSource([&world] { return ItemArt::Of(world).Sprites(); });
    kit.AddFontSource([&world] {
        const auto& library = world.Service<engine::text::FontLibrary>();
        std::vector<const engine::text::Font*> found;
        for (std::string_view name : KitFontNames) {
            if (const engine::text::Font* font = library.Find(name)) found.push_back(font);
        }
        return found;
    });
    return kit;
}

engine::SpritePtr KitAssets::Sprite(engine::World& world, std::string_view name) { return Of(world).FindSprite(name); }

const engine::text::Font* KitAssets::Font(engine::World& world, std::string_view name) {
    return Of(world).FindFont(name);
}

engine::SpritePtr KitAssets::FindSprite(std::string_view name) {
    if (name.empty()) return nullptr;
    // An entry whose sprite has been released fails to lock and falls through to the rescan.
    if (const auto found = sprites.find(name); found != sprites.end()) {
        if (engine::SpritePtr sprite = found->second.lock()) return sprite;
    }
    // The stored frame starts at -1, so a miss in frame 0 still scans. A source added after this
    // frame's scan is not seen before the next frame.
    if (spriteScanFrame == Frame()) return nullptr;
    ScanSprites();
    const auto found = sprites.find(name);
    return found == sprites.end() ? nullptr : found->second.lock();
}

const engine::text::Font* KitAssets::FindFont(std::string_view name) {
    if (name.empty()) return nullptr;
    if (const auto found = fonts.find(name); found != fonts.end()) return found->second;
    if (fontScanFrame == Frame()) return nullptr;
    ScanFonts();
    const auto found = fonts.find(name);
    return found == fonts.end() ? nullptr : found->second;
}

std::int64_t KitAssets::Frame() const { return static_cast<std::int64_t>(world.GetTime().frameCount); }

void KitAssets::ScanSprites() {
    spriteScanFrame = Frame();
    ++spriteScans;
    // Clearing is required: try_emplace never replaces an entry, so a released sprite would keep
    // blocking its name.
    sprites.clear();
    for (const SpriteSource& source : spriteSources) {
        for (const engine::SpritePtr& sprite : source()) {
            if (sprite) sprites.try_emplace(sprite->name, sprite);  // the first of one name wins
        }
    }
}

void KitAssets::ScanFonts() {
    fontScanFrame = Frame();
    ++fontScans;
    fonts.clear();
    for (const FontSource& source : fontSources) {
        for (const engine::text::Font* font : source()) {
            // Fonts are kept as plain pointers with no expiry check, so a source must list fonts
            // that outlive the cache.
            if (font) fonts.try_emplace(font->Name(), font);
        }
    }
}

}  // namespace game
