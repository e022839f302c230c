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
/// box and any glyph drawn beyond it; the box's top-left corner is at (boxX, boxY).
struct TextImage {
    int width = 0;
    int height = 0;
    int boxX = 0;
    int boxY = 0;
    std::vector<std::uint8_t> rgba;

    [[nodiscard]] Color PixelAt(int x, int y) const;
};

[[nodiscard]] TextImage RenderTextImage(const TextLayout& layout, Vec2 boxSize, const OutlineStyle& outline = {});

}  // namespace engine::text
