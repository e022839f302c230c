/*
 * Dresses images and buttons with kit sprites, or a flat colour where the picture is missing.
 * ApplyButton sets the resting picture through ApplyPicture and then adds the swap pictures.
 */
#include "game/ui/KitStyle.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"

#include "game/ui/KitAssets.hpp"

#include <string>

namespace game {

void KitStyle::ApplyPicture(engine::ui::Image& image, engine::SpritePtr sprite, engine::Color fallback) {
    const bool isSliced = sprite && !sprite->border.IsZero();
    image.color = sprite ? engine::Color::White : fallback;
    image.type = isSliced ? engine::ui::Image::Type::Sliced : engine::ui::Image::Type::Simple;
    // Moved last, because the lines above still read the sprite.
    image.sprite = std::move(sprite);
}

bool KitStyle::ApplyButton(engine::World& world, engine::ui::Button& button, engine::ui::Image& image,
                           std::string_view style, engine::Color fallback) {
    const auto state = [&world, style](std::string_view suffix) {
        return KitAssets::Sprite(world, std::string(style) + std::string(suffix));
    };
    engine::SpritePtr normal = state("_normal");
    // Noted before the move below, which leaves the pointer empty.
    const bool hasNormal = normal != nullptr;
    ApplyPicture(image, std::move(normal), fallback);
    button.targetGraphic = image;
    engine::SpritePtr hover = state("_hover");
    engine::SpritePtr pressed = state("_pressed");
    // With neither a hover nor a pressed picture the button keeps its current transition, and
    // "_disabled" is not looked up.
    if (!hover && !pressed) return hasNormal;
    button.transition = engine::ui::Selectable::Transition::SpriteSwap;
    button.spriteState.highlightedSprite = hover;
    button.spriteState.pressedSprite = pressed;
    button.spriteState.disabledSprite = state("_disabled");
    return hasNormal;
}

}  // namespace game
