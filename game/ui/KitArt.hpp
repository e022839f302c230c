#pragma once

#include "engine/render/Sprite.hpp"

#include <string_view>
#include <vector>

namespace game {

/// The interface kit of the code-built screens, drawn from rows of characters: panels, buttons in
/// their states, slots, badge, separator, icons and the rarity frame. Panels, buttons, slots,
/// badge, separator and frame carry nine-slice borders. One set per World (a service), drawn on
/// first use; client only.
class KitArt {
public:
    /// The outline colour of every kit drawing ('O').
    static constexpr engine::Color32 Outline{30, 21, 18, 255};

    KitArt();

    /// Every kit sprite, named as the screens ask for them.
    [[nodiscard]] const std::vector<engine::SpritePtr>& Sprites() const { return sprites; }
    /// The kit sprite of that name, or null.
    [[nodiscard]] engine::SpritePtr Find(std::string_view name) const;

private:
    std::vector<engine::SpritePtr> sprites;
};

}  // namespace game
