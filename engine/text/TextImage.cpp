#include "engine/text/TextImage.hpp"

#include "engine/text/Font.hpp"
#include "engine/text/TextLayout.hpp"

#include <algorithm>
#include <cmath>

namespace engine::text {
namespace {

struct Extent {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    void Include(int x0, int y0, int x1, int y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
};

class Canvas {
public:
    explicit Canvas(TextImage& target) : image(target) {}

    // Source-over with straight alpha.
    void Blend(int x, int y, Color color, float coverage) {
        x += image.boxX;
        y += image.boxY;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height || coverage <= 0.0f) return;
        std::uint8_t* pixel = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
        const float sourceAlpha = color.a * coverage;
        const float destinationAlpha = static_cast<float>(pixel[3]) / 255.0f;
        const float outAlpha = sourceAlpha + destinationAlpha * (1.0f - sourceAlpha);
        if (outAlpha <= 0.0f) return;
        const float source[3] = {color.r, color.g, color.b};
        for (int channel = 0; channel < 3; ++channel) {
            const float destination = static_cast<float>(pixel[channel]) / 255.0f;
            const float mixed =
                (source[channel] * sourceAlpha + destination * destinationAlpha * (1.0f - sourceAlpha)) / outAlpha;
            pixel[channel] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f));
        }
        pixel[3] = static_cast<std::uint8_t>(std::lround(std::clamp(outAlpha, 0.0f, 1.0f) * 255.0f));
    }

    void Glyph(const PlacedGlyph& placed, int dx, int dy, Color color) {
        const auto& glyph = *placed.glyph;
        const int copies = placed.isThickened ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            for (int y = 0; y < glyph.height; ++y) {
                for (int x = 0; x < glyph.width; ++x) {
                    const std::uint8_t coverage = glyph.At(x, y);
                    if (coverage == 0) continue;
                    Blend(placed.x + glyph.left + x + dx + copy, placed.y + glyph.top + y + dy, color,
                          static_cast<float>(coverage) / 255.0f);
                }
            }
        }
    }

    void Bar(const UnderlineSpan& span, int dx, int dy, Color color) {
        for (int y = 0; y < span.thickness; ++y) {
            for (int x = 0; x < span.width; ++x) Blend(span.x + x + dx, span.y + y + dy, color, 1.0f);
        }
    }

private:
    TextImage& image;
};

Extent Measure(const TextLayout& layout, Vec2 boxSize, int margin) {
    Extent extent{0, 0, static_cast<int>(std::ceil(boxSize.x)), static_cast<int>(std::ceil(boxSize.y))};
    for (const PlacedGlyph& placed : layout.glyphs) {
        const int x = placed.x + placed.glyph->left;
        const int y = placed.y + placed.glyph->top;
        extent.Include(x - margin, y - margin, x + placed.glyph->width + 1 + margin, y + placed.glyph->height + margin);
    }
    for (const UnderlineSpan& span : layout.underlines) {
        extent.Include(span.x - margin, span.y - margin, span.x + span.width + margin,
                       span.y + span.thickness + margin);
    }
    return extent;
}

}  // namespace

Color TextImage::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear;
    const std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    return Color32{pixel[0], pixel[1], pixel[2], pixel[3]}.ToColor();
}

TextImage RenderTextImage(const TextLayout& layout, Vec2 boxSize, const OutlineStyle& outline) {
    const int margin = outline.isEnabled ? std::max(0, outline.width) : 0;
    const Extent extent = Measure(layout, boxSize, margin);
    TextImage image;
    image.width = extent.right - extent.left;
    image.height = extent.bottom - extent.top;
    image.boxX = -extent.left;
    image.boxY = -extent.top;
    image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    Canvas canvas(image);
    if (margin > 0) {
        Color color = outline.color;
        for (int dy = -margin; dy <= margin; ++dy) {
            for (int dx = -margin; dx <= margin; ++dx) {
                if (dx == 0 && dy == 0) continue;
                for (const PlacedGlyph& placed : layout.glyphs) canvas.Glyph(placed, dx, dy, color);
                for (const UnderlineSpan& span : layout.underlines) canvas.Bar(span, dx, dy, color);
            }
        }
    }
    for (const PlacedGlyph& placed : layout.glyphs) canvas.Glyph(placed, 0, 0, placed.color);
    for (const UnderlineSpan& span : layout.underlines) canvas.Bar(span, 0, 0, span.color);
    return image;
}

}  // namespace engine::text
