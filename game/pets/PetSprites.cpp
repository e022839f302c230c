/*
 * Cuts pet sheets into frames and draws three small sprites from character rows, keeping the
 * results in one cache per World. Get only adds the folder and hands over to GetPath, which
 * answers from the cache or loads the texture, checks its size and cuts it. Shadow, Heart and
 * MinimapMarker go through FromPattern on their first call and return the cached sprite after
 * that.
 */
#include "game/pets/PetSprites.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Texture.hpp"

#include "game/match/ArenaCampVisual.hpp"

#include <map>
#include <string>

namespace game {
namespace {

/// Cut sheets by asset path, and the sprites drawn from rows, each made once.
struct PetSpriteCache {
    // Keyed by the full asset path, so Get("x") and GetPath("Pets/x") share one entry. The
    // transparent comparator lets a string_view be looked up without building a string.
    std::map<std::string, PetSprites::Frames, std::less<>> sheets;
    engine::SpritePtr shadow;
    engine::SpritePtr heart;
    engine::SpritePtr minimapMarker;
};

constexpr engine::Vec2 Centre{0.5f, 0.5f};
constexpr engine::Vec2 BottomCentre{0.5f, 0.0f};
constexpr engine::Color32 White{255, 255, 255, 255};
constexpr engine::Color32 Highlight{255, 232, 232, 255};

PetSpriteCache& CacheOf(engine::World& world) { return world.Service<PetSpriteCache>(); }

}  // namespace

PetSprites::Frames PetSprites::Get(engine::World& world, std::string_view sheet) {
    return GetPath(world, "Pets/" + std::string(sheet));
}

PetSprites::Frames PetSprites::GetPath(engine::World& world, std::string_view path) {
    PetSpriteCache& cache = CacheOf(world);
    if (const auto found = cache.sheets.find(path); found != cache.sheets.end()) return found->second;
    const std::shared_ptr<engine::Texture> texture = ArenaCampVisual::Load(world, path);
    // A sheet must measure at least 64 x 64 pixels; of a larger one only the first 64 x 64 are
    // cut. A failure is not cached, so the next call tries to load again.
    if (!texture || texture->Width() < Cells * CellPixels || texture->Height() < Cells * CellPixels) {
        engine::log::Warn("pets", "[PetSprites] Resources/Pets/{0}.png fehlt", path);
        return nullptr;
    }
    auto frames = std::make_shared<std::vector<engine::SpritePtr>>();
    // Columns are the outer loop, so the push order matches the index 4 * column + row: column 2,
    // row 1 becomes frame 9 with its rectangle at (32, 16).
    for (int column = 0; column < Cells; ++column) {
        for (int row = 0; row < Cells; ++row) {
            auto sprite = std::make_shared<engine::Sprite>();
            sprite->texture = texture;
            // Our rectangles count from the top, so row r of the sheet starts 16 r down.
            sprite->rect = {static_cast<float>(CellPixels * column), static_cast<float>(CellPixels * row),
                            static_cast<float>(CellPixels), static_cast<float>(CellPixels)};
            sprite->pivot = BottomCentre;
            sprite->pixelsPerUnit = PixelsPerUnit;
            sprite->name = std::string(path) + "_" + std::to_string(Cells * column + row);
            frames->push_back(std::move(sprite));
        }
    }
    // From here the vector is read-only, because the cache and all callers share it.
    Frames cut = std::move(frames);
    cache.sheets.emplace(std::string(path), cut);
    return cut;
}

engine::SpritePtr PetSprites::FromPattern(const std::vector<std::string_view>& rows, engine::Vec2 pivot,
                                          engine::Color32 main, engine::Color32 outline) {
    const std::map<char, engine::Color32> palette{{'R', main}, {'X', main}, {'W', Highlight}, {'o', outline}};
    return engine::SpriteFromRows(rows, palette, "pet_pattern", PixelsPerUnit, pivot);
}

engine::SpritePtr PetSprites::Shadow(engine::World& world) {
    PetSpriteCache& cache = CacheOf(world);
    // No row holds an 'o', so the outline colour has no effect here; the result is a plain white
    // 10 x 3 pixel shape.
    if (!cache.shadow) cache.shadow = FromPattern({"..XXXXXX..", ".XXXXXXXX.", "..XXXXXX.."}, Centre, White, White);
    return cache.shadow;
}

engine::SpritePtr PetSprites::Heart(engine::World& world) {
    PetSpriteCache& cache = CacheOf(world);
    if (!cache.heart) {
        cache.heart = FromPattern({".oo.oo.", "oRRoRRo", "oRWRRRo", "oRRRRRo", ".oRRRo.", "..oRo..", "...o..."}, Centre,
                                  {224, 60, 75, 255}, {58, 18, 28, 255});
    }
    return cache.heart;
}

engine::SpritePtr PetSprites::MinimapMarker(engine::World& world) {
    PetSpriteCache& cache = CacheOf(world);
    if (!cache.minimapMarker) {
        cache.minimapMarker = FromPattern({"oo.oo", "oRoRo", "oRRRo", ".oRo.", "..o.."}, Centre, {255, 122, 200, 255},
                                          {42, 12, 34, 255});
    }
    return cache.minimapMarker;
}

}  // namespace game
