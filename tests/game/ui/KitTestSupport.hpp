#pragma once

#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/ui/KitArt.hpp"

#include <string_view>

namespace kittest {

/// Serves the kit's rarity frame as the loot sprite the slots ask for.
inline void ServeRarityFrame(engine::World& world) {
    world.Service<game::LootKit>().SetSpriteLoader([&world](std::string_view path) -> engine::SpritePtr {
        return path == "LootKit/ui_rarity_frame" ? world.Service<game::KitArt>().Find("ui_rarity_frame") : nullptr;
    });
}

}  // namespace kittest
