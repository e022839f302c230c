#pragma once

#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {

/// A ring of the given outer diameter and thickness in pixels, drawn pixel by pixel (a pixel is
/// inside when its centre lies between the two radii). Nothing for a diameter below 1.
[[nodiscard]] SpritePtr RingSprite(int diameterPixels, int thicknessPixels, Color32 color = {255, 255, 255, 255},
                                   float pixelsPerUnit = 32.0f);

/// One white pixel: stretched and rotated it draws lines and bars.
[[nodiscard]] SpritePtr PixelSprite(float pixelsPerUnit = 32.0f);

}  // namespace engine
