/*
 * Generates small sprites in code, without image files: a ring tested pixel by pixel and a single
 * white pixel, both made into textures and wrapped by SpriteFromTexture.
 */
#include "engine/render/SpriteShapes.hpp"

#include <vector>

namespace engine {

SpritePtr RingSprite(int diameterPixels, int thicknessPixels, Color32 color, float pixelsPerUnit) {
    if (diameterPixels < 1) return nullptr;
    const float outer = static_cast<float>(diameterPixels) * 0.5f;
    // A thickness of zero or less leaves no hole and gives a filled disc.
    const float inner = thicknessPixels > 0 ? outer - static_cast<float>(thicknessPixels) : 0.0f;
    std::vector<Color32> pixels(static_cast<std::size_t>(diameterPixels) * static_cast<std::size_t>(diameterPixels),
                                Color32{0, 0, 0, 0});
    for (int y = 0; y < diameterPixels; ++y) {
        for (int x = 0; x < diameterPixels; ++x) {
            // Measures from the pixel's centre. With diameter 4 and thickness 1 the radii are 2
            // and 1: pixel (0, 0) has squared distance 4.5 and is outside, (1, 0) has 2.5 and is
            // drawn, (1, 1) has 0.5 and falls in the hole.
            const float dx = static_cast<float>(x) + 0.5f - outer;
            const float dy = static_cast<float>(y) + 0.5f - outer;
            const float squared = dx * dx + dy * dy;
            if (squared <= outer * outer && squared >= inner * inner) {
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(diameterPixels) + static_cast<std::size_t>(x)] = color;
            }
        }
    }
    return SpriteFromTexture(Texture::FromPixels(diameterPixels, diameterPixels, std::move(pixels)), "ring",
                             pixelsPerUnit);
}

SpritePtr PixelSprite(float pixelsPerUnit) {
    return SpriteFromTexture(Texture::Filled(1, 1, Color32{255, 255, 255, 255}), "pixel", pixelsPerUnit);
}

}  // namespace engine
