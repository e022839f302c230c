#pragma once

#include "engine/render/Sprite.hpp"

#include <string_view>

namespace engine {
class World;
}

namespace game {

/// Reads the loot sprites from assets/LootKit: one text file a sprite, palette lines
/// ("Y=#f2c45a"), for a sliced sprite a line "border=L,B,R,T" (pixels), for a pivot off the centre
/// a line "pivot=X,Y" (fractions of the size from the lower left), a line "---", then the rows,
/// first row on top, one character a pixel.
class LootKitSprites {
public:
    static constexpr float PixelsPerUnit = 32.0f;

    /// Gives the World's LootKit its loader (clients with graphics).
    static void Boot(engine::World& world);
    /// Nothing when the text has no rows or a palette or border line cannot be read.
    [[nodiscard]] static engine::SpritePtr Parse(std::string_view text, std::string name);
};

}  // namespace game
