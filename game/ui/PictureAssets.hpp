#pragma once

#include "engine/render/Sprite.hpp"

#include <string_view>

namespace engine {
class World;
}

namespace game {

/// Pictures of the screens built in code, loaded by path from the assets folder ("Loading/loading"
/// reads assets/Loading/loading.png): 32 pixels per unit, pivot in the centre. Each path is read
/// once per World; a missing or broken file is remembered as none.
class PictureAssets {
public:
    [[nodiscard]] static engine::SpritePtr Load(engine::World& world, std::string_view path);
};

}  // namespace game
