#pragma once

#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldDrawable.hpp"

namespace engine {

/// Draws a sprite at its object's position, rotation and scale. Flips mirror about the object's
/// origin (the pivot mirrors with the picture).
class SpriteRenderer : public WorldDrawable {
public:
    SpritePtr sprite;
    Color color = Color::White;
    bool isFlippedX = false;
    bool isFlippedY = false;
    /// Draws the sprite solid white (times the colour), keeping its alpha.
    bool isFlashWhite = false;

    [[nodiscard]] Rect Bounds() const override;
    void Draw(DrawContext& context, const Camera& camera) const override;
};

}  // namespace engine
