#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

#include <cstdint>
#include <vector>

namespace engine::text {

struct TextLayout;

struct OutlineStyle {
    bool isEnabled = false;
    Color color = Color::Black;
    int width = 1;  // pixels
};

/// Laid-out text drawn into straight-alpha RGBA8 pixels, first row on top. The image holds the
/// box and any glyph drawn beyond it; the box's top-left corner is at (boxX, boxY). Sizes and
/// positions are image pixels: layout pixels times the scale it was drawn at.
struct TextImage {
    int width = 0;
    int height = 0;
    int boxX = 0;
    int boxY = 0;
    std::vector<std::uint8_t> rgba;

    [[nodiscard]] Color PixelAt(int x, int y) const;
};

/// `pixelScale`: image pixels per layout pixel (the target's pixels per canvas unit). Each glyph
/// pixel takes the image pixels whose centres it covers, counted from the glyph's pen position:
/// at a scale of 1 or more no glyph pixel is lost, so no gap closes, and a letter looks the same
/// wherever it stands. The outline width and underline thickness scale with it.
[[nodiscard]] TextImage RenderTextImage(const TextLayout& layout, Vec2 boxSize, const OutlineStyle& outline = {},
                                        float pixelScale = 1.0f);

}  // namespace engine::text
