#include "game/pets/PetSprites.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Texture.hpp"

#include <map>
#include <span>
#include <string>

namespace game {
namespace {

constexpr engine::Color32 Pale{255, 232, 232, 255};
constexpr engine::Color32 White{255, 255, 255, 255};
constexpr engine::Vec2 BottomCentre{0.5f, 0.0f};

struct SheetCache {
    std::map<std::string, PetSprites::Frames, std::less<>> sheets;
};

engine::Assets& AssetsOf(engine::World& world) {
    if (auto* assets = world.FindService<engine::Assets>()) return *assets;
    return world.SetService(std::make_unique<engine::Assets>(engine::Assets::DefaultRoot()));
}

std::shared_ptr<engine::Texture> LoadPicture(engine::World& world, std::string_view path) {
    const auto bytes = AssetsOf(world).LoadBytes(path, {".png"});
    if (!bytes) return nullptr;
    const std::span<const std::uint8_t> encoded(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    auto texture = engine::Texture::FromEncoded(encoded);
    return texture ? *texture : nullptr;
}

PetSprites::Frames Cut(const std::shared_ptr<engine::Texture>& texture, std::string_view path) {
    auto frames = std::make_shared<std::vector<engine::SpritePtr>>();
    constexpr auto Cell = static_cast<float>(PetSprites::CellSize);
    for (int column = 0; column < PetSprites::CellsPerSide; ++column) {
        for (int row = 0; row < PetSprites::CellsPerSide; ++row) {
            auto sprite = std::make_shared<engine::Sprite>();
            sprite->texture = texture;
            // Rows of cells run from the top, as the sprite rectangle does.
            sprite->rect = {Cell * static_cast<float>(column), Cell * static_cast<float>(row), Cell, Cell};
            sprite->pivot = BottomCentre;
            sprite->pixelsPerUnit = PetSprites::PixelsPerUnit;
            sprite->name = std::string(path) + "_" + std::to_string(PetSprites::CellsPerSide * column + row);
            frames->push_back(std::move(sprite));
        }
    }
    return frames;
}

}  // namespace

PetSprites::Frames PetSprites::Get(engine::World& world, std::string_view sheet) {
    return GetPath(world, "Pets/" + std::string(sheet));
}

PetSprites::Frames PetSprites::GetPath(engine::World& world, std::string_view path) {
    SheetCache& cache = world.Service<SheetCache>();
    if (const auto found = cache.sheets.find(path); found != cache.sheets.end()) return found->second;
    const std::shared_ptr<engine::Texture> texture = LoadPicture(world, path);
    if (!texture) {
        engine::log::Warn("Pets", "[PetSprites] Resources/Pets/{}.png fehlt", path);
        return nullptr;
    }
    Frames frames = Cut(texture, path);
    cache.sheets.emplace(std::string(path), frames);
    return frames;
}

engine::SpritePtr PetSprites::FromPattern(const std::vector<std::string_view>& rows, engine::Vec2 pivot,
                                          engine::Color32 main, engine::Color32 outline) {
    const std::map<char, engine::Color32> palette{{'R', main}, {'X', main}, {'W', Pale}, {'o', outline}};
    return engine::SpriteFromRows(rows, palette, {}, PixelsPerUnit, pivot);
}

engine::SpritePtr PetSprites::Shadow() {
    static const engine::SpritePtr shadow =
        FromPattern({"..XXXXXX..", ".XXXXXXXX.", "..XXXXXX.."}, {0.5f, 0.5f}, White, White);
    return shadow;
}

}  // namespace game
