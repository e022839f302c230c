#pragma once

#include "engine/render/Sprite.hpp"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The item pictures, drawn from rows of characters in assets/Items/<Kind>/<name>.txt (written by
/// scripts/make-item-art.py): every registered item's slot sprite, and its drop sprite and a placed
/// object's preview sprite, each the slot icon unless a file of its own name exists; and the worn
/// pictures of everything wearable ("Worn/<name>" from assets/Items/Worn, no stand-in) and the
/// equipment window's empty-slot pictures (EmptySlotSprites). Read once
/// the item database has items, on the first ask after that; a missing picture warns once. One per
/// World (a service), client only.
class ItemArt {
public:
    static constexpr std::array<std::string_view, 5> EmptySlotSprites{
        "Items/Empty/helmet", "Items/Empty/armor", "Items/Empty/boots", "Items/Empty/weapon", "Items/Empty/shield"};

    explicit ItemArt(engine::World& world) : world(world) {}

    [[nodiscard]] static ItemArt& Of(engine::World& world);
    /// Every item sprite, named as the items ask for them; empty before the database has items.
    [[nodiscard]] const std::vector<engine::SpritePtr>& Sprites();
    /// The worn picture of that name ("Worn/<name>"), read on its first ask; none when missing
    /// (warned once).
    [[nodiscard]] engine::SpritePtr Worn(std::string_view name);

private:
    void Load();
    /// The picture at path (else at fallback, when one is named) as the sprite called name.
    void AddPicture(const std::string& name, const std::string& path, const std::string& fallback);
    [[nodiscard]] engine::SpritePtr ReadPicture(const std::string& name, const std::string& path,
                                                const std::string& fallback);

    engine::World& world;
    std::vector<engine::SpritePtr> sprites;
    /// Worn pictures read so far, misses included.
    std::map<std::string, engine::SpritePtr, std::less<>> worn;
    bool isLoaded = false;
};

}  // namespace game
