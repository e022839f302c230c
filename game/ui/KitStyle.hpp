#pragma once

#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include <string_view>

namespace engine {
class World;
namespace ui {
class Button;
class Image;
}  // namespace ui
}  // namespace engine

namespace game {

/// How code-built screens dress their pictures and buttons with the kit.
class KitStyle {
public:
    /// Sliced when the sprite has a border, simple otherwise; tinted white with a sprite, the
    /// fallback colour without one.
    static void ApplyPicture(engine::ui::Image& image, engine::SpritePtr sprite, engine::Color fallback);
    /// The picture of `style` + "_normal", swapping to "_hover", "_pressed" and "_disabled" where the
    /// kit has them. False when the kit has no normal picture (the fallback colour shows).
    static bool ApplyButton(engine::World& world, engine::ui::Button& button, engine::ui::Image& image,
                            std::string_view style, engine::Color fallback);
};

}  // namespace game
