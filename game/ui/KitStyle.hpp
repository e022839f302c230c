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
    /// Titles, prices and highlights.
    static constexpr engine::Color Gold{242.0f / 255.0f, 196.0f / 255.0f, 90.0f / 255.0f, 1.0f};
    /// Running text on a panel.
    static constexpr engine::Color BodyText{236.0f / 255.0f, 227.0f / 255.0f, 207.0f / 255.0f, 1.0f};
    /// Labels on buttons and over the game.
    static constexpr engine::Color LightText{244.0f / 255.0f, 240.0f / 255.0f, 232.0f / 255.0f, 1.0f};
    /// Secondary lines: hints, descriptions, empty states.
    static constexpr engine::Color MutedText{154.0f / 255.0f, 144.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    /// Text on gold badges, and the outline and shadow of text over the game.
    static constexpr engine::Color DarkText{30.0f / 255.0f, 21.0f / 255.0f, 18.0f / 255.0f, 1.0f};
    /// The colours that stand in where the kit lacks a picture: a panel, a field or slot sunk into
    /// it, a dark button and a green one.
    static constexpr engine::Color PanelFallback{38.0f / 255.0f, 28.0f / 255.0f, 25.0f / 255.0f, 0.95f};
    static constexpr engine::Color InsetFallback{20.0f / 255.0f, 15.0f / 255.0f, 13.0f / 255.0f, 1.0f};
    static constexpr engine::Color DarkFallback{0.3f, 0.24f, 0.2f, 1.0f};
    static constexpr engine::Color GreenFallback{0.15f, 0.65f, 0.25f, 1.0f};

    /// Sliced when the sprite has a border, simple otherwise; tinted white with a sprite, the
    /// fallback colour without one.
    static void ApplyPicture(engine::ui::Image& image, engine::SpritePtr sprite, engine::Color fallback);
    /// The picture of `style` + "_normal", swapping to "_hover", "_pressed" and "_disabled" where the
    /// kit has them. False when the kit has no normal picture (the fallback colour shows).
    static bool ApplyButton(engine::World& world, engine::ui::Button& button, engine::ui::Image& image,
                            std::string_view style, engine::Color fallback);
};

}  // namespace game
