/*
 * Turns an asset path into a sprite, keeping the result in a per-World map so that later requests
 * skip reading and decoding.
 */
#include "game/ui/PictureAssets.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Texture.hpp"

#include "game/data/GameAssets.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace game {
namespace {

struct PictureCache {
    // The transparent comparator lets a string_view be looked up without building a string first.
    std::map<std::string, engine::SpritePtr, std::less<>> sprites;
};

engine::SpritePtr Decode(engine::World& world, std::string_view path) {
    const auto bytes = GameAssets::Of(world).LoadBytes(path, {".png"});
    if (!bytes) return nullptr;
    const std::span<const std::uint8_t> encoded(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    auto texture = engine::Texture::FromEncoded(encoded);
    if (!texture) return nullptr;
    // The sprite is named after the last path segment: "Loading/loading" becomes "loading", and a
    // path without a slash is used whole.
    const auto slash = path.find_last_of('/');
    return engine::SpriteFromTexture(*texture, std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
}

}  // namespace

engine::SpritePtr PictureAssets::Load(engine::World& world, std::string_view path) {
    auto& sprites = world.Service<PictureCache>().sprites;
    if (const auto found = sprites.find(path); found != sprites.end()) return found->second;
    engine::SpritePtr sprite = Decode(world, path);
    // A null result is stored too, so a failed path is not tried again in this World.
    sprites.emplace(std::string(path), sprite);
    return sprite;
}

}  // namespace game
