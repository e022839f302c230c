#pragma once

#include "engine/render/Sprite.hpp"

#include <vector>

namespace engine {
class World;
}

namespace game {

/// The item pictures, drawn from rows of characters in assets/Items/<Kind>/<name>.txt (written by
/// scripts/make-item-art.py): every registered item's slot sprite, and its drop sprite and a placed
/// object's preview sprite, each the slot icon unless a file of its own name exists. Read once the item database has items, on
/// the first ask after that; a missing picture warns once. One per World (a service), client only.
class ItemArt {
public:
    explicit ItemArt(engine::World& world) : world(world) {}

    [[nodiscard]] static ItemArt& Of(engine::World& world);
    /// Every item sprite, named as the items ask for them; empty before the database has items.
    [[nodiscard]] const std::vector<engine::SpritePtr>& Sprites();

private:
    void Load();
    void AddPicture(const std::string& name, const std::string& fallback);

    engine::World& world;
    std::vector<engine::SpritePtr> sprites;
    bool isLoaded = false;
};

}  // namespace game
